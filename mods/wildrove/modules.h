#pragma once
// The package's modules, run by init in this order; one file each, named as the module.
#include "engine/server/server.h"

namespace wildrove {

void load_plantlife(tv::Server&);
void load_mushroom(tv::Server&);
void load_onion(tv::Server&);
void load_crystal(tv::Server&);
void load_papyrus(tv::Server&);
void load_flowers(tv::Server&);
void load_water(tv::Server&);
void load_dirt(tv::Server&);
void load_leaves(tv::Server&);
void load_wood(tv::Server&);
void load_sapling(tv::Server&);
void load_strawberry(tv::Server&);
void load_fishing(tv::Server&);
void load_extra(tv::Server&);
void load_sealife(tv::Server&);
void load_fences(tv::Server&);
void load_gates(tv::Server&);
void load_stairs(tv::Server&);
void load_mapgen_v7n(tv::Server&);

}  // namespace wildrove
