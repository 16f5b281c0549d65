// Step callbacks, delayed calls, node timers and periodic node rules.
#include "engine/sim/scheduler.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include "engine/server/internals.h"
#include "engine/players/player_area.h"

namespace tv {

namespace {
// Sums of many 0.1 s steps drift; a due time this close counts as reached.
constexpr double TIME_SLACK = 1e-9;

// Unlike liquid_area, this creates nothing: the scheduler area must exist before any call here is
// made.
SchedulerArea& sched(Server& s) { return *s.in->sched; }
}  // namespace

void Server::register_globalstep(std::function<void(Server&, double)> fn) { sched(*this).globalsteps.push_back(std::move(fn)); }

// Stores the absolute uptime at which the call is due and a rising sequence number.
// run_delayed_calls uses the number to order calls due at the same time and to hold back those
// added after a given point.
void Server::after(double seconds, std::function<void(Server&)> fn) {
    auto& a = sched(*this);
    if (!(seconds >= 0)) seconds = 0;  // NaN and negatives: as soon as possible
    a.delayed.push_back({uptime_ + seconds, a.delayed_seq++, std::move(fn)});
}

// Checks the rule before storing anything, so a refused one leaves no trace. The tables of
// matching ids are not made here but by refresh_matches when the rule comes due, so nodes
// registered in between are included.
void Server::register_abm(AbmDef def) {
    if (!def.action) throw RegistryError("periodic rule '" + def.label + "' has no action");
    // Written as a negated comparison so that NaN is refused too; infinity is caught by the second
    // test.
    if (!(def.interval > 0) || !std::isfinite(def.interval))
        throw RegistryError("periodic rule '" + def.label + "' needs an interval above 0");
    if (def.chance < 1) throw RegistryError("periodic rule '" + def.label + "' needs a chance of 1 or more");
    if (def.nodenames.empty()) throw RegistryError("periodic rule '" + def.label + "' names no nodes");
    SchedulerArea::Abm abm;
    // def is moved from only now, because the error messages above still read its label.
    abm.def = std::move(def);
    sched(*this).abms.push_back(std::move(abm));
}

// These registrations append to their lists, so callbacks stay in the order they were registered
// and a repeated one is kept twice.
void Server::register_on_shutdown(std::function<void(Server&)> fn) { sched(*this).on_shutdown.push_back(std::move(fn)); }
void Server::register_on_save(std::function<bool(Server&)> fn) { sched(*this).on_save.push_back(std::move(fn)); }
void Server::register_on_generated(std::function<void(Server&, Pos, Pos, uint64_t)> fn) { sched(*this).on_generated.push_back(std::move(fn)); }
void Server::register_on_joinplayer(std::function<void(Server&, Player&)> fn) { sched(*this).on_joinplayer.push_back(std::move(fn)); }
void Server::register_on_newplayer(std::function<void(Server&, Player&)> fn) { sched(*this).on_newplayer.push_back(std::move(fn)); }
void Server::register_on_leaveplayer(std::function<void(Server&, Player&)> fn) { sched(*this).on_leaveplayer.push_back(std::move(fn)); }
void Server::register_on_dieplayer(std::function<void(Server&, Player&)> fn) { sched(*this).on_dieplayer.push_back(std::move(fn)); }
void Server::register_on_respawnplayer(std::function<bool(Server&, Player&)> fn) { sched(*this).on_respawnplayer.push_back(std::move(fn)); }
void Server::register_on_placenode(std::function<void(Server&, Pos, const Node&, Player*, const Node&, const ItemStack&, const PointedThing&)> fn) {
    // The callback without a result is wrapped in one that returns false, so both overloads share
    // one list and keep their order relative to each other.
    sched(*this).on_placenode.push_back([fn = std::move(fn)](Server& s, Pos p, const Node& n, Player* placer, const Node& old,
                                                             const ItemStack& stack, const PointedThing& pt) {
        fn(s, p, n, placer, old, stack, pt);
        return false;
    });
}
void Server::register_on_placenode(PlaceNodeFn fn) { sched(*this).on_placenode.push_back(std::move(fn)); }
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

// Runs the calls that are due and whose sequence number is below seq_limit. A due call at or above
// the limit waits for a later run, so passing a delayed_seq read earlier keeps out the calls added
// since.
void run_delayed_calls(Server& s, uint64_t seq_limit) {
    auto& a = sched(s);
    double now = s.get_uptime() + TIME_SLACK;
    std::vector<SchedulerArea::Delayed> due, waiting;
    for (auto& d : a.delayed) (d.due <= now && d.seq < seq_limit ? due : waiting).push_back(std::move(d));
    // The waiting calls go back before any callback runs, so a callback that calls after() appends
    // to the live list while the loop below walks the local one.
    a.delayed = std::move(waiting);
    // Orders by due time, then by scheduling order. If one long step covers a call due at 0.5 and
    // a later registered one due at 0.2, the one due at 0.2 runs first.
    std::sort(due.begin(), due.end(), [](const auto& x, const auto& y) {
        return x.due != y.due ? x.due < y.due : x.seq < y.seq;
    });
    for (auto& d : due) d.fn(s);
}

// Works in two passes: the first advances the running timers and notes those that expired, the
// second runs the callbacks. Callbacks may change timers and blocks, so none runs while the timer
// containers are being walked.
void run_node_timers(Server& s, double dtime) {
    Map& map = s.map();
    struct Due { Pos pos; double elapsed; };
    std::vector<Due> fired;
    for (Pos bp : map.loaded_blocks()) {
        MapBlock* b = map.get_block(bp);
        if (b->timers.empty()) continue;
        std::vector<int> indices;
        for (auto& [i, t] : b->timers) indices.push_back(i);
        // Sorted so that timers in a block fire in index order, whatever order the container
        // gives.
        std::sort(indices.begin(), indices.end());
        Pos origin = block_origin(bp);
        for (int i : indices) {
            NodeTimer& t = b->timers[i];
            if (!t.running()) continue;
            t.elapsed += dtime;
            // The elapsed time is part of the block's state, so the block counts as changed even
            // when the timer does not fire.
            b->dirty = true;
            if (t.elapsed + TIME_SLACK >= t.timeout) {
                // The index is z * 256 + y * 16 + x, taken apart again: 291 gives x 3, y 2, z 1.
                Pos p{origin.x + i % BLOCK_SIZE, origin.y + (i / BLOCK_SIZE) % BLOCK_SIZE, origin.z + i / (BLOCK_SIZE * BLOCK_SIZE)};
                fired.push_back({p, t.elapsed});
            }
        }
    }
    for (const Due& d : fired) {
        NodeTimer* t = map.timer(d.pos);
        // The exact comparison is intended: elapsed was copied from this timer, so a difference
        // means it was set again in the meantime.
        if (!t || !t->running() || t->elapsed != d.elapsed) continue;  // changed by an earlier callback
        // Read before the clear, after which t must not be used.
        double timeout = t->timeout;
        // Cleared before the callback, so a timer found there afterwards was started by the
        // callback. A node without on_timer simply loses its timer.
        map.timer_clear(d.pos);
        const NodeDef& def = s.registry().def_of(map.get(d.pos).content);
        if (!def.on_timer) continue;
        bool again = def.on_timer(s, d.pos, d.elapsed);
        // A callback that started the timer itself keeps its own setting.
        if (again && !map.timer(d.pos) && map.is_loaded(d.pos)) map.timer_create(d.pos) = NodeTimer{timeout, 0};
    }
}

namespace {

// Turns the rule's node names into tables indexed by content id, so the scans compare no strings.
// The registry's size tells whether the tables are current: they are rebuilt when the count
// differs from the one last seen.
void refresh_matches(Server& s, SchedulerArea::Abm& abm) {
    const Registry& reg = s.registry();
    size_t n = reg.content_count();
    if (abm.ids_seen == n) return;
    abm.matches.assign(n, false);
    abm.neighbor_matches.assign(n, false);
    for (size_t id = 0; id < n; ++id) {
        const std::string& name = reg.name_of(content_t(id));
        abm.matches[id] = s.node_matches(name, abm.def.nodenames);
        // Without listed neighbours the table is all false, so callers must check for an empty
        // list first and not read false as a failed test.
        abm.neighbor_matches[id] = !abm.def.neighbors.empty() && s.node_matches(name, abm.def.neighbors);
    }
    abm.ids_seen = n;
}

// Tests the 26 nodes around p through the map. An unloaded neighbour reads as ignore and matches
// if the rule's table includes that id.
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
    // A range of 2 gives a cube of 5 x 5 x 5 blocks around each player; 0 leaves just the player's
    // own block.
    int range = int(s.setting_number("active_block_range", 2, 0, 32));
    std::vector<Pos> out;
    for (Pos b : all)
        for (Pos pb : players)
            if (std::abs(b.x - pb.x) <= range && std::abs(b.y - pb.y) <= range && std::abs(b.z - pb.z) <= range) {
                out.push_back(b);
                // One player in range is enough. Stopping here lists a block near two players
                // once, so a rule does not run there twice.
                break;
            }
    return out;
}

// Objects in the node's block and in the 3x3x3 blocks around it.
std::pair<int, int> object_counts(Server& s, Pos blockpos) {
    int in_block = 0, wider = 0;
    if (!s.in->players) return {0, 0};
    const ObjectIndex& index = s.in->players->index;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z) {
                Pos b = blockpos + Pos{x, y, z};
                const auto* list = index.block(b);
                if (!list) continue;
                for (const Object* o : *list) {
                    if (o->removed()) continue;
                    ++wider;
                    // The centre block counts in both numbers: 2 objects inside and 3 in the
                    // blocks around give {2, 5}.
                    if (b == blockpos) ++in_block;
                }
            }
    return {in_block, wider};
}

