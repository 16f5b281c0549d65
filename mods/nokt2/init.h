#pragma once
// The second versions of the five themed creatures, on the creature framework, with
// their spawn items and spawner nodes. The package's table offers the framework's two
// operations.
#include <string>
#include <vector>
#include "engine/server/package.h"
#include "engine/server/server.h"
#include "mods/creatures/creatures.h"
#include "mods/nokt/init.h"

namespace nokt2 {

tv::PackageDef package();

// The same two operations as the first themed package's table.
using nokt::register_mob;
using nokt::register_spawn;

}  // namespace nokt2
