#pragma once
// Light of the loaded map.
//
// param1 holds a node's light: the low nibble by day, the high nibble by night, each
// 0..15. Night light comes from light sources only (light_source, 0..14); day light
// also from the sun, 15. Sunlight goes straight down without dimming through nodes that
// let sunlight through (sunlight_propagates, air); every other step, sideways or into a
// node that lets light but not sunlight through (paramtype "light"), dims by 1. Nodes
// that stop light hold their own light_source (0 for most).
//
// Sunlight enters the loaded map at the top of each column: a node whose block above is
// not loaded and that lets sunlight through is lit 15 by day. When that block loads
// later, the columns below are lit again from what it holds.
//
// Light is kept right incrementally: a change takes away the light that depended on the
// old node (unlight), then spreads again from the lit border and the sources (relight),
// within the loaded blocks. So a light source placed and then removed leaves exactly the
// old values. A block loaded or generated is lit in one such pass. Unloading a block
// leaves the light beside it as it was, until the block comes back.
//
// Time of day (0 midnight, 0.5 noon) blends the two values by the day ratio: 1 from 0.25
// to 0.75 (full day), 0 before 0.1875 and after 0.8125 (full night), linear in between
// (dawn and dusk, 1.5 hours each). Light = round(night + (day - night) * ratio).
#include <cstdint>
#include <vector>
#include "engine/core/node.h"
#include "engine/server/server.h"

namespace tv {

constexpr int LIGHT_SUN = 15;
constexpr int LIGHT_MAX = 14;

struct LightArea {
    // What each content id does to light; filled on first use and grown as ids appear.
    struct Kind { bool passes = false, sun = false; uint8_t source = 0; };
    std::vector<Kind> kinds;
};

LightArea& light_area(Server&);

inline int day_light(uint8_t param1) { return param1 & 0x0f; }
inline int night_light(uint8_t param1) { return param1 >> 4; }
// The day ratio for a time of day, 0..1.
double daylight_ratio(double timeofday);
// The blended light of a param1 at a time of day.
int blend_light(uint8_t param1, double timeofday);

// After the node at p changed from olddef to newdef.
void update_light_at(Server&, Pos p, const NodeDef& olddef, const NodeDef& newdef);
// Lights the given blocks afresh: their old light, and what hung on it elsewhere, is taken
// away first. fresh: the blocks have just arrived (nothing around was lit through them),
// so only the open sky they close over the block below needs taking away.
void relight_blocks(Server&, const std::vector<Pos>& blockposes, bool fresh = false);
// Gives the same light as relight_blocks over the box of blocks a..b (in z, y, x order),
// faster, for blocks that hold no light yet (just generated): it works on flat arrays of
// the box. Returns false, having changed nothing, when a block of the box is missing or
// already holds some light; the caller then takes relight_blocks.
bool light_fresh_box(Server&, Pos a, Pos b);

}  // namespace tv
