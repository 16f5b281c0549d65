// The package's biomes and decorations in place of the base ones, and the palm trees of the
// beaches. Runs last, so everything registered before it is cleared first.
#include "engine/mapgen/mapgen.h"
#include "games/terravox_game/mods/farming/init.h"
#include "mods/wildrove/init.h"
#include "mods/wildrove/modules.h"
#include "mods/wildrove/world_rules.h"

namespace wildrove {

namespace {

// Replaces the registered biomes and decorations with the tables below and plants palms on sandy
// shores as chunks are generated. load_mapgen_v7n clears both registries, then registers the
// biomes that are switched on, the schematic trees and the simple plants, in that order.
// Decorations refer to biomes by name and to ground by node name, so a changed name or top node in
// the biome table must be carried over to the tree and plant rows. palm_hook works apart from the
// tables and runs once per generated chunk.
struct BiomeRow {
    const char* name;
    const char* top;
    int depth_top;
    const char* filler;
    int depth_filler;
    int y_min, y_max;
    double heat, humidity;
};

// Alpine, healing, snowy and frost share heat 10 and humidity 40, so only their height ranges set
// them apart: snowy covers 5 to 40, alpine 40 to 90, healing 75 to 140, and frost 1 to 71 across
// the first two. Changing a range or a climate point here shifts the area left to the neighbouring
// biomes.
const BiomeRow kBiomes[] = {
    {"bamboo", "wildrove:bamboo_dirt", 1, "default:dirt", 5, 1, 71, 45, 75},
    {"mesa", "terrakiln:red", 1, "terrakiln:orange", 5, 2, 71, 25, 28},
    {"alpine", "default:dirt_with_snow", 1, "default:dirt", 2, 40, 90, 10, 40},
    {"healing", "default:dirt_with_snow", 1, "default:dirt", 2, 75, 140, 10, 40},
    {"snowy", "wildrove:cold_dirt", 1, "default:dirt", 2, 5, 40, 10, 40},
    {"frost", "wildrove:crystal_dirt", 1, "default:dirt", 5, 1, 71, 10, 40},
    {"grassy", "wildrove:green_dirt", 1, "default:dirt", 5, 1, 91, 13, 40},
    // A crust of desert stone over a hollow.
    {"caves", "default:desert_stone", 3, "air", 8, 4, 41, 15, 25},
    {"grayness", "wildrove:gray_dirt", 1, "default:dirt", 5, 1, 41, 15, 30},
    {"grassytwo", "wildrove:green_dirt", 1, "default:dirt", 5, 1, 91, 15, 40},
    {"prairie", "wildrove:prairie_dirt", 1, "default:dirt", 5, 3, 26, 20, 40},
    {"jumble", "wildrove:green_dirt", 1, "default:dirt", 5, 1, 71, 25, 50},
    {"junglee", "wildrove:jungle_dirt", 1, "default:dirt", 5, 1, 71, 30, 60},
    {"desert", "default:desert_sand", 5, "default:desert_stone", 70, 3, 23, 35, 20},
    {"grove", "wildrove:grove_dirt", 1, "default:dirt", 5, 3, 23, 40, 60},
    {"mushroom", "wildrove:mushroom_dirt", 1, "default:dirt", 5, 1, 50, 45, 65},
    {"desertstone", "default:sandstone", 7, "default:desert_stone", 70, 3, 23, 50, 20},
    {"quicksand", "wildrove:quicksand2", 3, "default:gravel", 1, 1, 1, 50, 38},
    {"lake", "default:sand", 2, "default:gravel", 1, -31000, 3, 50, 40},
    {"plains", "wildrove:dry_dirt", 1, "default:dirt", 5, 3, 61, 55, 25},
    {"fiery", "wildrove:fiery_dirt", 1, "default:dirt", 5, 5, 65, 80, 10},
    {"sandclay", "default:sand", 3, "default:clay", 2, 1, 11, 65, 2},
};

using Names = std::vector<std::string>;

// One tree schematic with the ground and biomes it may stand in. The file name also becomes the
// decoration's name.
struct TreeRow {
    Names place_on;
    double fill_ratio;
    Names biomes;
    const char* file;
};

// One simple plant decoration. The last two members have defaults, so most rows leave them off; a
// row that needs spawn_by must still write height_max before it, as the melon and pumpkin row does
// with 0.
struct PlantRow {
    Names place_on;
    double fill_ratio;
    Names biomes;
    Names decoration;
    int height_max = 0;
    Names spawn_by = {};
};

// Shared by two plant rows, the grassy biomes at 0.030 and the prairie at 0.050, so an addition
// here shows up in both.
const Names kFlowers = {"flowers:dandelion_white", "flowers:dandelion_yellow", "flowers:geranium", "flowers:rose",
                        "flowers:tulip", "flowers:viola", "wildrove:strawberry_7"};

std::vector<TreeRow> tree_rows() {
    return {
        {{"terrakiln:red", "terrakiln:orange"}, 0.01, {"mesa"}, "redwood"},
        {{"wildrove:grove_dirt"}, 0.015, {"grove"}, "bananatree"},
        {{"default:dirt_with_snow"}, 0.04, {"healing"}, "yellowtree"},
        {{"wildrove:crystal_dirt"}, 0.010, {"frost"}, "frosttrees"},
        {{"wildrove:mushroom_dirt"}, 0.070, {"mushroom"}, "mushroomone"},
        {{"wildrove:fiery_dirt"}, 0.012, {"fiery"}, "volcanom"},
        {{"wildrove:fiery_dirt"}, 0.010, {"fiery"}, "volcanol"},
        {{"wildrove:jungle_dirt"}, 0.3, {"junglee"}, "jungletree"},
        {{"wildrove:gray_dirt"}, 0.025, {"grayness"}, "willow"},
        {{"wildrove:cold_dirt", "default:dirt_with_snow"}, 0.025, {"snowy", "alpine"}, "pinetree"},
        {{"wildrove:green_dirt"}, 0.030, {"grassy", "jumble"}, "tree"},
        {{"wildrove:green_dirt"}, 0.005, {"grassytwo"}, "tree"},
        {{"wildrove:prairie_dirt"}, 0.005, {"prairie"}, "orangetree"},
        {{"default:desert_sand"}, 0.004, {"desert"}, "acaciatree"},
        {{"wildrove:green_dirt"}, 0.010, {"grassytwo"}, "bigtree"},
    };
}

// Where a row lists several decorations, they share its one fill_ratio. The height_max of 5 for
// bamboo and 4 for papyrus equals the limit in grow_reed, so generated canes are no taller than
// grown ones; change both together.
std::vector<PlantRow> plant_rows() {
    return {
        {{"wildrove:dry_dirt"}, 0.006, {"plains"}, {"wildrove:scorched_tree"}, 6},
        {{"wildrove:bamboo_dirt"}, 0.055, {"bamboo"}, {"wildrove:bamboo"}, 5},
        {{"wildrove:bamboo_dirt"}, 0.25, {"bamboo"}, {"wildrove:bamboo_sprout", "default:grass_2", "default:grass_3"}},
        {{"wildrove:dry_dirt", "default:sand", "default:desert_sand", "default:sandstone", "terrakiln:red"},
         0.015,
         {"plains", "lake", "desert", "desertstone", "mesa"},
         {"default:dry_shrub"}},
        {{"wildrove:green_dirt"}, 0.030, {"grassy", "grassytwo"}, kFlowers},
        {{"wildrove:prairie_dirt"}, 0.050, {"prairie"}, kFlowers},
        {{"wildrove:crystal_dirt"}, 0.02, {"frost"}, {"wildrove:crystal_spike", "wildrove:crystalgrass"}},
        {{"wildrove:fiery_dirt"}, 0.20, {"fiery"}, {"wildrove:dry_shrub"}},
        {{"wildrove:gray_dirt", "wildrove:cold_dirt"}, 0.05, {"grayness", "snowy"}, {"wildrove:snowygrass"}},
        {{"default:sandstone"}, 0.010, {"desertstone"}, {"default:cactus"}, 3},
        {{"default:desert_sand"}, 0.010, {"desert"}, {"default:cactus"}, 4},
        {{"wildrove:mushroom_dirt"}, 0.015, {"mushroom"}, {"wildrove:mushroom_plant"}},
        {{"wildrove:jungle_dirt", "wildrove:green_dirt"}, 0.18, {"junglee", "jumble"}, {"default:junglegrass"}},
        {{"wildrove:green_dirt_top", "wildrove:jungle_dirt", "wildrove:prairie_dirt", "wildrove:grove_dirt"},
         0.40,
         {"grassy", "grassytwo", "jumble", "junglee", "prairie", "grove"},
         {"default:grass_2", "default:grass_3", "default:grass_4", "default:grass_5"}},
        {{"wildrove:grove_dirt"}, 0.20, {"grove"}, {"wildrove:fern"}},
        {{"wildrove:cold_dirt", "default:dirt_with_snow"}, 0.80, {"snowy", "alpine"}, {"default:snow"}},
        {{"wildrove:green_dirt", "wildrove:prairie_dirt"},
         0.25,
         {"grassy", "grassytwo", "jumble", "prairie"},
         {"wildrove:onion_4"}},
        {{"wildrove:green_dirt", "wildrove:jungle_dirt"},
         0.1,
         {"grassy", "junglee"},
         {"default:papyrus"},
         4,
         {"default:water_source"}},
    };
}

// Crops that load_mapgen_v7n adds only when the farming marker reads "redo". Melons and pumpkins
// are also tied to water through spawn_by.
std::vector<PlantRow> redo_rows() {
    return {
        {{"wildrove:jungle_dirt"}, 0.035, {"junglee"}, {"farming:potato_3"}},
        {{"wildrove:green_dirt", "wildrove:prairie_dirt"},
         0.05,
         {"grassy", "grassytwo", "prairie", "jumble"},
         {"farming:carrot_7", "farming:cucumber_4", "farming:potato_3", "farming:tomato_7", "farming:corn_8",
          "farming:coffee_5", "farming:raspberry_4", "farming:rhubarb_3", "farming:blueberry_4"}},
        {{"wildrove:green_dirt", "wildrove:jungle_dirt"},
         0.015,
         {"grassy", "grassytwo", "junglee", "jumble"},
         {"farming:melon_8", "farming:pumpkin_8"},
         0,
         {"default:water_source"}},
    };
}

void register_plant(tv::MapGenerator& mg, const PlantRow& r) {
    tv::DecoDef d;
    d.deco_type = "simple";
    d.place_on = r.place_on;
    d.sidelen = 80;
    d.fill_ratio = r.fill_ratio;
    d.biomes = r.biomes;
    d.decoration = r.decoration;
    d.height_max = r.height_max;
    // The neighbour condition is set only for rows that name one. A single matching node is
    // enough, so papyrus needs just one water source beside it.
    if (!r.spawn_by.empty()) {
        d.spawn_by = r.spawn_by;
        d.num_spawn_by = 1;
    }
    mg.register_decoration(std::move(d));
}

}  // namespace

void palm_hook(tv::Server& server, tv::Pos minp, tv::Pos maxp, uint64_t seed) {
    // Sand is tested at y 1 and the palm starts at y 2, so the chunk must hold both heights and
    // reach below 1. A chunk from -32 to 47 passes; one from 48 to 127 leaves at once.
    if (!(maxp.y > 1 && minp.y < 1)) return;
    constexpr int cell = 8;
    // For a chunk 80 nodes wide this is 79 / 8 + 1 = 10.875, and the loops run while the index is
    // at most 9.875, giving cells 0 to 9. The count comes from the x side alone and is used for z
    // as well, which relies on chunks being square.
    const double cells = double(maxp.x - minp.x) / cell + 1;
    const std::string path = schematic_path(server, "palmtree");
    tv::PlaceOptions opt;
    opt.force = true;
    for (int i = 0; i <= cells - 1; ++i) {
        for (int k = 0; k <= cells - 1; ++k) {
            int x0 = minp.x + cell * i, x1 = minp.x + cell * (i + 1);
            int z0 = minp.z + cell * k, z1 = minp.z + cell * (k + 1);
            // A fresh generator per cell: every cell of a chunk draws the same offsets.
            tv::PseudoRandom pr(int64_t(seed + 1));
            // x is drawn before z from the same generator; swapping the two calls would move the
            // palms of every existing seed.
            int x = int(pr.next(x0, x1));
            int z = int(pr.next(z0, z1));
            tv::Pos p{x, 1, z};
            // At most one palm per cell: a spot that is not sand, or has no water source within
            // one node, is given up without a second draw.
            if (server.get_node(p).name != "default:sand") continue;
            if (!server.find_node_near(p, 1, {"default:water_source"})) continue;
            // The position is the schematic's low corner, four nodes back on both axes and one
            // above the sand: a spot at (20, 1, 36) places it at (16, 2, 32). With force on, the
            // palm replaces nodes already in its space.
            server.mapgen().place_schematic(server, {x - 4, 2, z - 4}, path, opt);
        }
    }
}

void load_mapgen_v7n(tv::Server& server) {
    tv::MapGenerator& mg = server.mapgen();
    mg.clear_registered_biomes();
    mg.clear_registered_decorations();

    const Table& t = table(server);
    for (const BiomeRow& r : kBiomes) {
        // Any switch value other than 1 leaves the biome out. The tree and plant rows below are
        // registered without asking the switch.
        if (t.biome_switch(r.name) != 1) continue;
        tv::BiomeDef b;
        b.name = r.name;
        b.node_top = r.top;
        b.depth_top = r.depth_top;
        b.node_filler = r.filler;
        b.depth_filler = r.depth_filler;
        b.y_min = r.y_min;
        b.y_max = r.y_max;
        b.heat_point = r.heat;
        b.humidity_point = r.humidity;
        // Only the lake names its water nodes; for the other biomes both fields keep their
        // defaults.
        if (b.name == "lake") b.node_water = b.node_dust_water = "default:water_source";
        mg.register_biome(std::move(b));
    }

    for (const TreeRow& r : tree_rows()) {
        tv::DecoDef d;
        d.deco_type = "schematic";
        d.place_on = r.place_on;
        d.sidelen = 80;
        d.fill_ratio = r.fill_ratio;
        d.biomes = r.biomes;
        d.schematic = schematic_path(server, r.file);
        // Centres the schematic on the chosen column, in place of the fixed offset of four that
        // palm_hook uses.
        d.flags = "place_center_x, place_center_z";
        d.name = r.file;
        mg.register_decoration(std::move(d));
    }
    for (const PlantRow& r : plant_rows()) register_plant(mg, r);

    server.register_on_generated(palm_hook);

    const auto& mod = farming::marker(server).mod;
    // The marker may hold no mod at all, so it is tested before it is read.
    if (mod && *mod == "redo") {
        server.console("[MOD] Wildrove - Detected and using Farming Redo mod");
        for (const PlantRow& r : redo_rows()) register_plant(mg, r);
    }
}

}  // namespace wildrove
