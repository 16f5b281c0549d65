#pragma once
// The fire package: campfires lit with the lighter and fed with fuel, torches that may burn
// out, flint from gravel and charcoal from tree trunks.
#include <string>
#include "engine/server/server.h"

namespace emberwick {

tv::PackageDef package();

// The form of embers waiting for fuel.
const std::string& embers_formspec();
// The form written while a campfire burns.
const std::string& burning_formspec();

// Whether torches built now burn out; read from the package's "config.txt" at start.
bool finite_torches(tv::Server&);

// The lighter's spark: lights the pointed kindling one time in five.
void burn(tv::Server&, const tv::PointedThing& pointed_thing);

}  // namespace emberwick
