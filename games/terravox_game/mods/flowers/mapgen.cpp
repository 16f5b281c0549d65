// Flower decorations for the "v6" map generator; the other generators get their flowers
// from the base game's decorations.
#include "engine/mapgen/mapgen.h"
#include "games/terravox_game/mods/flowers/init.h"

namespace flowers {

void register_mgv6_decorations(tv::Server& server) {
    for (const std::string& flower : names()) {
        tv::DecoDef d;
        d.deco_type = "simple";
        d.place_on = {"default:dirt_with_grass"};
        d.sidelen = 16;
        tv::NoiseParams np;
        np.offset = 0;
        np.scale = 0.006;
        np.spread = {100, 100, 100};
        np.seed = 436;  // one seed for all six
        np.octaves = 3;
        np.persist = 0.6;
        d.noise_params = np;
        d.y_min = 1;
        d.y_max = 30;
        d.decoration = {flower};
        server.mapgen().register_decoration(std::move(d));
    }
}

void load_mapgen(tv::Server& server) {
    if (server.mapgen_name() == "v6") register_mgv6_decorations(server);
}

}  // namespace flowers
