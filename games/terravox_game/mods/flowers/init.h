#pragma once
// The six base flowers, in group flora, and their decorations for the "v6" map generator
// (the base game's decorations place them under the other generators).
#include <string>
#include <vector>
#include "engine/server/server.h"

namespace flowers {

tv::PackageDef package();

// The flower node names, in registration order.
const std::vector<std::string>& names();

// The six flower decorations of the "v6" generator.
void register_mgv6_decorations(tv::Server&);
// Reads the map generator's name once and registers the decorations under "v6".
void load_mapgen(tv::Server&);

}  // namespace flowers
