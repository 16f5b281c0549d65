// The player object, the players' area and the list of connected players.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include "engine/mapgen/mapgen.h"
#include "engine/players/player_area.h"
#include "engine/server/internals.h"

namespace tv {

Player* Object::as_player() { return is_player() ? static_cast<Player*>(this) : nullptr; }
Entity* Object::as_entity() { return is_player() ? nullptr : dynamic_cast<Entity*>(this); }

Player::Player(int id, std::string name, const ItemLookup* items)
    : Object(id), name_(std::move(name)), inv_(items) {
    hp_ = PLAYER_HP_MAX;
    props_.hp_max = PLAYER_HP_MAX;
    props_.physical = true;
    props_.visual = "mesh";
    props_.collisionbox = {-0.3, 0.0, -0.3, 0.3, 1.7, 0.3};
    props_.selectionbox = props_.collisionbox;
    inv_.set_size("main", 32);
    inv_.set_size("craft", 9);
    inv_.set_width("craft", 3);
    inv_.set_size("craftpreview", 1);
    inv_.set_size("craftresult", 1);
}

// yaw 0 looks along +z and grows counter-clockwise seen from above; pitch > 0 looks down.
Vec3 Player::look_dir() const {
    double c = std::cos(pitch_);
    return {-std::sin(yaw_) * c, -std::sin(pitch_), std::cos(yaw_) * c};
}

PlayerArea& player_area(Server& s) {
    if (!s.in->players) s.in->players = std::make_unique<PlayerArea>();
    return *s.in->players;
}

bool valid_player_name(const std::string& name) {
    if (name.empty() || name.size() > 20) return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
    return true;
}

Player* Server::get_player(const std::string& name) {
    auto& area = player_area(*this);
    auto it = area.players.find(name);
    return it == area.players.end() ? nullptr : it->second;
}

// In join order (ids grow with each join), so identical runs list players alike.
std::vector<Player*> Server::connected_players() {
    std::vector<Player*> out;
    for (auto& [name, p] : player_area(*this).players)
        if (!p->removed()) out.push_back(p);
    std::sort(out.begin(), out.end(), [](Player* a, Player* b) { return a->id() < b->id(); });
    return out;
}

// A spot a player can stand on: ground below, feet and head free and harmless and out of
// any liquid.
static bool standable(Server& s, Pos p) {
    const Registry& reg = s.registry();
    MapNode below = s.map().get(p - Pos{0, 1, 0}), feet = s.map().get(p), head = s.map().get(p + Pos{0, 1, 0});
    for (const MapNode& n : {below, feet, head})
        if (n.content == CONTENT_IGNORE) return false;
    const NodeDef &b = reg.def_of(below.content), &f = reg.def_of(feet.content), &h = reg.def_of(head.content);
    return b.walkable && !f.walkable && !h.walkable && f.damage_per_second <= 0 && h.damage_per_second <= 0 &&
           !f.is_liquid() && !h.is_liquid();
}

static bool is_liquid(Server& s, Pos p) { return s.registry().def_of(s.map().get(p).content).is_liquid(); }

constexpr int SPAWN_TOP = 64, SPAWN_BOTTOM = -64;

// Loads the column from y = -64 up while the ground reaches the top of what is loaded, so an
// empty world loads nothing more than the blocks around sea level.
static void load_column(Server& s, int x, int z) {
    s.load_area({x, SEA_LEVEL - BLOCK_SIZE, z}, {x, SEA_LEVEL + BLOCK_SIZE, z});
    int y = SEA_LEVEL;
    for (;;) {
        while (y <= SPAWN_TOP && s.is_loaded({x, y + 1, z})) ++y;
        if (y > SPAWN_TOP || !s.registry().def_of(s.map().get({x, y, z}).content).walkable) break;
        if (!s.load_block({x, y + 1, z})) break;
    }
}

// The highest spot of the column, from y = 64 down to -64, where a player can stand; never
// beneath a liquid (a cave under a sea or a pond is no place to start).
static std::optional<Pos> surface_in_column(Server& s, int x, int z) {
    load_column(s, x, z);
    for (int y = SPAWN_TOP; y >= SPAWN_BOTTOM && !is_liquid(s, {x, y, z}); --y)
        if (standable(s, {x, y, z})) return Pos{x, y, z};
    return std::nullopt;
}

// Whether the column holds any ground or liquid at all: an empty world has nowhere to look.
static bool column_has_terrain(Server& s, int x, int z) {
    for (int y = SPAWN_TOP; y >= SPAWN_BOTTOM; --y) {
        MapNode n = s.map().get({x, y, z});
        if (n.content == CONTENT_IGNORE) continue;
        const NodeDef& d = s.registry().def_of(n.content);
        if (d.walkable || d.is_liquid()) return true;
    }
    return false;
}

// Nothing dry within the radius: above the top of the origin's column, swimming if it is water.
static std::optional<Pos> above_column(Server& s, int x, int z) {
    for (int y = SPAWN_TOP; y >= SPAWN_BOTTOM; --y) {
        MapNode n = s.map().get({x, y, z});
        if (n.content == CONTENT_IGNORE || s.registry().def_of(n.content).name == "air") continue;
        return Pos{x, y + 1, z};
    }
    return std::nullopt;
}

int spawn_search_radius(Server& s) {
    double r = s.settings().get_number("spawn_search_radius").value_or(256);
    return r >= 0 && r <= 4096 ? int(r) : 256;
}

// The nearest dry spot to x = z = 0: rings of columns outward, the nearest column of the first
// ring that has one.
static std::optional<Pos> search_spawn(Server& s) {
    if (auto here = surface_in_column(s, 0, 0)) return here;
    if (!column_has_terrain(s, 0, 0)) return std::nullopt;
    int radius = spawn_search_radius(s);
    for (int r = 1; r <= radius; ++r) {
        // Near the origin every column; farther out every fourth (land is rarely smaller).
        int stride = r <= 16 ? 1 : 4;
        if (r % stride != 0) continue;
        std::optional<Pos> best;
        long best_d = 0;
        for (int dx = -r; dx <= r; dx += stride)
            for (int dz = -r; dz <= r; dz += (std::abs(dx) == r ? stride : 2 * r)) {
                auto spot = surface_in_column(s, dx, dz);
                long d = long(dx) * dx + long(dz) * dz;
                if (spot && (!best || d < best_d)) {
                    best = spot;
                    best_d = d;
                }
            }
        if (best) return best;
    }
    return above_column(s, 0, 0);
}

Vec3 spawn_point(Server& s) {
    if (auto sp = s.settings().get("static_spawnpoint")) {
        std::string t = *sp;
        for (char& c : t) if (c == ',' || c == '(' || c == ')') c = ' ';
        double x, y, z;
        if (std::sscanf(t.c_str(), "%lf %lf %lf", &x, &y, &z) == 3 && within_map_edge({x, y, z})) return {x, y, z};
    }
    // The spot found last is used again while it is still free (the search loads and reads a lot).
    auto& cached = player_area(s).spawn_spot;
    if (cached && standable(s, *cached)) return to_vec(*cached);
    cached = search_spawn(s);
    if (cached) return to_vec(*cached);
    return {0, 1, 0};  // no ground there (an empty world)
}

}  // namespace tv
