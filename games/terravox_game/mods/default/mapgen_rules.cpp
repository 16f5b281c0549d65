// The base ores, biomes and decorations, as tables registered in order.
#include "engine/mapgen/mapgen.h"
#include "games/terravox_game/mods/default/init.h"

namespace default_ {

namespace {

// Height limits for rows that are open at the bottom or top.
constexpr int world_bottom = -31000, world_top = 31000;

// The one spread value is applied to all three axes, so the features have no preferred direction.
tv::NoiseParams noise(double offset, double scale, double spread, int64_t seed, int octaves, double persist) {
    tv::NoiseParams np;
    np.offset = offset;
    np.scale = scale;
    np.spread = {spread, spread, spread};
    np.seed = seed;
    np.octaves = octaves;
    np.persist = persist;
    return np;
}

// One ore rule. Blob rows leave num_ores at 0 and scatter rows leave noise_seed at 0, because
// register_ores reads each of those two fields for its own kind only.
struct Ore {
    const char* type;
    const char* ore;
    const char* wherein;
    int scarcity_edge;  // one cluster per edge^3 nodes
    int num_ores;       // scatter only
    int size;
    int y_min, y_max;
    int64_t noise_seed;  // blob only
};

// Blobs first: they turn stone into sand, dirt and gravel before the scatter rules, which
// replace only stone, so no ore lands inside a blob.
const Ore ore_table[] = {
    {"blob", "default:clay", "default:sand", 24, 0, 7, -15, 0, -316},
    {"blob", "default:sand", "default:stone", 24, 0, 7, -63, 4, 2316},
    {"blob", "default:dirt", "default:stone", 24, 0, 7, -63, world_top, 17676},
    {"blob", "default:gravel", "default:stone", 24, 0, 7, world_bottom, world_top, 766},
    {"scatter", "default:stone_with_coal", "default:stone", 8, 8, 3, world_bottom, 64, 0},
    {"scatter", "default:stone_with_coal", "default:stone", 24, 27, 6, world_bottom, 0, 0},
    {"scatter", "default:stone_with_iron", "default:stone", 12, 3, 2, -15, 2, 0},
    {"scatter", "default:stone_with_iron", "default:stone", 9, 5, 3, -63, -16, 0},
    {"scatter", "default:stone_with_iron", "default:stone", 7, 5, 3, world_bottom, -64, 0},
    {"scatter", "default:stone_with_iron", "default:stone", 24, 27, 6, world_bottom, -64, 0},
    {"scatter", "default:stone_with_mese", "default:stone", 18, 3, 2, -255, -64, 0},
    {"scatter", "default:stone_with_mese", "default:stone", 14, 5, 3, world_bottom, -256, 0},
    {"scatter", "default:mese", "default:stone", 36, 3, 2, world_bottom, -1024, 0},
    {"scatter", "default:stone_with_gold", "default:stone", 15, 3, 2, -255, -64, 0},
    {"scatter", "default:stone_with_gold", "default:stone", 13, 5, 3, world_bottom, -256, 0},
    {"scatter", "default:stone_with_diamond", "default:stone", 17, 4, 3, -255, -128, 0},
    {"scatter", "default:stone_with_diamond", "default:stone", 15, 4, 3, world_bottom, -256, 0},
    {"scatter", "default:stone_with_copper", "default:stone", 12, 4, 3, -63, -16, 0},
    {"scatter", "default:stone_with_copper", "default:stone", 9, 5, 3, world_bottom, -64, 0},
};

// One biome by its surface layers and height range. Heat and humidity are not in the table, as
// register_biomes gives all rows the same point.
struct Biome {
    const char* name;
    const char* node_top;
    int depth_top;
    const char* node_filler;
    int depth_filler;
    int y_min, y_max;
};

// The ranges meet without a gap or overlap, grassland from 5 up and its ocean side from 4 down.
// With equal heat and humidity, height alone tells the two apart.
const Biome biome_table[] = {
    {"default:grassland", "default:dirt_with_grass", 1, "default:dirt", 1, 5, world_top},
    {"default:grassland_ocean", "default:sand", 1, "default:sand", 2, world_bottom, 4},
};

// Fills the fields that all simple decorations here share. Plant height, neighbour rules and
// biomes keep their defaults until the caller sets them on the result.
tv::DecoDef simple(std::string decoration, std::vector<std::string> place_on, int sidelen, tv::NoiseParams np,
                   int y_min, int y_max) {
    tv::DecoDef d;
    d.deco_type = "simple";
    d.decoration = {std::move(decoration)};
    d.place_on = std::move(place_on);
    d.sidelen = sidelen;
    d.noise_params = np;
    d.y_min = y_min;
    d.y_max = y_max;
    return d;
}

std::vector<tv::DecoDef> mgv6_decorations() {
    std::vector<tv::DecoDef> out;
    // Papyrus grows at y 1 only, two to four nodes tall, and needs at least one water source
    // beside it. Its density is -0.3 + 0.7 * n, which is above zero only where the noise n passes
    // about 0.43, so it comes in patches.
    tv::DecoDef papyrus = simple("default:papyrus", {"default:dirt_with_grass"}, 8, noise(-0.3, 0.7, 100, 354, 3, 0.7), 1, 1);
    papyrus.height = 2;
    papyrus.height_max = 4;
    papyrus.spawn_by = {"default:water_source"};
    papyrus.num_spawn_by = 1;
    out.push_back(papyrus);

    // The density -0.012 + 0.024 * n turns positive where n exceeds 0.5, which leaves wide
    // stretches of desert without cactus.
    tv::DecoDef cactus = simple("default:cactus", {"default:desert_sand"}, 16, noise(-0.012, 0.024, 100, 230, 3, 0.6), 1, 30);
    cactus.height = 3;
    cactus.height_max = 4;
    out.push_back(cactus);

    // The five grass stages share one noise; the dry shrub its seed with a larger scale.
    for (const char* grass : {"default:grass_1", "default:grass_2", "default:grass_3", "default:grass_4", "default:grass_5"})
        out.push_back(simple(grass, {"default:dirt_with_grass"}, 16, noise(0, 0.007, 100, 329, 3, 0.6), 1, 30));
    // The scale 0.035 is five times that of one grass stage, so the shrub alone is as dense as the
    // five stages together would be for the same noise value.
    out.push_back(simple("default:dry_shrub", {"default:desert_sand", "default:dirt_with_snow"}, 16,
                         noise(0, 0.035, 100, 329, 3, 0.6), 1, 30));
    return out;
}

// One grassland plant by its noise and lowest height. The five grass stages share a seed and so
// see the same noise value n. At n = 0 their densities run from 0.04 for stage 1 down to -0.04 for
// stage 5, and at n = 1 all reach 0.08. Short grass therefore surrounds the patches where tall
// grass appears; a different seed for one stage would break that.
struct GrasslandDeco {
    const char* decoration;
    double offset, scale;
    int64_t seed;
    int y_min;
};

// The taller a grass stage, the lower its offset and the larger its scale.
const GrasslandDeco grassland_table[] = {
    {"flowers:rose", -0.02, 0.03, 436, world_bottom},
    {"flowers:tulip", -0.02, 0.03, 19822, 33},
    {"flowers:dandelion_yellow", -0.02, 0.03, 1220999, world_bottom},
    {"flowers:geranium", -0.02, 0.03, 36662, world_bottom},
    {"flowers:viola", -0.02, 0.03, 1133, world_bottom},
    {"flowers:dandelion_white", -0.02, 0.03, 73133, world_bottom},
    {"default:grass_1", 0.04, 0.04, 66440, world_bottom},
    {"default:grass_2", 0.02, 0.06, 66440, world_bottom},
    {"default:grass_3", 0, 0.08, 66440, world_bottom},
    {"default:grass_4", -0.02, 0.10, 66440, world_bottom},
    {"default:grass_5", -0.04, 0.12, 66440, world_bottom},
};

}  // namespace

void register_ores(tv::Server& server) {
    for (const Ore& o : ore_table) {
        tv::OreDef d;
        d.ore_type = o.type;
        d.ore = o.ore;
        d.wherein = {o.wherein};
        // The table holds an edge length, so 8 becomes one cluster per 512 nodes. The largest
        // edge, 36, gives 46656, well within an int.
        d.clust_scarcity = o.scarcity_edge * o.scarcity_edge * o.scarcity_edge;
        d.clust_size = o.size;
        d.y_min = o.y_min;
        d.y_max = o.y_max;
        // Blobs are shaped by noise, which scatter ores do not need; scatter ores need a count per
        // cluster instead.
        if (d.ore_type == "blob") {
            d.noise_threshhold = 0;
            d.noise_params = noise(0.35, 0.2, 5, o.noise_seed, 1, 0.5);
        } else {
            d.clust_num_ores = o.num_ores;
        }
        server.mapgen().register_ore(std::move(d));
    }
}

void register_biomes(tv::Server& server) {
    // Clearing must come before the loop, or it would remove the two biomes registered here as
    // well.
    server.mapgen().clear_registered_biomes();
    for (const Biome& b : biome_table) {
        tv::BiomeDef d;
        d.name = b.name;
        d.node_top = b.node_top;
        d.depth_top = b.depth_top;
        d.node_filler = b.node_filler;
        d.depth_filler = b.depth_filler;
        d.y_min = b.y_min;
        d.y_max = b.y_max;
        d.heat_point = 50;
        d.humidity_point = 50;
        server.mapgen().register_biome(std::move(d));
    }
}

void register_mgv6_decorations(tv::Server& server) {
    // The list is built anew for each call, so its elements can be moved out.
    for (tv::DecoDef& d : mgv6_decorations()) server.mapgen().register_decoration(std::move(d));
}

void register_decorations(tv::Server& server) {
    for (const GrasslandDeco& g : grassland_table) {
        tv::DecoDef d = simple(g.decoration, {"default:dirt_with_grass"}, 16, noise(g.offset, g.scale, 200, g.seed, 3, 0.6),
                               g.y_min, world_top);
        // The name must match a row of biome_table. Since that biome begins at y 5, a y_min of
        // world_bottom in the plant table really means from 5 up, and only the tulip's 33 narrows
        // it further.
        d.biomes = {"default:grassland"};
        server.mapgen().register_decoration(std::move(d));
    }
}

}  // namespace default_
