// Protection: nothing is protected unless the console protects an area for an owner. The
// areas are kept in the world file "protected_areas", one "X1 Y1 Z1 X2 Y2 Z2 OWNER" a line.
#include <algorithm>
#include <charconv>
#include <sstream>
#include "engine/core/files.h"
#include "engine/players/player_area.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

namespace {

std::string areas_file(Server& s) { return s.world_path() + "/protected_areas"; }

// One "X1 Y1 Z1 X2 Y2 Z2 OWNER" line: seven words, whole numbers, a valid name.
bool parse_area(const std::string& line, ProtectedArea* a) {
    std::istringstream ls(line);
    std::string words[7], extra;
    for (auto& w : words)
        if (!(ls >> w)) return false;
    if (ls >> extra) return false;
    int* nums[6] = {&a->minp.x, &a->minp.y, &a->minp.z, &a->maxp.x, &a->maxp.y, &a->maxp.z};
    for (int i = 0; i < 6; ++i) {
        const std::string& w = words[i];
        auto r = std::from_chars(w.data(), w.data() + w.size(), *nums[i]);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
    }
    a->owner = words[6];
    return valid_player_name(a->owner) && a->minp.x <= a->maxp.x && a->minp.y <= a->maxp.y && a->minp.z <= a->maxp.z;
}

std::vector<ProtectedArea>& areas(Server& s) {
    auto& area = player_area(s);
    if (!area.protected_areas_loaded) {
        std::string why;
        if (!load_protected_areas(s, &why)) s.log(LogLevel::error, why);
    }
    return area.protected_areas;
}

std::string area_line(const ProtectedArea& x) {
    return std::to_string(x.minp.x) + " " + std::to_string(x.minp.y) + " " + std::to_string(x.minp.z) + " " +
           std::to_string(x.maxp.x) + " " + std::to_string(x.maxp.y) + " " + std::to_string(x.maxp.z) + " " + x.owner +
           "\n";
}

}  // namespace

// Every line must read whole: a damaged line (or a last line cut short, which could name
// another owner) stops the start, and the file is left as it is.
bool load_protected_areas(Server& s, std::string* why) {
    auto& area = player_area(s);
    area.protected_areas_loaded = true;
    area.protected_areas.clear();
    std::string path = areas_file(s);
    if (!file_exists(path)) return true;
    auto text = read_file(path);
    if (!text) {
        *why = "cannot read " + path;
        return false;
    }
    std::vector<ProtectedArea> list;
    size_t at = 0;
    int line_no = 0;
    while (at < text->size()) {
        ++line_no;
        size_t nl = text->find('\n', at);
        std::string line = text->substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        ProtectedArea a;
        if (nl == std::string::npos || !parse_area(line, &a)) {
            *why = path + " line " + std::to_string(line_no) + " is damaged" +
                   (nl == std::string::npos ? " (cut short)" : "") + ": '" + line + "'; the file was left as it is";
            area.protected_areas_loaded = false;
            return false;
        }
        list.push_back(a);
        at = nl + 1;
    }
    area.protected_areas = std::move(list);
    return true;
}

namespace {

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

bool Server::protect_area(Pos a, Pos b, const std::string& owner, std::string* why) {
    ProtectedArea pa{{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                     {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}, owner};
    auto& list = areas(*this);
    std::string text;
    for (auto& x : list) text += area_line(x);
    text += area_line(pa);
    std::string cause;
    if (!write_file_atomic(areas_file(*this), text, &cause)) {
        // Not kept in memory either: an area that a restart would forget is not protected.
        log(LogLevel::error, "cannot write " + areas_file(*this) + ": " + cause);
        if (why) *why = "cannot write " + areas_file(*this) + ": " + cause + "; the area is not protected";
        return false;
    }
    list.push_back(pa);
    log(LogLevel::action, "area " + pos_to_string(pa.minp) + " to " + pos_to_string(pa.maxp) + " protected for " + owner);
    return true;
}

}  // namespace tv
