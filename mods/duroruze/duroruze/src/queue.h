#pragma once
// The action queue: named, saved, deferred actions run by a step callback, highest
// priority first. Functions are registered by name so the queue can be written to the
// world folder at each save point of the world ("sparvel_actionqueue") and read back at
// the next start.
#include <functional>
#include <memory>
#include <string_view>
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

// A pending record as the queue keeps it: the parameters and the overwrite check as
// serialized text (a table value costs far more than its text), the function by number.
struct StoredAction {
    tv::Pos pos;
    uint32_t func = 0;                   // index in ActionQueue::func_names
    bool has_owcheck = false;
    bool owcheck_in_params = false;      // the check's text is the first parameter's:
    uint32_t owcheck_len = 0;            //   params[1, 1 + owcheck_len)
    bool text_ok = true;                 // false: values that cannot be written, kept in raw
    double time = 0;
    double priority = 1;
    std::string params;                  // the parameter list's text
    std::string owcheck;                 // the check's text, unless owcheck_in_params
    std::shared_ptr<Action> raw;         // only when !text_ok
};

// The pending list keeps insertion order; an overwritten or finished record leaves a hole,
// dropped once holes outnumber records. by_pos indexes live slots so the overwrite scan
// looks at one position only.
struct ActionQueue {
    std::vector<std::optional<StoredAction>> slots;
    std::vector<std::string> func_names;
    std::unordered_map<std::string, uint32_t> func_ids;
    std::unordered_map<tv::Pos, std::vector<uint32_t>, tv::PosHash> by_pos;
    size_t live = 0;
    std::unordered_map<std::string, QueueFn> funcs;
    double clock = 0;                     // the runner's, from package load

    void append(Action a);
    void append(StoredAction a);
    void unindex(tv::Pos p, uint32_t slot);
    void compact();   // drops the holes once they outnumber the records
    std::vector<Action> actions() const;  // the pending list, in order
    // The pending records of one function, in order.
    std::vector<Action> actions_of(const std::string& func) const;
    void replace_all(std::vector<Action> list);
    // The stored form and back.
    StoredAction store(Action a);
    Action load(const StoredAction& a) const;
    uint32_t func_id(const std::string& name);
    std::string_view owcheck_text(const StoredAction& a) const;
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
// What save_file writes: the pending list in the form to_text gives.
std::string file_text(tv::Server& s);
bool save_file(tv::Server& s);   // false (logged) when the write failed
// Reads the file, registers the runner and the save hook.
void init(tv::Server& s);
}  // namespace queue

}  // namespace sparvel
