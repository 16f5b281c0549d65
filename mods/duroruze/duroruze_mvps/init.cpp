// The node movers. Every move goes through the circuit core's dig and place services and
// the wire reshaping, so the network stays right around what moved.
#include "mods/duroruze/duroruze_mvps/init.h"
#include <map>
#include <set>
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_mvps/mvps.h"

namespace sparvel {

namespace {

// Kept in the server's own state, so two servers in one process, as in tests, do not share
// registrations.
struct MvpsState {
    std::map<std::string, MvpsStopper> stoppers;   // an empty function: always a stopper
    std::set<std::string> unmov;
    std::vector<MvpsCallback> on_move;
};

MvpsState& mvps(tv::Server& s) { return s.state<MvpsState>(); }

bool is_liquid(tv::Server& s, const std::string& name) {
    const tv::NodeDef* def = s.registry().node(name);
    // An unregistered name has no definition and counts as solid, so unknown nodes are pushed and
    // not overwritten.
    return def && def->is_liquid();
}

void run_callbacks(tv::Server& s, const std::vector<MovedNode>& moved) {
    // A copy: a callback may register others.
    auto callbacks = mvps(s).on_move;
    for (auto& cb : callbacks) cb(s, moved);
}

}  // namespace

void register_mvps_stopper(tv::Server& s, const std::string& nodename, MvpsStopper stopper) {
    // A second registration for the same node replaces the first.
    mvps(s).stoppers[nodename] = std::move(stopper);
}

bool is_mvps_stopper(tv::Server& s, const tv::Node& node, tv::Pos dir, const Stack& stack, int index) {
    auto& st = mvps(s).stoppers;
    auto it = st.find(node.name);
    if (it == st.end()) return false;
    // An empty function must be tested first, because calling one throws.
    return !it->second || it->second(node, dir, stack, index);
}

void register_mvps_unmov(tv::Server& s, const std::string& entityname) { mvps(s).unmov.insert(entityname); }
bool is_mvps_unmov(tv::Server& s, const std::string& entityname) { return mvps(s).unmov.count(entityname) > 0; }
void register_on_mvps_move(tv::Server& s, MvpsCallback callback) { mvps(s).on_move.push_back(std::move(callback)); }

// Liquids count as room: a moving row overwrites them and does not push them along.
bool mvps_free_place(tv::Server& s, const tv::Node& node) { return node.name == "air" || is_liquid(s, node.name); }

std::optional<Stack> mvps_get_stack(tv::Server& s, tv::Pos pos, tv::Pos dir, int maximum) {
    // Without a direction p would never advance, and the same node would be stacked until the
    // limit is passed.
    if (dir == tv::Pos{0, 0, 0}) return std::nullopt;
    Stack stack;
    for (tv::Pos p = pos;; p = p + dir) {
        std::optional<tv::Node> n = s.get_node_or_null(p);
        // The length is tested before the place. With a maximum of 100, the 101st node is still
        // stacked and the next round refuses, while 100 nodes followed by a free place are
        // returned. If pos itself is free the stack is empty, which is not a refusal.
        if (!n || int(stack.size()) > maximum) return std::nullopt;
        if (mvps_free_place(s, *n)) return stack;
        stack.push_back({*n, p});
    }
}

std::optional<PushResult> mvps_push(tv::Server& s, tv::Pos pos, tv::Pos dir, int maximum) {
    if (dir == tv::Pos{0, 0, 0}) return std::nullopt;
    auto stack = mvps_get_stack(s, pos, dir, maximum);
    if (!stack) return std::nullopt;
    // All refusals come before the first change to the map, so a refused push leaves the row
    // whole.
    for (size_t i = 0; i < stack->size(); ++i)
        if (is_mvps_stopper(s, (*stack)[i].node, dir, *stack, int(i) + 1)) return std::nullopt;
    std::vector<tv::MetaTable> metas;
    metas.reserve(stack->size());
    // The whole row is lifted before any of it is set down. Each node lands where the next one
    // stood, so placing them one by one would overwrite nodes and metadata not yet saved.
    for (const StackEntry& e : *stack) {
        metas.push_back(s.get_meta(e.pos).to_table());
        s.remove_node(e.pos);
    }
    // A second pass, so the circuit services and the wire reshaping see the whole row gone and not
    // half of it.
    for (const StackEntry& e : *stack) {
        on_dignode(s, e.pos, e.node);
        update_autoconnect(s, e.pos);
    }
    for (size_t i = 0; i < stack->size(); ++i) {
        const StackEntry& e = (*stack)[i];
        tv::Pos np = e.pos + dir;
        s.set_node(np, e.node);
        auto meta = s.get_meta(np);
        // Clears whatever the place still holds, so it does not mix with the metadata carried
        // along.
        meta.clear();
        meta.from_table(metas[i]);
    }
    PushResult r;
    // Copied before the loop below moves the positions in the stack itself.
    r.oldstack = *stack;
    std::vector<MovedNode> moved;
    for (size_t i = 0; i < stack->size(); ++i) {
        StackEntry& e = (*stack)[i];
        // The metadata is handed over here, so metas must not be read after this loop.
        moved.push_back({e.pos + dir, e.pos, e.node, std::move(metas[i])});
        e.pos = e.pos + dir;
    }
    r.stack = std::move(*stack);
    run_callbacks(s, moved);
    return r;
}

void mvps_process_stack(tv::Server& s, const Stack& stack) {
    for (const StackEntry& e : stack) {
        s.check_for_falling(e.pos);
        // The node is read again because the falling check may have changed what stands there.
        on_placenode(s, e.pos, s.get_node(e.pos));
        update_autoconnect(s, e.pos);
    }
}

std::pair<StackEntry, StackEntry> mvps_pull_single(tv::Server& s, tv::Pos pos, tv::Pos dir) {
    tv::Pos from = pos + dir;
    std::optional<tv::Node> n = s.get_node_or_null(from);
    tv::Node pulled = n.value_or(tv::Node("ignore"));
    // dir points from pos to the node, but the node travels the other way, so the stopper is asked
    // about the opposite direction.
    if (n && !is_liquid(s, n->name) && !is_mvps_stopper(s, *n, tv::Pos{0, 0, 0} - dir, Stack{{*n, from}}, 1)) {
        tv::MetaTable meta = s.get_meta(from).to_table();
        s.remove_node(from);
        s.set_node(pos, *n);
        auto m = s.get_meta(pos);
        m.clear();
        m.from_table(meta);
        s.check_for_falling(from);
        s.check_for_falling(pos);
        on_dignode(s, from, *n);
        update_autoconnect(s, from);
        run_callbacks(s, {MovedNode{pos, from, *n, std::move(meta)}});
    }
    return {StackEntry{tv::Node("air"), from}, StackEntry{pulled, pos}};
}

bool mvps_pull_all(tv::Server& s, tv::Pos pos, tv::Pos dir, int maximum) {
    if (dir == tv::Pos{0, 0, 0}) return false;
    // An unloaded place ends a run here, whereas mvps_get_stack refuses the whole row at one.
    auto empty = [&](tv::Pos p) {
        tv::Node n = s.get_node(p);
        return n.name == "ignore" || mvps_free_place(s, n);
    };
    // For a stone at x = 0 travelling towards +x, x = -1 must be free and x = -2 must hold a node.
    if (!empty(pos - dir)) return false;
    if (empty(pos - dir - dir)) return false;
    // The run, from the node two behind outwards, up to the first free or unloaded place.
    Stack run;
    tv::Pos away = tv::Pos{0, 0, 0} - dir;
    for (tv::Pos p = pos - dir - dir; !empty(p); p = p + away) {
        // Tested before adding, so a run of exactly maximum nodes passes: with 3, the fourth node
        // is refused.
        if (int(run.size()) >= maximum) return false;
        run.push_back({s.get_node(p), p});
    }
    for (size_t i = 0; i < run.size(); ++i)
        if (is_mvps_stopper(s, run[i].node, dir, run, int(i) + 1)) return false;
    std::vector<MovedNode> moved;
    // The nearest node goes first, into the free place, and each following one takes the place
    // just left. A node's metadata is read before its follower overwrites that place.
    for (const StackEntry& e : run) {
        tv::MetaTable meta = s.get_meta(e.pos).to_table();
        tv::Pos np = e.pos + dir;
        s.set_node(np, e.node);
        auto m = s.get_meta(np);
        m.clear();
        m.from_table(meta);
        moved.push_back({np, e.pos, e.node, std::move(meta)});
        s.check_for_falling(np);
    }
    const StackEntry& last = run.back();
    // The others were overwritten by their followers, so only the farthest place still has to be
    // emptied.
    s.remove_node(last.pos);
    on_dignode(s, last.pos, last.node);
    update_autoconnect(s, last.pos);
    run_callbacks(s, moved);
    return true;
}

void mvps_move_objects(tv::Server& s, tv::Pos pos, tv::Pos dir, const Stack& oldstack) {
    // The first place past the old row, where its last node now stands: a row of 2 from x = 0
    // towards +x has its tip at x = 2.
    tv::Pos tip = pos + tv::Pos{dir.x * int(oldstack.size()), dir.y * int(oldstack.size()), dir.z * int(oldstack.size())};
    std::vector<tv::Object*> objects = s.objects_inside_radius(tv::to_vec(tip), 1);
    double gravity = s.settings().get_number("movement_gravity").value_or(9.81);
    // Riding on top makes sense only for a sideways push with gravity holding the objects down;
    // the tip pushes in any case.
    if (gravity > 0 && dir.y == 0) {
        for (const StackEntry& e : oldstack)
            for (tv::Object* o : s.objects_inside_radius(tv::to_vec(e.pos + tv::Pos{0, 1, 0}), 1)) objects.push_back(o);
    }
    std::set<int> done;
    for (tv::Object* o : objects) {
        // The search spheres overlap, so one object can be listed several times, but it must move
        // only once.
        if (!done.insert(o->id()).second) continue;
        if (tv::Entity* e = o->as_entity(); e && is_mvps_unmov(s, e->name())) continue;
        tv::Vec3 np = o->pos() + tv::to_vec(dir);
        // Runs after the push, so the row is checked at its new places. An object whose target is
        // walkable or unregistered stays where it is.
        const tv::NodeDef* def = s.registry().node(s.get_node(tv::round_to_node(np)).name);
        if (def && !def->walkable) o->set_pos(np);
    }
}

}  // namespace sparvel

namespace duroruze_mvps {

namespace {

void init(tv::Server& s) {
    sparvel::register_mvps_stopper(s, "default:chest_locked");
    sparvel::register_mvps_stopper(s, "default:furnace");
    // Pushes and pulls both report here. The pulls do not call the place service themselves, so
    // this is what joins a pulled node to the circuit again.
    sparvel::register_on_mvps_move(s, [](tv::Server& s, const std::vector<sparvel::MovedNode>& moved) {
        for (const auto& m : moved) {
            sparvel::on_placenode(s, m.pos, m.node);
            sparvel::update_autoconnect(s, m.pos);
        }
    });
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_mvps", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_mvps
