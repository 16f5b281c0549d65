// Flowers spread over sunlit soil; crowded crystal grass grows a crystal spike instead.
#include "mods/wildrove/modules.h"
#include "mods/wildrove/world_rules.h"

namespace wildrove {

// One spread attempt for the flower at pos. Unknown light or light below 13 ends it, both here and
// at the target cell.
void spread_flower(tv::Server& server, tv::Pos pos) {
    auto light = server.get_node_light(pos);
    if (!light || *light < 13) return;
    const tv::Pos lo = pos - tv::Pos{4, 2, 4}, hi = pos + tv::Pos{4, 2, 4};
    // The box is 9 by 5 by 9 nodes and includes pos, so a flower in the flora group counts itself:
    // three others are enough to crowd it.
    if (server.find_nodes_in_area(lo, hi, {"group:flora"}).size() > 3) {
        auto grass = server.find_nodes_in_area(lo, hi, {"wildrove:crystalgrass"});
        auto spikes = server.find_nodes_in_area(lo, hi, {"wildrove:crystal_spike"});
        // Takes at least seven crystal grasses and no spike yet, which keeps spikes to one per
        // box. One grass is drawn, and if it does not stand on crystal dirt this run changes
        // nothing.
        if (grass.size() > 6 && spikes.empty()) {
            tv::Pos p = grass[size_t(server.random().range(0, int64_t(grass.size()) - 1))];
            if (server.get_node(p + tv::Pos{0, -1, 0}).name == "wildrove:crystal_dirt")
                server.set_node(p, tv::Node("wildrove:crystal_spike"));
        }
        return;  // a crowded box never spreads
    }
    auto soil = server.find_nodes_in_area(lo, hi, {"group:soil"});
    // Also guards the draw below, whose upper bound would be -1 for an empty list.
    if (soil.empty()) return;
    tv::Pos above = soil[size_t(server.random().range(0, int64_t(soil.size()) - 1))] + tv::Pos{0, 1, 0};
    auto above_light = server.get_node_light(above);
    if (!above_light || *above_light < 13) return;
    // Only air is replaced. The drawn soil may well be covered, and then the attempt is simply
    // lost; no second soil is tried.
    if (server.get_node(above).name == "air") server.set_node(above, tv::Node(server.get_node(pos).name));
}

void load_flowers(tv::Server& server) {
    tv::AbmDef d;
    d.label = "wildrove flower spread";
    d.nodenames = {"group:flora"};
    d.neighbors = {"group:soil"};
    d.interval = 50;
    d.chance = 25;
    d.action = [](tv::Server& s, tv::Pos p, const tv::Node&, int, int) { spread_flower(s, p); };
    server.register_abm(std::move(d));
}

}  // namespace wildrove
