// Protection: nothing is protected unless the console protects an area for an owner. The
// areas are kept in the world file "protected_areas", one "X1 Y1 Z1 X2 Y2 Z2 OWNER" a line.
#include <algorithm>
#include <sstream>
#include "engine/core/files.h"
#include "engine/players/player_area.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

namespace {

std::string areas_file(Server& s) { return s.world_path() + "/protected_areas"; }

std::vector<ProtectedArea>& areas(Server& s) {
    auto& area = player_area(s);
    if (!area.protected_areas_loaded) {
        area.protected_areas_loaded = true;
        if (auto text = read_file(areas_file(s))) {
            std::istringstream in(*text);
            std::string line;
            while (std::getline(in, line)) {
                std::istringstream ls(line);
                ProtectedArea a;
                if (ls >> a.minp.x >> a.minp.y >> a.minp.z >> a.maxp.x >> a.maxp.y >> a.maxp.z >> a.owner &&
                    valid_player_name(a.owner))
                    area.protected_areas.push_back(a);
                else if (!line.empty()) {
                    // Kept for the next write, so a damaged line is never lost.
                    area.protected_areas_unread.push_back(line);
                    s.log(LogLevel::error, "protected_areas: skipped a bad line; it is kept in the file");
                }
            }
        }
    }
    return area.protected_areas;
}

bool inside(const ProtectedArea& a, Pos p) {
    return p.x >= a.minp.x && p.x <= a.maxp.x && p.y >= a.minp.y && p.y <= a.maxp.y &&
           p.z >= a.minp.z && p.z <= a.maxp.z;
}

}  // namespace

bool default_is_protected(Server& s, Pos p, const std::string& name) {
    for (auto& a : areas(s))
        if (inside(a, p) && a.owner != name) return true;
    return false;
}

bool Server::is_protected(Pos p, const std::string& player_name) {
    if (is_protected_hook) return is_protected_hook(*this, p, player_name);
    return default_is_protected(*this, p, player_name);
}

void Server::record_protection_violation(Pos p, const std::string& player_name) {
    log(LogLevel::action, "protection violation: " + (player_name.empty() ? std::string("(nobody)") : player_name) +
        " at " + pos_to_string(p));
    for (auto& fn : in->sched->on_protection_violation) fn(*this, p, player_name);
}

void Server::protect_area(Pos a, Pos b, const std::string& owner) {
    ProtectedArea pa{{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                     {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}, owner};
    auto& list = areas(*this);
    list.push_back(pa);
    std::string text;
    for (auto& line : player_area(*this).protected_areas_unread) text += line + "\n";
    for (auto& x : list)
        text += std::to_string(x.minp.x) + " " + std::to_string(x.minp.y) + " " + std::to_string(x.minp.z) + " " +
                std::to_string(x.maxp.x) + " " + std::to_string(x.maxp.y) + " " + std::to_string(x.maxp.z) + " " +
                x.owner + "\n";
    if (!write_file_atomic(areas_file(*this), text))
        log(LogLevel::error, "cannot write " + areas_file(*this));
    log(LogLevel::action, "area " + pos_to_string(pa.minp) + " to " + pos_to_string(pa.maxp) + " protected for " + owner);
}

}  // namespace tv
