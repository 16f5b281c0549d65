// Liquid flow: the queue of positions to look at and one update of a position.
#include <algorithm>
#include <optional>
#include "engine/server/internals.h"
#include "engine/sim/liquid_area.h"

namespace tv {

// Creates the area on first use, so the queue, timer and id table are shared by the functions here
// without a separate setup call.
LiquidArea& liquid_area(Server& s) {
    if (!s.in->liquids) s.in->liquids = std::make_unique<LiquidArea>();
    return *s.in->liquids;
}
void destroy_area(LiquidArea* p) { delete p; }

namespace {

const Pos DOWN{0, -1, 0}, UP{0, 1, 0};
const Pos SIDES[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
const Pos SIX[6] = {{0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};

// A liquid as a pair of nodes; flowing is unset when it cannot flow.
struct Liquid {
    content_t source = CONTENT_IGNORE;
    std::optional<content_t> flowing;
    const NodeDef* source_def = nullptr;
    // Range 8 gives 0 and range 2 gives 6, so a range 2 liquid exists at levels 7 and 6. Needs
    // source_def set, as liquid_of does before it returns a Liquid.
    int min_level() const { return 8 - source_def->liquid_range; }
};

// Goes through the source whichever half of the pair comes in, so both halves give the same
// Liquid. Returns nothing for a non-liquid or when the named source is missing or is no source; a
// liquid with range 0 comes back with flowing unset.
std::optional<Liquid> liquid_of(Server& s, const NodeDef& def) {
    if (!def.is_liquid()) return std::nullopt;
    Registry& reg = s.registry();
    const NodeDef* src = def.liquidtype == "source" ? &def : reg.node(def.liquid_alternative_source);
    if (!src || src->liquidtype != "source") return std::nullopt;
    Liquid l;
    l.source = reg.id_of(src->name);
    l.source_def = src;
    const NodeDef* fl = reg.node(src->liquid_alternative_flowing);
    if (fl && fl->liquidtype == "flowing" && src->liquid_range > 0) l.flowing = reg.id_of(fl->name);
    return l;
}

// Liquids are left out even when floodable, so one does not count as room for another. update_one
// lets flowing nodes in by a test of its own.
bool is_open(const NodeDef& def, content_t c) { return c == CONTENT_AIR || (def.floodable && !def.is_liquid()); }

// Whether a flowing node at m runs on down rather than spreading sideways.
bool falls_on(Server& s, Pos m, const Liquid& l) {
    MapNode below = s.map().get(m + DOWN);
    // An unloaded node below does not count as a drop, so at the lower edge of the loaded map the
    // liquid spreads sideways.
    if (below.content == CONTENT_IGNORE) return false;
    return is_open(s.registry().def_of(below.content), below.content) || (l.flowing && below.content == *l.flowing);
}

void queue_around(LiquidArea& area, Pos p) {
    area.queue.insert(p);
    for (const Pos& d : SIX) area.queue.insert(p + d);
}

// Works out what the node at p should be from its neighbours as they are now, writes it if it
// differs, and queues the surroundings after a write. A position that already has the right node
// queues nothing, which is how settled liquid leaves the queue.
void update_one(Server& s, Pos p) {
    MapNode n = s.map().get(p);
    if (n.content == CONTENT_IGNORE) return;
    const NodeDef& def = s.registry().def_of(n.content);
    bool flowing = def.liquidtype == "flowing";
    if (!flowing && !is_open(def, n.content)) return;

    std::optional<Liquid> result;
    uint8_t level = 0;
    bool make_source = false;

    // 1. Two sources beside it over something solid: a new source.
    for (const Pos& d : SIDES) {
        MapNode m = s.map().get(p + d);
        if (m.content == CONTENT_IGNORE) continue;
        const NodeDef& mdef = s.registry().def_of(m.content);
        if (mdef.liquidtype != "source" || !mdef.liquid_renewable) continue;
        int count = 0;
        // The count includes m itself and compares ids, so one source each of two different
        // liquids does not add up to two.
        for (const Pos& e : SIDES) count += s.map().get(p + e).content == m.content;
        MapNode below = s.map().get(p + DOWN);
        bool held = below.content == m.content ||
                    (below.content != CONTENT_IGNORE && s.registry().def_of(below.content).walkable);
        if (count >= 2 && held) {
            result = liquid_of(s, mdef);
            make_source = result.has_value();
            if (make_source) break;
        }
    }
    // 2. Liquid above: falling.
    if (!result) {
        MapNode above = s.map().get(p + UP);
        if (above.content != CONTENT_IGNORE) {
            auto l = liquid_of(s, s.registry().def_of(above.content));
            // A liquid that cannot flow is passed over here, because the write below dereferences
            // flowing. The level becomes 7 | 0x08 = 0x0f.
            if (l && l->flowing) { result = l; level = 7 | LIQUID_FALLING; }
        }
    }
    // 3. The strongest feeder beside it.
    if (!result) {
        // Starting at -1 ends the flow by itself: a neighbour at level 0 would give -1, which is
        // not greater than best.
        int best = -1;
        for (const Pos& d : SIDES) {
            MapNode m = s.map().get(p + d);
            if (m.content == CONTENT_IGNORE) continue;
            const NodeDef& mdef = s.registry().def_of(m.content);
            auto l = liquid_of(s, mdef);
            if (!l || !l->flowing) continue;
            int given;
            if (mdef.liquidtype == "source") given = 7;
            else if (falls_on(s, p + d, *l)) continue;
            else given = ((m.param2 & LIQUID_FALLING) ? 7 : (m.param2 & LIQUID_LEVEL_MASK)) - 1;
            // The strict comparison keeps the first of equal feeders in SIDES order, so -x wins a
            // tie between two liquids. With range 2, a neighbour at level 6 would give 5, below
            // the minimum of 6, and is refused.
            if (given > best && given >= l->min_level()) { best = given; result = l; }
        }
        level = uint8_t(best < 0 ? 0 : best);
    }

    auto& reg = s.registry();
    if (!result) {
        if (flowing) s.set_node(p, Node("air"));
        else return;
    } else if (make_source) {
        if (n.content == result->source) return;
        s.set_node(p, Node(reg.name_of(result->source)));
    } else {
        content_t c = *result->flowing;
        // The whole param2 is compared, so a node that starts or stops falling at level 7 still
        // counts as changed.
        if (n.content == c && n.param2 == level) return;
        Node node(reg.name_of(c), level);
        if (n.content == c) s.swap_node(p, node);
        else s.set_node(p, node);
    }
    queue_around(liquid_area(s), p);
}

// Answers from the table once it covers c. Until the registry is frozen the definition is asked
// directly and nothing is stored, since ids could still be added.
bool is_liquid_id(Server& s, content_t c) {
    LiquidArea& area = liquid_area(s);
    if (c < area.liquid_ids.size()) return area.liquid_ids[c];
    const Registry& reg = s.registry();
    if (!reg.frozen()) return reg.def_of(c).is_liquid();
    size_t from = area.liquid_ids.size();
    // Sized for the whole registry and at least c + 1, so one call fills everything known and the
    // read of c below stays in range.
    area.liquid_ids.resize(std::max<size_t>(size_t(c) + 1, reg.content_count()));
    for (size_t i = from; i < area.liquid_ids.size(); ++i) area.liquid_ids[i] = reg.def_of(content_t(i)).is_liquid();
    return area.liquid_ids[c];
}

bool is_liquid_at(Server& s, Pos p) {
    MapNode n = s.map().get(p);
    return n.content != CONTENT_IGNORE && is_liquid_id(s, n.content);
}

}  // namespace

// Looks at p and its six neighbours, and stops reading the map at the first liquid found. With
// none there, the change cannot start or stop a flow and the queue is left alone.
void queue_liquid_change(Server& s, Pos p) {
    bool near = is_liquid_at(s, p);
    for (const Pos& d : SIX) near = near || is_liquid_at(s, p + d);
    if (near) queue_around(liquid_area(s), p);
}

void queue_block_liquids(Server& s, const MapBlock& block) {
    LiquidArea& area = liquid_area(s);
    const Registry& reg = s.registry();
    // Most blocks hold no liquid at all: one pass over the ids tells.
    if (reg.frozen()) {
        // Called to fill liquid_ids before its data pointer is taken; the answer itself is not
        // needed.
        is_liquid_id(s, CONTENT_AIR);
        const uint8_t* ids = area.liquid_ids.data();
        const size_t known = area.liquid_ids.size();
        uint8_t any = 0;
        // An id beyond the table counts as liquid, so a doubtful block takes the full scan instead
        // of being skipped.
        for (const MapNode& n : block.nodes()) any |= n.content < known ? ids[n.content] : uint8_t(1);
        if (!any) return;
    }
    // What each content id is, looked up once per block: the definitions hold it as strings.
    enum : uint8_t { UNSEEN, OTHER, OPEN, SOURCE, FLOWING };
    std::vector<uint8_t> kind(reg.content_count() + 1, UNSEEN);
    auto kind_of = [&](content_t c) {
        if (c >= kind.size()) kind.resize(size_t(c) + 1, UNSEEN);
        uint8_t& k = kind[c];
        if (k == UNSEEN) {
            const NodeDef& def = reg.def_of(c);
            k = c == CONTENT_AIR       ? OPEN
                : def.liquidtype == "flowing" ? FLOWING
                : def.is_liquid()      ? SOURCE
                : is_open(def, c)      ? OPEN
                                       : OTHER;
        }
        return k;
    };
    // Neighbours inside the block are read from it directly when it is the loaded one.
    bool in_map = s.map().get_block(block.pos()) == &block;
    Pos o = block_origin(block.pos());
    for (int z = 0; z < BLOCK_SIZE; ++z)
        for (int y = 0; y < BLOCK_SIZE; ++y)
            for (int x = 0; x < BLOCK_SIZE; ++x) {
                const MapNode& n = block.at(MapBlock::index(x, y, z));
                if (n.content == CONTENT_AIR) continue;
                uint8_t k = kind_of(n.content);
                if (k != SOURCE && k != FLOWING) continue;
                Pos p = o + Pos{x, y, z};
                // Its level may be out of date and its neighbours may be waiting for it, so the
                // node and all six are queued.
                if (k == FLOWING) { queue_around(area, p); continue; }
                // A source matters where it borders open space.
                for (const Pos& d : SIX) {
                    int nx = x + d.x, ny = y + d.y, nz = z + d.z;
                    bool inside = in_map && nx >= 0 && nx < BLOCK_SIZE && ny >= 0 && ny < BLOCK_SIZE && nz >= 0 &&
                                  nz < BLOCK_SIZE;
                    content_t m = inside ? block.at(MapBlock::index(nx, ny, nz)).content : s.map().get(p + d).content;
                    // The open position is queued, not the source, because update_one leaves
                    // sources as they are.
                    if (m != CONTENT_IGNORE && kind_of(m) == OPEN) area.queue.insert(p + d);
                }
            }
}

void liquids_update(Server& s) {
    std::set<Pos> work;
    // Swapping empties the shared queue first, so positions queued by update_one wait for the next
    // update and this pass ends after the work it began with.
    work.swap(liquid_area(s).queue);
    for (const Pos& p : work) update_one(s, p);
}

void liquids_tick(Server& s, double dtime) {
    LiquidArea& area = liquid_area(s);
    double interval = s.setting_number("liquid_update", 1.0, 0.01, 3600);
    area.timer += dtime;
    if (area.timer + 1e-9 < interval) return;
    // The remainder is kept so the average rate holds: with interval 1.0, a timer of 1.05 goes on
    // from 0.05. After a long step, 3.5 leaves 2.5, which is reset to 0, so missed updates are not
    // made up in a burst.
    area.timer -= interval;
    if (area.timer > interval) area.timer = 0;
    if (!area.queue.empty()) liquids_update(s);
}

}  // namespace tv
