#pragma once
// Farming: the marker other packages read, seed placement, farm soil and a few items.
#include <optional>
#include <string>
#include "engine/server/server.h"

namespace farming {

tv::PackageDef package();

// The marker `farming.mod`: unset here; a farming variant that brings its own crops sets it
// (the value "redo" names one).
struct Marker {
    std::optional<std::string> mod;
};
Marker& marker(tv::Server&);

// Plants `plantname` in front of the pointed face when the pointed node is farm soil and
// the cell is free; returns the stack to keep (one item less when planted).
tv::ItemStack place_seed(tv::Server&, tv::ItemStack stack, tv::Player* placer, const tv::PointedThing& pt,
                         const std::string& plantname);

}  // namespace farming
