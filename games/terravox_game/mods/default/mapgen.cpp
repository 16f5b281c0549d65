// World generation of the base game: the map-generator aliases, then the ores, biomes and
// decorations that the map generator's name selects, then the nyan-cat chunk hook.
#include "engine/mapgen/mapgen.h"
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

namespace {

// The engine's generators write these names; every generator gets all of them.
const std::pair<const char*, const char*> mapgen_aliases[] = {
    {"mapgen_stone", "default:stone"},
    {"mapgen_dirt", "default:dirt"},
    {"mapgen_dirt_with_grass", "default:dirt_with_grass"},
    {"mapgen_sand", "default:sand"},
    {"mapgen_water_source", "default:water_source"},
    {"mapgen_river_water_source", "default:river_water_source"},
    {"mapgen_lava_source", "default:lava_source"},
    {"mapgen_gravel", "default:gravel"},
    {"mapgen_desert_stone", "default:desert_stone"},
    {"mapgen_desert_sand", "default:desert_sand"},
    {"mapgen_dirt_with_snow", "default:dirt_with_snow"},
    {"mapgen_snow", "default:snow"},
    {"mapgen_snowblock", "default:snowblock"},
    {"mapgen_ice", "default:ice"},
    {"mapgen_tree", "default:tree"},
    {"mapgen_leaves", "default:leaves"},
    {"mapgen_apple", "default:apple"},
    {"mapgen_jungletree", "default:jungletree"},
    {"mapgen_jungleleaves", "default:jungleleaves"},
    {"mapgen_junglegrass", "default:junglegrass"},
    {"mapgen_pinetree", "default:pinetree"},
    {"mapgen_pine_needles", "default:pine_needles"},
    {"mapgen_cobble", "default:cobble"},
    {"mapgen_stair_cobble", "stairs:stair_cobble"},
    {"mapgen_mossycobble", "default:mossycobble"},
};

}  // namespace

void load_mapgen(tv::Server& server) {
    for (auto [alias, node] : mapgen_aliases) server.registry().register_alias(alias, node);

    // Read once: a generator the base game has no content for gets only the aliases and cats.
    const std::string mapgen = server.mapgen_name();
    if (mapgen == "v5" || mapgen == "v7") {
        register_ores(server);
        register_biomes(server);
        register_decorations(server);
    } else if (mapgen == "v6") {
        register_ores(server);
        register_mgv6_decorations(server);
    }

    server.register_on_generated(generate_nyancats);
}

}  // namespace default_