// Rules whose interval has come round this step, in registration order.
std::vector<size_t> due_rules(SchedulerArea& a, double dtime) {
    std::vector<size_t> due;
    for (size_t i = 0; i < a.abms.size(); ++i) {
        auto& abm = a.abms[i];
        // The timer advances whether or not the rule is due, so due_rules must be called once per
        // step.
        abm.timer += dtime;
        if (abm.timer + TIME_SLACK < abm.def.interval) continue;
        // Subtracting keeps the overshoot, so an interval of 1.0 reached at 1.05 goes on from
        // 0.05.
        abm.timer -= abm.def.interval;
        if (abm.timer > abm.def.interval) abm.timer = 0;  // one long step runs a rule once, not in a burst
        due.push_back(i);
    }
    return due;
}

// An id past the end of the table counts as not wanted, which also keeps the lookup in range.
bool holds_any(const std::vector<content_t>& contents, const std::vector<uint8_t>& wanted) {
    for (content_t c : contents)
        if (c < wanted.size() && wanted[c]) return true;
    return false;
}

// The index of the first node from `from` on whose content is wanted; NODES_PER_BLOCK
// when there is none.
int next_match(const MapBlock& b, int from, const uint8_t* wanted, size_t wanted_size) {
    const MapNode* nodes = b.nodes().data();
    for (int i = from; i < NODES_PER_BLOCK; ++i) {
        content_t c = nodes[i].content;
        if (c < wanted_size && wanted[c]) return i;
    }
    return NODES_PER_BLOCK;
}

