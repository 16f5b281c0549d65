#pragma once
// The action queue: named, saved, deferred actions run by a step callback, highest
// priority first. Functions are registered by name so the queue can be written to the
// world folder at each save point of the world ("sparvel_actionqueue") and read back at
// the next start.
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "engine/core/pos.h"
#include "engine/core/value.h"

namespace tv { class Server; }

namespace sparvel {

struct Action {
    tv::Pos pos;
    std::string func;
    std::vector<tv::Value> params;
    double time = 0;                      // still to wait; 0 or less: due
    std::optional<tv::Value> owcheck;     // overwrite check
    double priority = 1;
};

using QueueFn = std::function<void(tv::Server&, tv::Pos, std::vector<tv::Value>& params)>;

// The pending list keeps insertion order; an overwritten or finished record leaves a hole,
// dropped once holes outnumber records. by_pos indexes live slots so the overwrite scan
// looks at one position only.
struct ActionQueue {
    std::vector<std::optional<Action>> slots;
    std::unordered_map<tv::Pos, std::vector<uint32_t>, tv::PosHash> by_pos;
    size_t live = 0;
    std::unordered_map<std::string, QueueFn> funcs;
    double clock = 0;                     // the runner's, from package load

    void append(Action a);
    void unindex(tv::Pos p, uint32_t slot);
    void compact();   // drops the holes once they outnumber the records
    std::vector<Action> actions() const;  // the pending list, in order
    void replace_all(std::vector<Action> list);
};

ActionQueue& get_queue(tv::Server& s);

namespace queue {
void add_function(tv::Server& s, const std::string& name, QueueFn func);
void add_action(tv::Server& s, tv::Pos pos, const std::string& func, std::vector<tv::Value> params = {},
                double time = 0, std::optional<tv::Value> overwritecheck = std::nullopt, double priority = 1);
void execute(tv::Server& s, Action& action);
// Takes the pending records at pos for which pred holds off the queue; gives their count.
size_t remove_actions(tv::Server& s, tv::Pos pos, const std::function<bool(const Action&)>& pred);
// The runner's work for one step.
void run_step(tv::Server& s, double dtime);

// The queue file: records in queue order as one table text. Reading keeps the valid
// records only and never runs anything.
std::string file_path(tv::Server& s);
std::string to_text(tv::Server& s, const std::vector<Action>& list);
std::vector<Action> from_text(const std::string& text);
void load_file(tv::Server& s);
bool save_file(tv::Server& s);   // false (logged) when the write failed
// Reads the file, registers the runner and the save hook.
void init(tv::Server& s);
}  // namespace queue

}  // namespace sparvel
