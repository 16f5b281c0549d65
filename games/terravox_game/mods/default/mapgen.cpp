// World generation of the base game: ores, biomes and decorations chosen by the map
// generator's name. They land separately; until then this module only reads the name.
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

void load_mapgen(tv::Server& server) {
    const std::string mapgen = server.mapgen_name();
    (void)mapgen;
}

}  // namespace default_
