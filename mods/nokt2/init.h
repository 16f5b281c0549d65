#pragma once
// The second versions of the five themed creatures, on the creature framework, with
// their spawn items and spawner nodes. The package's table offers the framework's two
// operations.
#include <string>
#include <vector>
#include "engine/server/package.h"
#include "engine/server/server.h"
#include "mods/creatures/creatures.h"

namespace nokt2 {

tv::PackageDef package();

void register_mob(tv::Server&, const std::string& name, creatures::MobDef def);
void register_spawn(tv::Server&, const std::string& name, std::vector<std::string> nodes, int max_light,
                    int min_light, int chance, int active_object_count, int max_height);

}  // namespace nokt2
