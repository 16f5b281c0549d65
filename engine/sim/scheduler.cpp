// Step callbacks, delayed calls, node timers and periodic node rules.
#include "engine/sim/scheduler.h"
#include <algorithm>
#include <cmath>
#include "engine/server/internals.h"
#include "engine/players/player_area.h"

namespace tv {

namespace {
// Sums of many 0.1 s steps drift; a due time this close counts as reached.
constexpr double TIME_SLACK = 1e-9;

SchedulerArea& sched(Server& s) { return *s.in->sched; }
}  // namespace

void Server::register_globalstep(std::function<void(Server&, double)> fn) { sched(*this).globalsteps.push_back(std::move(fn)); }

void Server::after(double seconds, std::function<void(Server&)> fn) {
    auto& a = sched(*this);
    if (!(seconds >= 0)) seconds = 0;  // NaN and negatives: as soon as possible
    a.delayed.push_back({uptime_ + seconds, a.delayed_seq++, std::move(fn)});
}

void Server::register_abm(AbmDef def) {
    if (!def.action) throw RegistryError("periodic rule '" + def.label + "' has no action");
    if (!(def.interval > 0) || !std::isfinite(def.interval))
        throw RegistryError("periodic rule '" + def.label + "' needs an interval above 0");
    if (def.chance < 1) throw RegistryError("periodic rule '" + def.label + "' needs a chance of 1 or more");
    if (def.nodenames.empty()) throw RegistryError("periodic rule '" + def.label + "' names no nodes");
    SchedulerArea::Abm abm;
    abm.def = std::move(def);
    sched(*this).abms.push_back(std::move(abm));
}

void Server::register_on_shutdown(std::function<void(Server&)> fn) { sched(*this).on_shutdown.push_back(std::move(fn)); }
void Server::register_on_generated(std::function<void(Server&, Pos, Pos, uint64_t)> fn) { sched(*this).on_generated.push_back(std::move(fn)); }
void Server::register_on_joinplayer(std::function<void(Server&, Player&)> fn) { sched(*this).on_joinplayer.push_back(std::move(fn)); }
void Server::register_on_newplayer(std::function<void(Server&, Player&)> fn) { sched(*this).on_newplayer.push_back(std::move(fn)); }
void Server::register_on_leaveplayer(std::function<void(Server&, Player&)> fn) { sched(*this).on_leaveplayer.push_back(std::move(fn)); }
void Server::register_on_dieplayer(std::function<void(Server&, Player&)> fn) { sched(*this).on_dieplayer.push_back(std::move(fn)); }
void Server::register_on_respawnplayer(std::function<bool(Server&, Player&)> fn) { sched(*this).on_respawnplayer.push_back(std::move(fn)); }
void Server::register_on_placenode(std::function<void(Server&, Pos, const Node&, Player*, const Node&, const ItemStack&, const PointedThing&)> fn) { sched(*this).on_placenode.push_back(std::move(fn)); }
void Server::register_on_dignode(std::function<void(Server&, Pos, const Node&, Player*)> fn) { sched(*this).on_dignode.push_back(std::move(fn)); }
void Server::register_on_punchnode(std::function<void(Server&, Pos, const Node&, Player*, const PointedThing&)> fn) { sched(*this).on_punchnode.push_back(std::move(fn)); }
void Server::register_on_player_receive_fields(std::function<bool(Server&, Player&, const std::string&, const Fields&)> fn) { sched(*this).on_player_receive_fields.push_back(std::move(fn)); }
void Server::register_on_player_hpchange(std::function<int(Server&, Player&, int, const HpChangeReason&)> fn) { sched(*this).on_player_hpchange.push_back(std::move(fn)); }
void Server::register_on_craft(std::function<std::optional<ItemStack>(Server&, const ItemStack&, Player&, const std::vector<ItemStack>&)> fn) { sched(*this).on_craft.push_back(std::move(fn)); }
void Server::register_allow_player_inventory_action(std::function<int(Server&, Player&, const std::string&, const InventoryAction&)> fn) { sched(*this).allow_player_inventory_action.push_back(std::move(fn)); }
void Server::register_on_player_inventory_action(std::function<void(Server&, Player&, const std::string&, const InventoryAction&)> fn) { sched(*this).on_player_inventory_action.push_back(std::move(fn)); }
void Server::register_on_protection_violation(std::function<void(Server&, Pos, const std::string&)> fn) { sched(*this).on_protection_violation.push_back(std::move(fn)); }

void run_globalsteps(Server& s, double dtime) {
    auto& a = sched(s);
    // Index loop: a callback may register another one, which first runs next step.
    size_t n = a.globalsteps.size();
    for (size_t i = 0; i < n; ++i) a.globalsteps[i](s, dtime);
}

void run_delayed_calls(Server& s, uint64_t seq_limit) {
    auto& a = sched(s);
    double now = s.get_uptime() + TIME_SLACK;
    std::vector<SchedulerArea::Delayed> due, waiting;
    for (auto& d : a.delayed) (d.due <= now && d.seq < seq_limit ? due : waiting).push_back(std::move(d));
    a.delayed = std::move(waiting);
    std::sort(due.begin(), due.end(), [](const auto& x, const auto& y) {
        return x.due != y.due ? x.due < y.due : x.seq < y.seq;
    });
    for (auto& d : due) d.fn(s);
}

void run_node_timers(Server& s, double dtime) {
    Map& map = s.map();
    struct Due { Pos pos; double elapsed; };
    std::vector<Due> fired;
    for (Pos bp : map.loaded_blocks()) {
        MapBlock* b = map.get_block(bp);
        if (b->timers.empty()) continue;
        std::vector<int> indices;
        for (auto& [i, t] : b->timers) indices.push_back(i);
        std::sort(indices.begin(), indices.end());
        Pos origin = block_origin(bp);
        for (int i : indices) {
            NodeTimer& t = b->timers[i];
            if (!t.running()) continue;
            t.elapsed += dtime;
            b->dirty = true;
            if (t.elapsed + TIME_SLACK >= t.timeout) {
                Pos p{origin.x + i % BLOCK_SIZE, origin.y + (i / BLOCK_SIZE) % BLOCK_SIZE, origin.z + i / (BLOCK_SIZE * BLOCK_SIZE)};
                fired.push_back({p, t.elapsed});
            }
        }
    }
    for (const Due& d : fired) {
        NodeTimer* t = map.timer(d.pos);
        if (!t || !t->running() || t->elapsed != d.elapsed) continue;  // changed by an earlier callback
        double timeout = t->timeout;
        map.timer_clear(d.pos);
        const NodeDef& def = s.registry().def_of(map.get(d.pos).content);
        if (!def.on_timer) continue;
        bool again = def.on_timer(s, d.pos, d.elapsed);
        // A callback that started the timer itself keeps its own setting.
        if (again && !map.timer(d.pos) && map.is_loaded(d.pos)) map.timer_create(d.pos) = NodeTimer{timeout, 0};
    }
}

namespace {

void refresh_matches(Server& s, SchedulerArea::Abm& abm) {
    const Registry& reg = s.registry();
    size_t n = reg.content_count();
    if (abm.ids_seen == n) return;
    abm.matches.assign(n, false);
    abm.neighbor_matches.assign(n, false);
    for (size_t id = 0; id < n; ++id) {
        const std::string& name = reg.name_of(content_t(id));
        abm.matches[id] = s.node_matches(name, abm.def.nodenames);
        abm.neighbor_matches[id] = !abm.def.neighbors.empty() && s.node_matches(name, abm.def.neighbors);
    }
    abm.ids_seen = n;
}

bool has_neighbor(Server& s, const SchedulerArea::Abm& abm, Pos p) {
    const Map& map = s.map();
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy && !dz) continue;
                content_t c = map.get({p.x + dx, p.y + dy, p.z + dz}).content;
                if (c < abm.neighbor_matches.size() && abm.neighbor_matches[c]) return true;
            }
    return false;
}

