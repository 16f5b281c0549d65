#pragma once
// Liquid flow.
//
// A liquid is a pair of nodes from packages: its source (liquidtype "source") and its
// flowing node (liquidtype "flowing"), naming each other in liquid_alternative_source
// and liquid_alternative_flowing. A flowing node keeps its level in param2: the low 3 bits
// 0..7 (7 next to the source, one less each node away), and 0x08 added while it falls.
//
// Model, one update of a position (air, a floodable node or a flowing node; sources and
// everything else never change by flow):
//  1. Renewable liquids: with two or more sources of that liquid beside it (x and z) and
//     a walkable node or a source below, it becomes a source.
//  2. Liquid above (source or flowing): it becomes flowing, level 7, falling.
//  3. Else the strongest feeder beside it: a source gives 7; a flowing node gives its
//     level - 1 (a falling one counts as 7), but only if it does not fall on (the node
//     below it is neither air nor a floodable node nor its own flowing liquid), so water
//     runs down first and spreads sideways once it stands on something (or on a source).
//     Sources spread sideways even over air. Levels below 8 - liquid_range do not exist
//     (range 8: 7 down to 0; range 2: 7 and 6; range 0: never flows).
//  4. Else air: flowing water without a feeder recedes.
// A change is made by set_node (swap_node for a new level of the same flowing node), so
// light, the falling check and floodable nodes' callbacks follow as for any change.
// Positions wait in a queue, in position order, and the queue is worked through every
// "liquid_update" seconds (default 1.0) in liquids_step. A change queues the position and
// its six neighbours, so water advances one node per update and recedes the same way.
// Unloaded neighbours count as nothing, and liquid never flows into them. The queue is not
// saved; a block that loads queues its flowing liquid again.
#include <set>
#include <vector>
#include "engine/core/pos.h"
#include "engine/server/server.h"

namespace tv {

constexpr uint8_t LIQUID_LEVEL_MASK = 0x07;
constexpr uint8_t LIQUID_FALLING = 0x08;

struct LiquidArea {
    std::set<Pos> queue;
    double timer = 0;
    // 1 for each content id that is a liquid, filled once the registry is frozen: every
    // node change asks it seven times, and the definition holds it as a string.
    std::vector<uint8_t> liquid_ids;
};

LiquidArea& liquid_area(Server&);

// A node changed at p: queues it and its neighbours when liquid is near.
void queue_liquid_change(Server&, Pos p);
// Runs liquids_update every "liquid_update" seconds.
void liquids_tick(Server&, double dtime);
// A block arrived (loaded or generated): its flowing liquid, and open space beside its
// sources, are queued, so flow that was under way goes on.
void queue_block_liquids(Server&, const MapBlock& block);
// Works through the positions queued so far once (what liquids_step does each update).
void liquids_update(Server&);

}  // namespace tv