#ifdef __SSE2__
// next_match for a block where only the contents a and b are wanted (they may be equal):
// sixteen nodes compared at a time.
int next_match_of(const MapBlock& blk, int from, content_t a, content_t b) {
    const MapNode* nodes = blk.nodes().data();
    int i = from;
    // Goes node by node up to an index divisible by 16, so the groups of sixteen below end exactly
    // at the end of the block.
    for (; i < NODES_PER_BLOCK && (i & 15); ++i)
        if (nodes[i].content == a || nodes[i].content == b) return i;
    // The vector compare relies on this layout: four nodes fill 16 bytes, with the content in the
    // low half of each 32-bit lane.
    static_assert(sizeof(MapNode) == 4 && offsetof(MapNode, content) == 0);
    const __m128i low16 = _mm_set1_epi32(0xFFFF), va = _mm_set1_epi32(a), vb = _mm_set1_epi32(b);
    auto eq = [&](const MapNode* p) {
        // The mask clears the two param bytes, which would otherwise spoil the comparison. The
        // load needs no alignment.
        __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), low16);
        return _mm_or_si128(_mm_cmpeq_epi32(v, va), _mm_cmpeq_epi32(v, vb));
    };
    for (; i < NODES_PER_BLOCK; i += 16) {
        __m128i e0 = eq(nodes + i), e1 = eq(nodes + i + 4), e2 = eq(nodes + i + 8), e3 = eq(nodes + i + 12);
        if (!_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(e0, e1), _mm_or_si128(e2, e3)))) continue;
        const __m128i parts[4] = {e0, e1, e2, e3};
        // Each matching node sets four mask bits, so the lowest set bit divided by 4 is its lane.
        // Searching from 32 with a match at 38: k is 1, the lowest bit is 8, and 32 + 4 + 2 = 38.
        for (int k = 0; k < 4; ++k)
            if (int mask = _mm_movemask_epi8(parts[k])) return i + 4 * k + __builtin_ctz(unsigned(mask)) / 4;
    }
    return NODES_PER_BLOCK;
}
#endif