// Blocks the rules run on: near connected players, or every loaded block when nobody is on.
std::vector<Pos> active_blocks(Server& s) {
    std::vector<Pos> all = s.map().loaded_blocks();
    std::vector<Pos> players;
    if (s.in->players)
        for (auto& [name, pl] : s.in->players->players) players.push_back(block_of(round_to_node(pl->pos())));
    if (players.empty()) return all;
    int range = int(s.settings().get_number("active_block_range").value_or(2));
    std::vector<Pos> out;
    for (Pos b : all)
        for (Pos pb : players)
            if (std::abs(b.x - pb.x) <= range && std::abs(b.y - pb.y) <= range && std::abs(b.z - pb.z) <= range) {
                out.push_back(b);
                break;
            }
    return out;
}

// Objects in the node's block and in the 3x3x3 blocks around it.
std::pair<int, int> object_counts(Server& s, Pos blockpos) {
    int in_block = 0, wider = 0;
    if (!s.in->players) return {0, 0};
    for (auto& [id, obj] : s.in->players->objects) {
        if (obj->removed()) continue;
        Pos b = block_of(round_to_node(obj->pos()));
        if (b == blockpos) ++in_block;
        if (std::abs(b.x - blockpos.x) <= 1 && std::abs(b.y - blockpos.y) <= 1 && std::abs(b.z - blockpos.z) <= 1) ++wider;
    }
    return {in_block, wider};
}

}  // namespace

void run_abms(Server& s, double dtime) {
    auto& a = sched(s);
    std::vector<size_t> due;
    for (size_t i = 0; i < a.abms.size(); ++i) {
        auto& abm = a.abms[i];
        abm.timer += dtime;
        if (abm.timer + TIME_SLACK < abm.def.interval) continue;
        abm.timer -= abm.def.interval;
        if (abm.timer > abm.def.interval) abm.timer = 0;  // one long step runs a rule once, not in a burst
        due.push_back(i);
    }
    if (due.empty()) return;
    std::vector<Pos> blocks = active_blocks(s);
    for (size_t i : due) {
        auto& abm = a.abms[i];
        refresh_matches(s, abm);
        for (Pos bp : blocks) {
            Pos origin = block_origin(bp);
            std::optional<std::pair<int, int>> counts;
            for (int idx = 0; idx < NODES_PER_BLOCK; ++idx) {
                MapBlock* b = s.map().get_block(bp);
                if (!b) break;  // an action unloaded it
                MapNode n = b->at(idx);
                if (n.content >= abm.matches.size() || !abm.matches[n.content]) continue;
                Pos p{origin.x + idx % BLOCK_SIZE, origin.y + (idx / BLOCK_SIZE) % BLOCK_SIZE, origin.z + idx / (BLOCK_SIZE * BLOCK_SIZE)};
                if (!abm.def.neighbors.empty() && !has_neighbor(s, abm, p)) continue;
                if (abm.def.chance > 1 && s.random().range(1, abm.def.chance) != 1) continue;
                if (!counts) counts = object_counts(s, bp);
                Node node(s.registry().name_of(n.content), n.param2, n.param1);
                abm.def.action(s, p, node, counts->first, counts->second);
                if (s.registry().content_count() != abm.ids_seen) refresh_matches(s, abm);
            }
        }
    }
}

}  // namespace tv
