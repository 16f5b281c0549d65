// Node operations of the Server: the map with callbacks, loading and unloading blocks, and
// the node searches.
#include <algorithm>
#include <cmath>
#include "engine/server/internals.h"

namespace tv {

Node Server::get_node(Pos p) {
    MapNode n = map_.get(p);
    if (n.content == CONTENT_IGNORE) return Node("ignore");
    // Node takes param2 before param1, while MapNode is filled with param1 first.
    return Node(registry_.name_of(n.content), n.param2, n.param1);
}

std::optional<Node> Server::get_node_or_null(Pos p) {
    if (!map_.is_loaded(p)) return std::nullopt;
    return get_node(p);
}

namespace {
// The definition a write stores, or nullptr for names no package registers as a node.
const NodeDef* writable_def(Server& s, const std::string& name) {
    const NodeDef* def = s.registry().node(name);
    if (!def || def->name == "ignore") return nullptr;
    return def;
}
}  // namespace

// The order is a contract with the callbacks: on_destruct still sees the old node and its
// metadata, on_construct finds the new node with light and liquids already notified, and
// after_destruct comes last.
bool Server::set_node(Pos p, const Node& n) {
    if (!map_.is_loaded(p)) return false;
    const NodeDef* newdef = writable_def(*this, n.name);
    if (!newdef) {
        log(LogLevel::error, "set_node: unknown node '" + n.name + "' at " + pos_to_string(p));
        return false;
    }
    // Copied before anything changes, because after_destruct gets the old node when the map
    // already holds the new one.
    Node oldnode = get_node(p);
    const NodeDef& olddef = registry_.def_of(map_.get(p).content);
    if (olddef.on_destruct) olddef.on_destruct(*this, p);
    if (!map_.is_loaded(p)) return false;  // on_destruct unloaded it
    // Cleared after on_destruct, which may still read the metadata, and before on_construct, so
    // that what on_construct sets survives.
    map_.meta_clear(p);
    map_.timer_clear(p);
    map_.set(p, MapNode{registry_.id_of(newdef->name), n.param1, n.param2});
    light_node_changed(*this, p, olddef, *newdef);
    liquids_node_changed(*this, p);
    if (newdef->on_construct) newdef->on_construct(*this, p);
    if (olddef.after_destruct) olddef.after_destruct(*this, p, oldnode);
    return true;
}

// Changes the node in place: metadata and timer stay and no construct or destruct callback runs,
// but light and liquids are still told.
bool Server::swap_node(Pos p, const Node& n) {
    if (!map_.is_loaded(p)) return false;
    const NodeDef* newdef = writable_def(*this, n.name);
    if (!newdef) {
        log(LogLevel::error, "swap_node: unknown node '" + n.name + "' at " + pos_to_string(p));
        return false;
    }
    const NodeDef& olddef = registry_.def_of(map_.get(p).content);
    map_.set(p, MapNode{registry_.id_of(newdef->name), n.param1, n.param2});
    light_node_changed(*this, p, olddef, *newdef);
    liquids_node_changed(*this, p);
    return true;
}

// The same swap for callers that hold a content id. An id at or above content_count has no
// definition, so it is refused, without a log line.
bool Server::swap_node_content(Pos p, MapNode n) {
    if (!map_.is_loaded(p) || n.content == CONTENT_IGNORE || n.content >= registry_.content_count()) return false;
    const NodeDef& olddef = registry_.def_of(map_.get(p).content);
    const NodeDef& newdef = registry_.def_of(n.content);
    map_.set(p, n);
    light_node_changed(*this, p, olddef, newdef);
    liquids_node_changed(*this, p);
    return true;
}

// Air is written through set_node, so the old node's destruct callbacks run and its metadata goes.
bool Server::remove_node(Pos p) { return set_node(p, Node("air")); }

bool within_map_edge(Vec3 p) {
    auto in = [](double v) { return std::isfinite(v) && v >= -MAP_EDGE && v <= MAP_EDGE; };
    return in(p.x) && in(p.y) && in(p.z);
}

// True when any part of the block lies inside the edge: its last node must reach -MAP_EDGE and its
// first must not pass MAP_EDGE. The product is taken in long long so that a far-off block position
// cannot overflow int.
bool block_within_map_edge(Pos bp) {
    auto in = [](int b) {
        long long lo = (long long)b * BLOCK_SIZE;
        return lo + BLOCK_SIZE - 1 >= -MAP_EDGE && lo <= MAP_EDGE;
    };
    return in(bp.x) && in(bp.y) && in(bp.z);
}

// Looks in memory first, then in storage, and generates only when storage yields no block.
bool Server::load_block(Pos nodepos) {
    Pos bp = block_of(nodepos);
    if (map_.get_block(bp)) return true;
    if (!block_within_map_edge(bp)) return false;
    if (auto block = storage_load_block(*this, bp)) {
        MapBlock& b = map_.insert_block(std::move(block));
        // The block now equals its stored form. The flag is reset before the light and entity
        // steps, so a change they mark is kept.
        b.dirty = false;
        block_arrived(*this, b);
        light_block_loaded(*this, b);
        entities_block_loaded(*this, b);
        return true;
    }
    // Success of the generator is not taken as enough: the block asked for must really be in the
    // map.
    if (mapgen_generate_block(*this, bp)) return map_.get_block(bp) != nullptr;
    return false;
}

bool Server::unload_block(Pos nodepos) {
    Pos bp = block_of(nodepos);
    MapBlock* b = map_.get_block(bp);
    if (!b) return false;
    // Comes before the dirty test, so that whatever this changes in the block is part of the save.
    entities_block_saving(*this, *b, true);
    // A whole save point: the block may hold items a player's unsaved record lacks.
    if (b->dirty && !save_point(*this)) {
        log(LogLevel::error, "cannot save block " + pos_to_string(bp) + "; it stays loaded");
        return false;
    }
    map_.take_block(bp);
    return true;
}

void Server::load_area(Pos minp, Pos maxp) {
    // Clamped to the edge, which also keeps a far-off area from looping for ever.
    Pos lo{std::max(std::min(minp.x, maxp.x), -MAP_EDGE), std::max(std::min(minp.y, maxp.y), -MAP_EDGE),
           std::max(std::min(minp.z, maxp.z), -MAP_EDGE)};
    Pos hi{std::min(std::max(minp.x, maxp.x), MAP_EDGE), std::min(std::max(minp.y, maxp.y), MAP_EDGE),
           std::min(std::max(minp.z, maxp.z), MAP_EDGE)};
    // An area wholly past the edge turns inside out when clamped: x from MAP_EDGE + 5 to MAP_EDGE
    // + 9 gives lo.x = MAP_EDGE + 5 and hi.x = MAP_EDGE.
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return;
    Pos a = block_of(lo);
    Pos b = block_of(hi);
    mapgen_generate_area(*this, a, b);
    // Blocks already in memory return at once. A block that cannot be loaded is passed over
    // without a report, so callers can't count on a full area.
    for (int z = a.z; z <= b.z; ++z)
        for (int y = a.y; y <= b.y; ++y)
            for (int x = a.x; x <= b.x; ++x) load_block(block_origin({x, y, z}));
}

bool Server::node_matches(const std::string& nodename, const std::vector<std::string>& names) const {
    const NodeDef* def = registry_.node(nodename);
    // A name without a definition can still match by name or alias, but never by group.
    std::string resolved = def ? def->name : registry_.resolve_alias(nodename);
    for (const auto& n : names) {
        // "group:wood" matches when the node's rating in "wood" is above 0.
        if (n.compare(0, 6, "group:") == 0) {
            if (def && get_group(def->groups, n.substr(6)) > 0) return true;
        } else if (n == resolved || registry_.resolve_alias(n) == resolved) {
            return true;
        }
    }
    return false;
}

namespace {
// Which content ids match: one test per id instead of one per node.
std::vector<bool> matching_ids(Server& s, const std::vector<std::string>& names) {
    // Indexed by content id, so the searches do the string comparisons once per id and then only a
    // lookup per node.
    size_t n = s.registry().content_count();
    std::vector<bool> out(n, false);
    for (size_t id = 0; id < n; ++id) out[id] = s.node_matches(s.registry().name_of(content_t(id)), names);
    return out;
}
}  // namespace

std::optional<Pos> Server::find_node_near(Pos p, int radius, const std::vector<std::string>& names, bool search_center) {
    if (radius < 0) return std::nullopt;
    std::vector<bool> ids = matching_ids(*this, names);
    std::optional<Pos> best;
    long best_d2 = 0;
    // Shells of growing cube distance; stop once no later shell can be nearer.
    for (long d = 0; d <= radius; ++d) {
        // Every node of shell d is at least d * d away in squared distance. A hit at offset (2, 2,
        // 2) has 12, so shell 3 is still searched, as (3, 0, 0) has 9, and shell 4 with at least
        // 16 is not. On equality the search goes on, because a tie may be won by a smaller
        // position.
        if (best && best_d2 < d * d) break;
        for (long dz = -d; dz <= d; ++dz)
            for (long dy = -d; dy <= d; ++dy) {
                // Inside the shell's faces only the two ends of the row lie on the shell.
                bool edge = std::labs(dz) == d || std::labs(dy) == d;
                // For d = 2 the row dz = 1, dy = 0 visits only dx = -2 and 2, while a row with dz
                // = 2 visits all five. At d = 0 the step must be 1, since 2 * d would never
                // advance.
                long step = (edge || d == 0) ? 1 : 2 * d;
                for (long dx = -d; dx <= d; dx += step) {
                    if (d == 0 && !search_center) continue;
                    Pos q{int(p.x + dx), int(p.y + dy), int(p.z + dz)};
                    content_t c = map_.get(q).content;
                    // Places that are not loaded read as CONTENT_IGNORE and never match, even if
                    // names lists "ignore".
                    if (c == CONTENT_IGNORE || c >= ids.size() || !ids[c]) continue;
                    long d2 = dx * dx + dy * dy + dz * dz;
                    // Ties go to the smaller Pos, so the answer does not depend on the order of
                    // the visit.
                    if (!best || d2 < best_d2 || (d2 == best_d2 && q < *best)) {
                        best = q;
                        best_d2 = d2;
                    }
                }
            }
    }
    return best;
}

std::vector<Pos> Server::find_nodes_in_area(Pos minp, Pos maxp, const std::vector<std::string>& names) {
    Pos a{std::min(minp.x, maxp.x), std::min(minp.y, maxp.y), std::min(minp.z, maxp.z)};
    Pos b{std::max(minp.x, maxp.x), std::max(minp.y, maxp.y), std::max(minp.z, maxp.z)};
    std::vector<bool> ids = matching_ids(*this, names);
    std::vector<Pos> out;
    // Both corners are included, and the results come sorted by z, then y, then x.
    for (long z = a.z; z <= b.z; ++z)
        for (long y = a.y; y <= b.y; ++y)
            for (long x = a.x; x <= b.x; ++x) {
                Pos q{int(x), int(y), int(z)};
                content_t c = map_.get(q).content;
                if (c != CONTENT_IGNORE && c < ids.size() && ids[c]) out.push_back(q);
            }
    return out;
}

}  // namespace tv