// A block and the 26 around it, so neighbour tests need no map lookups. Reloaded after
// every action, which may load or unload blocks.
struct Around {
    const MapBlock* blocks[27];
    // The centre block lands at index 13, and unloaded blocks are stored as null. The pointers are
    // borrowed from the map.
    void load(const Map& map, Pos bp) {
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    blocks[(dz + 1) * 9 + (dy + 1) * 3 + dx + 1] = map.get_block({bp.x + dx, bp.y + dy, bp.z + dz});
    }
    // x, y, z from -1 to 16: offsets in the centre block, one past it on either side.
    content_t content(int x, int y, int z) const {
        // The shift picks the block and the mask the node in it: -1 gives block -1 and offset 15,
        // 16 gives block 1 and offset 0. So (-1, 5, 16) reads blocks[21] at (15, 5, 0).
        const MapBlock* b = blocks[((z >> 4) + 1) * 9 + ((y >> 4) + 1) * 3 + (x >> 4) + 1];
        return b ? b->at(MapBlock::index(x & 15, y & 15, z & 15)).content : CONTENT_IGNORE;
    }
};

// Whether any node of the block could have a wanted neighbour: one of the 27 blocks
// around it (itself included) holds a wanted content. An unloaded block reads as ignore.
bool neighbor_possible(const SchedulerArea::Abm& abm, const Around& around) {
    const bool ignore_wanted = CONTENT_IGNORE < abm.neighbor_matches.size() && abm.neighbor_matches[CONTENT_IGNORE];
    for (const MapBlock* nb : around.blocks)
        if (nb ? holds_any(nb->contents(), abm.neighbor_matches) : ignore_wanted) return true;
    return false;
}

// Neighbour tests of one rule in one block, by rows along x: each row of the block and of
// the layer around it (y and z from -1 to 16) becomes a mask of its wanted nodes the first
// time a test needs it, so a test reads nine masks instead of 26 nodes. Forgotten after
// every action, which may change any node.
struct NeighborRows {
    // Bit x + 1 stands for the node at x, so x from -1 to 16 uses bits 0 to 17. A mask is
    // meaningful only where known is set; forget() must run before the first test.
    uint32_t mask[18][18];
    bool known[18][18];
    void forget() { std::memset(known, 0, sizeof known); }
    uint32_t row(const Around& around, const std::vector<uint8_t>& wanted, int y, int z) {
        uint32_t& r = mask[z + 1][y + 1];
        if (!known[z + 1][y + 1]) {
            auto is_wanted = [&](content_t c) { return c < wanted.size() && wanted[c]; };
            // The two end nodes lie in the neighbouring blocks along x and go to bits 0 and 17.
            // This assignment also wipes what an earlier use left in the mask.
            r = uint32_t(is_wanted(around.content(-1, y, z))) | uint32_t(is_wanted(around.content(BLOCK_SIZE, y, z))) << 17;
            const MapBlock* b = around.blocks[((z >> 4) + 1) * 9 + ((y >> 4) + 1) * 3 + 1];
            if (b) {
                // Nodes along x lie next to each other in a block, so one lookup serves the 16
                // nodes of the row.
                const MapNode* n = &b->at(MapBlock::index(0, y & 15, z & 15));
                for (int x = 0; x < BLOCK_SIZE; ++x) r |= uint32_t(is_wanted(n[x].content)) << (x + 1);
            } else if (is_wanted(CONTENT_IGNORE)) {
                // An unloaded block reads as ignore throughout, so when that is wanted, bits 1 to
                // 16 are all set.
                r |= 0xFFFFu << 1;
            }
            known[z + 1][y + 1] = true;
        }
        return r;
    }
    // has_neighbor for the node at offset x, y, z of the centre block.
    bool any(const Around& around, const std::vector<uint8_t>& wanted, int x, int y, int z) {
        // The shift by x brings the nodes x - 1, x and x + 1 to bits 0, 1 and 2. In the middle
        // row, bit 1 is the node itself and is cleared, so a node does not count as its own
        // neighbour.
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy) {
                uint32_t near = (row(around, wanted, y + dy, z + dz) >> x) & 7u;  // x - 1 .. x + 1
                if (!dy && !dz) near &= ~2u;  // not the node itself
                if (near) return true;
            }
        return false;
    }
};

}  // namespace

