// Papyrus: it can be stood on and lets sunlight through; the rest stays the base game's.
// Papyrus and bamboo grow upward from a foot on soil near water.
#include "engine/core/groups.h"
#include "mods/wildrove/modules.h"
#include "mods/wildrove/world_rules.h"

namespace wildrove {

void grow_reed(tv::Server& server, tv::Pos pos) {
    const std::string kind = server.get_node(pos).name;
    const int max_height = kind == "wildrove:bamboo" ? 5 : 4;
    const tv::Pos soil = pos + tv::Pos{0, -1, 0};
    const tv::NodeDef* below = server.registry().node(server.get_node(soil).name);
    if (!below || tv::get_group(below->groups, "soil") < 1) return;
    if (!server.find_node_near(soil, 3, {"group:water"})) return;
    int height = 0;
    tv::Pos p = pos;
    while (height < max_height && server.get_node(p).name == kind) {
        ++height;
        p.y += 1;
    }
    if (height < max_height && server.get_node(p).name == "air") server.set_node(p, tv::Node(kind));
}

void load_papyrus(tv::Server& server) {
    server.registry().override_node("default:papyrus", [](tv::NodeDef& d) {
        d.walkable = true;
        d.sunlight_propagates = true;
    });
    tv::AbmDef d;
    d.label = "wildrove papyrus and bamboo growth";
    d.nodenames = {"default:papyrus", "wildrove:bamboo"};
    d.neighbors = {"group:soil"};
    d.interval = 50;
    d.chance = 20;
    d.action = [](tv::Server& s, tv::Pos p, const tv::Node&, int, int) { grow_reed(s, p); };
    server.register_abm(std::move(d));
}

}  // namespace wildrove
