#pragma once
// The node movers: push a row of nodes one step, pull one node or a run of nodes back,
// with their metadata and inventories, carrying the objects on and in front of them.
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "engine/map/nodemeta.h"
#include "engine/server/server.h"

namespace sparvel {

struct StackEntry {
    tv::Node node;
    tv::Pos pos;
};
using Stack = std::vector<StackEntry>;

struct MovedNode {
    tv::Pos pos, oldpos;
    tv::Node node;
    tv::MetaTable meta;
};

using MvpsStopper = std::function<bool(const tv::Node&, tv::Pos dir, const Stack&, int index)>;
using MvpsCallback = std::function<void(tv::Server&, const std::vector<MovedNode>&)>;

// A stopper is never moved; a function decides case by case (index from 1).
void register_mvps_stopper(tv::Server& s, const std::string& nodename, MvpsStopper stopper = {});
bool is_mvps_stopper(tv::Server& s, const tv::Node& node, tv::Pos dir, const Stack& stack, int index);
void register_mvps_unmov(tv::Server& s, const std::string& entityname);
bool is_mvps_unmov(tv::Server& s, const std::string& entityname);
void register_on_mvps_move(tv::Server& s, MvpsCallback callback);

// Air or a registered liquid.
bool mvps_free_place(tv::Server& s, const tv::Node& node);

// The nodes from pos along dir up to the first free place; nullopt at an unloaded
// position or past `maximum` nodes.
std::optional<Stack> mvps_get_stack(tv::Server& s, tv::Pos pos, tv::Pos dir, int maximum);

struct PushResult {
    Stack stack;      // at the new positions
    Stack oldstack;   // at the old positions
};
// nullopt: refused (unloaded, too long, a stopper), nothing moved.
std::optional<PushResult> mvps_push(tv::Server& s, tv::Pos pos, tv::Pos dir, int maximum);
// Falling check, place service and wire reshaping for each node of a pushed stack.
void mvps_process_stack(tv::Server& s, const Stack& stack);
// Pulls the node at pos + dir into pos; gives {pos + dir: air} and {pos: the pulled node}.
std::pair<StackEntry, StackEntry> mvps_pull_single(tv::Server& s, tv::Pos pos, tv::Pos dir);
// The sticky pull behind a stone at pos travelling along dir: the run of nodes from two
// steps behind moves one step towards it. A run longer than `maximum` or holding a
// stopper is not pulled. Gives whether anything moved.
bool mvps_pull_all(tv::Server& s, tv::Pos pos, tv::Pos dir, int maximum);
void mvps_move_objects(tv::Server& s, tv::Pos pos, tv::Pos dir, const Stack& oldstack);

}  // namespace sparvel