// Runs the due rules over the active blocks, one rule at a time. Blocks that cannot match are
// dropped by their content lists, and the nodes left are tested for content, neighbours and
// chance, in that order, before the action runs.
void run_abms(Server& s, double dtime) {
    auto& a = sched(s);
    std::vector<size_t> due = due_rules(a, dtime);
    if (due.empty()) return;
    Map& map = s.map();
    // Listed once for all rules of this step. A block loaded by an action waits for a later run,
    // and one unloaded is caught by the null test below.
    std::vector<Pos> blocks = active_blocks(s);
    for (size_t i : due) {
        auto& abm = a.abms[i];
        refresh_matches(s, abm);
        const bool wants_neighbor = !abm.def.neighbors.empty();
        for (Pos bp : blocks) {
            const MapBlock* b = map.get_block(bp);
            if (!b || !holds_any(b->contents(), abm.matches)) continue;
            Around around;
            NeighborRows rows;
            if (wants_neighbor) {
                around.load(map, bp);
                // Skips the block before any node is looked at when neither it nor the 26 around
                // it hold a wanted neighbour.
                if (!neighbor_possible(abm, around)) continue;
                rows.forget();
            }
            Pos origin = block_origin(bp);
            // Filled when the first action in the block is about to run and reused for the rest,
            // so later actions of this rule here get the same counts even if objects have come or
            // gone.
            std::optional<std::pair<int, int>> counts;
            const uint8_t* match = abm.matches.data();
            size_t match_size = abm.matches.size();
            // Most blocks hold one or two of a rule's contents: those are searched for
            // directly until an action changes the land.
            content_t wanted[2];
            int wanted_count = 0;
            // Stores the first two wanted contents but goes on counting, so a third one makes the
            // count 3 and turns the direct search off.
            for (content_t c : b->contents())
                if (c < match_size && match[c] && wanted_count++ < 2) wanted[wanted_count - 1] = c;
            bool direct = wanted_count <= 2;
            // Repeats the single content so that the two-way compare does not read an unset value.
            if (wanted_count == 1) wanted[1] = wanted[0];
            // Captures by reference, so the search follows b, match and direct as they change
            // after an action.
            auto next = [&](int from) {
#ifdef __SSE2__
                if (direct) return next_match_of(*b, from, wanted[0], wanted[1]);
#endif
                return next_match(*b, from, match, match_size);
            };
            for (int idx = 0; (idx = next(idx)) < NODES_PER_BLOCK; ++idx) {
                MapNode n = b->at(idx);
                int x = idx % BLOCK_SIZE, y = (idx / BLOCK_SIZE) % BLOCK_SIZE, z = idx / (BLOCK_SIZE * BLOCK_SIZE);
                if (wants_neighbor && !rows.any(around, abm.neighbor_matches, x, y, z)) continue;
                Pos p{origin.x + x, origin.y + y, origin.z + z};
                // Drawn last, so random numbers are used up only for nodes that passed the other
                // tests; run_abms_plain draws at the same point. A chance of 5 acts on one in five
                // on average, and 1 acts without a draw.
                if (abm.def.chance > 1 && s.random().range(1, abm.def.chance) != 1) continue;
                if (!counts) counts = object_counts(s, bp);
                Node node(s.registry().name_of(n.content), n.param2, n.param1);
                abm.def.action(s, p, node, counts->first, counts->second);
                // An action may have registered content. The table pointer and size are then read
                // again, as a rebuild can move the table.
                if (s.registry().content_count() != abm.ids_seen) refresh_matches(s, abm);
                match = abm.matches.data();
                match_size = abm.matches.size();
                // The action may have placed a matching content that is not among the two
                // collected, so the rest of the block is searched with the full table.
                direct = false;
                b = map.get_block(bp);  // the action may have unloaded or replaced it
                if (!b) break;
                if (wants_neighbor) {
                    around.load(map, bp);
                    rows.forget();
                }
            }
        }
    }
}

// Applies the same rules as run_abms without the shortcuts: each node is read through a new block
// lookup and its neighbours through has_neighbor. It also advances the rule timers, so a step
// should call one of the two, not both.
void run_abms_plain(Server& s, double dtime) {
    auto& a = sched(s);
    std::vector<size_t> due = due_rules(a, dtime);
    if (due.empty()) return;
    std::vector<Pos> blocks = active_blocks(s);
    for (size_t i : due) {
        auto& abm = a.abms[i];
        refresh_matches(s, abm);
        for (Pos bp : blocks) {
            Pos origin = block_origin(bp);
            std::optional<std::pair<int, int>> counts;
            for (int idx = 0; idx < NODES_PER_BLOCK; ++idx) {
                // Looked up again for each node, because the action just run may have replaced the
                // block as well.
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
