// The player object, the players' area and the list of connected players.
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
    for (auto& [id, obj] : player_area(*this).objects)
        if (obj->is_player() && !obj->removed()) out.push_back(static_cast<Player*>(obj.get()));
    return out;
}

// A spot a player can stand on: ground below, feet and head free and harmless, the head
// out of anything that drowns (feet may wade in a shallow liquid).
static bool standable(Server& s, Pos p) {
    const Registry& reg = s.registry();
    MapNode below = s.map().get(p - Pos{0, 1, 0}), feet = s.map().get(p), head = s.map().get(p + Pos{0, 1, 0});
    for (const MapNode& n : {below, feet, head})
        if (n.content == CONTENT_IGNORE) return false;
    const NodeDef &b = reg.def_of(below.content), &f = reg.def_of(feet.content), &h = reg.def_of(head.content);
    return b.walkable && !f.walkable && !h.walkable && f.damage_per_second <= 0 && h.damage_per_second <= 0 &&
           h.drowning <= 0;
}

static bool under_liquid(Server& s, Pos p) {
    const Registry& reg = s.registry();
    return reg.def_of(s.map().get(p).content).is_liquid() && reg.def_of(s.map().get(p + Pos{0, 1, 0}).content).is_liquid();
}

// The highest spot of the column, from y = 64 down to -64, where a player can stand. The
// blocks around sea level are loaded (a join loads them anyway); higher ones only while
// the ground reaches the top of what is loaded, so an empty world loads nothing more.
static std::optional<Pos> surface_in_column(Server& s, int x, int z) {
    constexpr int TOP = 64, BOTTOM = -64;
    s.load_area({x, SEA_LEVEL - BLOCK_SIZE, z}, {x, SEA_LEVEL + BLOCK_SIZE, z});
    int y = SEA_LEVEL;
    for (;;) {
        while (y <= TOP && s.is_loaded({x, y + 1, z})) ++y;
        if (y > TOP || !s.registry().def_of(s.map().get({x, y, z}).content).walkable) break;
        if (!s.load_block({x, y + 1, z})) break;
    }
    // The first spot from above; never beneath a sea (a cave under it is no place to start).
    for (y = TOP; y >= BOTTOM && !under_liquid(s, {x, y, z}); --y)
        if (standable(s, {x, y, z})) return Pos{x, y, z};
    return std::nullopt;
}

Vec3 spawn_point(Server& s) {
    if (auto sp = s.settings().get("static_spawnpoint")) {
        std::string t = *sp;
        for (char& c : t) if (c == ',' || c == '(' || c == ')') c = ' ';
        double x, y, z;
        if (std::sscanf(t.c_str(), "%lf %lf %lf", &x, &y, &z) == 3 && within_map_edge({x, y, z})) return {x, y, z};
    }
    if (auto ground = surface_in_column(s, 0, 0)) return {double(ground->x), double(ground->y), double(ground->z)};
    return {0, 1, 0};  // no ground there (an empty world)
}

}  // namespace tv
