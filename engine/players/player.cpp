// The player object, the players' area and the list of connected players.
#include <cctype>
#include <cmath>
#include <cstdio>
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

Vec3 spawn_point(Server& s) {
    if (auto sp = s.settings().get("static_spawnpoint")) {
        std::string t = *sp;
        for (char& c : t) if (c == ',' || c == '(' || c == ')') c = ' ';
        double x, y, z;
        if (std::sscanf(t.c_str(), "%lf %lf %lf", &x, &y, &z) == 3 && within_map_edge({x, y, z})) return {x, y, z};
    }
    return {0, 1, 0};
}

}  // namespace tv
