// What the spine calls when nodes change and blocks arrive: light, liquids, and the
// falling-node check.
#include "engine/players/entity_area.h"
#include "engine/server/internals.h"
#include "engine/sim/light_area.h"
#include "engine/sim/liquid_area.h"

namespace tv {

// Every set or swap passes here once, so each node change also queues its falling check
// (run at the next entity step: falling and attached nodes that lost support drop).
void light_node_changed(Server& s, Pos p, const NodeDef& olddef, const NodeDef& newdef) {
    update_light_at(s, p, olddef, newdef);
    falling_node_changed(s, p);
}

void light_block_loaded(Server& s, MapBlock& block) {
    relight_blocks(s, {block.pos()}, true);
    queue_block_liquids(s, block);
}

void light_area_generated(Server& s, Pos minp, Pos maxp) {
    Pos a = block_of(minp), b = block_of(maxp);
    std::vector<Pos> blocks;
    for (int z = a.z; z <= b.z; ++z)
        for (int y = a.y; y <= b.y; ++y)
            for (int x = a.x; x <= b.x; ++x) blocks.push_back({x, y, z});
    if (!light_fresh_box(s, a, b)) relight_blocks(s, blocks);
    for (Pos bp : blocks)
        if (MapBlock* b = s.map().get_block(bp)) queue_block_liquids(s, *b);
}

void liquids_node_changed(Server& s, Pos p) { queue_liquid_change(s, p); }
void liquids_step(Server& s, double dtime) { liquids_tick(s, dtime); }

}  // namespace tv
