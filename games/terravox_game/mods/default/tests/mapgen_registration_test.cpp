// What the base game and the flowers package register for each map generator.
#include "engine/mapgen/mapgen.h"
#include "games/terravox_game/mods/default/tests/world.h"
#include "games/terravox_game/mods/flowers/init.h"

namespace {

using tv::testing::TestWorld;

// An ore appears once for each of its rules, so the 19 names match the rows of the OreRules test
// one by one.
const std::vector<std::string> base_ore_order = {
    "default:clay", "default:sand", "default:dirt", "default:gravel",
    "default:stone_with_coal", "default:stone_with_coal",
    "default:stone_with_iron", "default:stone_with_iron", "default:stone_with_iron", "default:stone_with_iron",
    "default:stone_with_mese", "default:stone_with_mese", "default:mese",
    "default:stone_with_gold", "default:stone_with_gold",
    "default:stone_with_diamond", "default:stone_with_diamond",
    "default:stone_with_copper", "default:stone_with_copper",
};

const std::vector<std::string> v6_decorations = {
    "default:papyrus", "default:cactus", "default:grass_1", "default:grass_2", "default:grass_3",
    "default:grass_4", "default:grass_5", "default:dry_shrub",
    // the flowers package's, after the base game's
    "flowers:rose", "flowers:tulip", "flowers:dandelion_yellow", "flowers:geranium", "flowers:viola",
    "flowers:dandelion_white",
};

// Here the flowers come before the grasses, the reverse of v6. The noise rows in
// GrasslandDecorations follow this same order.
const std::vector<std::string> grassland_decorations = {
    "flowers:rose", "flowers:tulip", "flowers:dandelion_yellow", "flowers:geranium", "flowers:viola",
    "flowers:dandelion_white", "default:grass_1", "default:grass_2", "default:grass_3", "default:grass_4",
    "default:grass_5",
};

std::vector<std::string> ore_names(tv::Server& s) {
    std::vector<std::string> out;
    for (const auto& o : s.mapgen().ores()) out.push_back(o.ore);
    return out;
}
std::vector<std::string> biome_names(tv::Server& s) {
    std::vector<std::string> out;
    for (const auto& b : s.mapgen().biomes()) out.push_back(b.name);
    return out;
}
// The list keeps one entry per decoration: one without nodes yields an empty name instead of being
// skipped or read past its end.
std::vector<std::string> decoration_names(tv::Server& s) {
    std::vector<std::string> out;
    for (const auto& d : s.mapgen().decorations()) out.push_back(d.decoration.empty() ? "" : d.decoration[0]);
    return out;
}

// A package that loads before the base game and registers a biome of its own.
tv::PackageDef early_biome_package() {
    // The meadow shows what happens to biomes registered earlier: it is expected to survive under
    // v6, flat and singlenode, and to be gone under v7 and v5, where the base game sets up its
    // own.
    return tv::testing::test_package("early", [](tv::Server& s) {
        tv::BiomeDef b;
        b.name = "early:meadow";
        b.node_top = "default:dirt";
        s.mapgen().register_biome(b);
    });
}

// Starts a world with the early package ahead of the base game and flowers. Tests that read its
// registrations must keep the returned world alive while they hold references into its server.
std::unique_ptr<TestWorld> world_for(const std::string& mapgen) {
    std::vector<tv::PackageDef> packages = {early_biome_package()};
    for (auto& p : terravox::catalogue()) packages.push_back(std::move(p));
    auto w = std::make_unique<TestWorld>(std::move(packages), std::vector<std::string>{"early", "default", "flowers"},
                                         std::vector<std::pair<std::string, std::string>>{{"mg_name", mapgen}, {"seed", "5"}});
    // An EXPECT, because the ASSERT macros can only be used in functions that return nothing.
    EXPECT_TRUE(w->started()) << mapgen;
    return w;
}

TEST(MapgenRegistration, ChosenByTheMapGeneratorName) {
    struct Case {
        const char* mapgen;
        std::vector<std::string> ores, biomes, decorations;
    };
    // v5 and v7 share one set of content. flat and singlenode get no ores or decorations, only the
    // biome from the early package.
    const Case cases[] = {
        {"v6", base_ore_order, {"early:meadow"}, v6_decorations},
        {"v7", base_ore_order, {"default:grassland", "default:grassland_ocean"}, grassland_decorations},
        {"v5", base_ore_order, {"default:grassland", "default:grassland_ocean"}, grassland_decorations},
        {"flat", {}, {"early:meadow"}, {}},
        {"singlenode", {}, {"early:meadow"}, {}},
    };
    for (const Case& c : cases) {
        auto w = world_for(c.mapgen);
        tv::Server& s = w->server();
        // Confirms that the setting took effect, so that the lists below really belong to this
        // generator.
        ASSERT_EQ(s.mapgen_name(), c.mapgen);
        EXPECT_EQ(ore_names(s), c.ores) << c.mapgen;
        EXPECT_EQ(biome_names(s), c.biomes) << c.mapgen;
        EXPECT_EQ(decoration_names(s), c.decorations) << c.mapgen;
    }
}

TEST(MapgenRegistration, ConsoleListsTheBaseBiomes) {
    auto w = world_for("v7");
    // One line per biome, each with the command as its prefix. The early package's meadow must not
    // be among them.
    EXPECT_EQ(w->run("registered biomes"),
              (std::vector<std::string>{"registered biomes default:grassland", "registered biomes default:grassland_ocean"}));
}

TEST(MapgenRegistration, AliasesUnderEveryGenerator) {
    const std::pair<const char*, const char*> aliases[] = {
        {"mapgen_stone", "default:stone"}, {"mapgen_dirt", "default:dirt"},
        {"mapgen_dirt_with_grass", "default:dirt_with_grass"}, {"mapgen_sand", "default:sand"},
        {"mapgen_water_source", "default:water_source"}, {"mapgen_river_water_source", "default:river_water_source"},
        {"mapgen_lava_source", "default:lava_source"}, {"mapgen_gravel", "default:gravel"},
        {"mapgen_desert_stone", "default:desert_stone"}, {"mapgen_desert_sand", "default:desert_sand"},
        {"mapgen_dirt_with_snow", "default:dirt_with_snow"}, {"mapgen_snow", "default:snow"},
        {"mapgen_snowblock", "default:snowblock"}, {"mapgen_ice", "default:ice"}, {"mapgen_tree", "default:tree"},
        {"mapgen_leaves", "default:leaves"}, {"mapgen_apple", "default:apple"},
        {"mapgen_jungletree", "default:jungletree"}, {"mapgen_jungleleaves", "default:jungleleaves"},
        {"mapgen_junglegrass", "default:junglegrass"}, {"mapgen_pinetree", "default:pinetree"},
        {"mapgen_pine_needles", "default:pine_needles"}, {"mapgen_cobble", "default:cobble"},
        {"mapgen_stair_cobble", "stairs:stair_cobble"}, {"mapgen_mossycobble", "default:mossycobble"},
    };
    for (const char* mapgen : {"v6", "v7", "flat"}) {
        auto w = world_for(mapgen);
        for (auto [alias, node] : aliases) {
            EXPECT_EQ(w->server().registry().resolve_alias(alias), node) << mapgen << " " << alias;
            // True when the name starts with "default:". The stairs alias has to resolve as well,
            // but its node is not looked up, since these worlds do not enable a stairs package.
            if (std::string(node).rfind("default:", 0) == 0) {
                // The lookup is given the alias and not the node's own name, so it also checks
                // that the registry follows aliases.
                EXPECT_TRUE(w->server().registry().node(alias)) << mapgen << " " << alias << " names no base node";
            }
        }
    }
}

TEST(MapgenRegistration, OreRules) {
    auto w = world_for("v7");
    const auto& ores = w->server().mapgen().ores();
    // Stops the test on a mismatch, since the loop below uses the same index for the ores and for
    // the 19 rows.
    ASSERT_EQ(ores.size(), 19u);
    struct Row { const char* type; const char* wherein; int scarcity, num_ores, size, y_min, y_max; int64_t seed; };
    // Blob rows carry 0 for num_ores and scatter rows 0 for seed. Those zeros are fillers that are
    // never compared, because each type is checked in its own branch below.
    const Row rows[] = {
        {"blob", "default:sand", 13824, 0, 7, -15, 0, -316},
        {"blob", "default:stone", 13824, 0, 7, -63, 4, 2316},
        {"blob", "default:stone", 13824, 0, 7, -63, 31000, 17676},
        {"blob", "default:stone", 13824, 0, 7, -31000, 31000, 766},
        {"scatter", "default:stone", 512, 8, 3, -31000, 64, 0},
        {"scatter", "default:stone", 13824, 27, 6, -31000, 0, 0},
        {"scatter", "default:stone", 1728, 3, 2, -15, 2, 0},
        {"scatter", "default:stone", 729, 5, 3, -63, -16, 0},
        {"scatter", "default:stone", 343, 5, 3, -31000, -64, 0},
        {"scatter", "default:stone", 13824, 27, 6, -31000, -64, 0},
        {"scatter", "default:stone", 5832, 3, 2, -255, -64, 0},
        {"scatter", "default:stone", 2744, 5, 3, -31000, -256, 0},
        {"scatter", "default:stone", 46656, 3, 2, -31000, -1024, 0},
        {"scatter", "default:stone", 3375, 3, 2, -255, -64, 0},
        {"scatter", "default:stone", 2197, 5, 3, -31000, -256, 0},
        {"scatter", "default:stone", 4913, 4, 3, -255, -128, 0},
        {"scatter", "default:stone", 3375, 4, 3, -31000, -256, 0},
        {"scatter", "default:stone", 1728, 4, 3, -63, -16, 0},
        {"scatter", "default:stone", 729, 5, 3, -31000, -64, 0},
    };
    for (size_t i = 0; i < ores.size(); ++i) {
        const tv::OreDef& o = ores[i];
        const Row& r = rows[i];
        SCOPED_TRACE("ore rule " + std::to_string(i + 1) + " " + o.ore);
        EXPECT_EQ(o.ore_type, r.type);
        EXPECT_EQ(o.wherein, std::vector<std::string>{r.wherein});
        EXPECT_EQ(o.clust_scarcity, r.scarcity);
        EXPECT_EQ(o.clust_size, r.size);
        EXPECT_EQ(o.y_min, r.y_min);
        EXPECT_EQ(o.y_max, r.y_max);
        EXPECT_TRUE(o.biomes.empty());
        // The four blob rules share the same noise and differ only in its seed, so the common
        // values are written out here and not in the rows.
        if (o.ore_type == "blob") {
            // Must hold before the noise fields are read, hence an ASSERT.
            ASSERT_TRUE(o.noise_params);
            EXPECT_EQ(o.noise_threshhold, 0);
            EXPECT_EQ(o.noise_params->seed, r.seed);
            EXPECT_DOUBLE_EQ(o.noise_params->offset, 0.35);
            EXPECT_DOUBLE_EQ(o.noise_params->scale, 0.2);
            EXPECT_EQ(o.noise_params->spread, (tv::Vec3{5, 5, 5}));
            EXPECT_EQ(o.noise_params->octaves, 1);
            EXPECT_DOUBLE_EQ(o.noise_params->persist, 0.5);
        } else {
            EXPECT_EQ(o.clust_num_ores, r.num_ores);
            // A scatter rule must carry no noise at all.
            EXPECT_FALSE(o.noise_params);
        }
    }
}

TEST(MapgenRegistration, BaseBiomes) {
    auto w = world_for("v7");
    const auto& b = w->server().mapgen().biomes();
    ASSERT_EQ(b.size(), 2u);
    struct Row { const char* top; int depth_top; const char* filler; int depth_filler, y_min, y_max; };
    // The two biomes meet without a gap or an overlap: grassland starts at y 5 and the ocean biome
    // ends at 4. Their heat and humidity points are equal, so among the values checked here height
    // is what separates them.
    const Row rows[] = {{"default:dirt_with_grass", 1, "default:dirt", 1, 5, 31000},
                        {"default:sand", 1, "default:sand", 2, -31000, 4}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(b[i].name);
        EXPECT_EQ(b[i].node_top, rows[i].top);
        EXPECT_EQ(b[i].depth_top, rows[i].depth_top);
        EXPECT_EQ(b[i].node_filler, rows[i].filler);
        EXPECT_EQ(b[i].depth_filler, rows[i].depth_filler);
        EXPECT_EQ(b[i].y_min, rows[i].y_min);
        EXPECT_EQ(b[i].y_max, rows[i].y_max);
        EXPECT_EQ(b[i].heat_point, 50);
        EXPECT_EQ(b[i].humidity_point, 50);
        EXPECT_EQ(b[i].node_water, "");
    }
}

// The expected values of one decoration. The tests fill it by position, so the order of the fields
// matters. spread is one number for all three axes, and a height_max of 0 stands for a fixed
// height.
struct DecoRow {
    std::vector<std::string> place_on;
    int sidelen;
    double offset, scale, spread;
    int64_t seed;
    int octaves;
    double persist;
    int y_min, y_max, height, height_max;
    std::vector<std::string> spawn_by;
    std::vector<std::string> biomes;
};

// Compares definitions and rows pairwise in registration order. A failed ASSERT leaves only this
// helper, so the calling test carries on after it.
void expect_decorations(const std::vector<tv::DecoDef>& decos, const std::vector<DecoRow>& rows) {
    ASSERT_EQ(decos.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const tv::DecoDef& d = decos[i];
        const DecoRow& r = rows[i];
        // The trace names the decoration by its first node; at(0) throws on an empty list instead
        // of reading past its end.
        SCOPED_TRACE("decoration " + std::to_string(i + 1) + " " + d.decoration.at(0));
        EXPECT_EQ(d.deco_type, "simple");
        EXPECT_EQ(d.decoration.size(), 1u);
        EXPECT_EQ(d.place_on, r.place_on);
        EXPECT_EQ(d.sidelen, r.sidelen);
        ASSERT_TRUE(d.noise_params);
        EXPECT_DOUBLE_EQ(d.noise_params->offset, r.offset);
        EXPECT_DOUBLE_EQ(d.noise_params->scale, r.scale);
        EXPECT_EQ(d.noise_params->spread, (tv::Vec3{r.spread, r.spread, r.spread}));
        EXPECT_EQ(d.noise_params->seed, r.seed);
        EXPECT_EQ(d.noise_params->octaves, r.octaves);
        EXPECT_DOUBLE_EQ(d.noise_params->persist, r.persist);
        EXPECT_EQ(d.y_min, r.y_min);
        EXPECT_EQ(d.y_max, r.y_max);
        EXPECT_EQ(d.height, r.height);
        // a column of exactly `height` nodes either way
        EXPECT_EQ(std::max(d.height_max, d.height), std::max(r.height_max, r.height));
        EXPECT_EQ(d.spawn_by, r.spawn_by);
        // The neighbour count is compared only when neighbours are required; for other decorations
        // its value is left open.
        if (!r.spawn_by.empty()) { EXPECT_EQ(d.num_spawn_by, 1); }
        EXPECT_EQ(d.biomes, r.biomes);
    }
}

TEST(MapgenRegistration, V6Decorations) {
    auto w = world_for("v6");
    const std::vector<std::string> grass = {"default:dirt_with_grass"};
    const std::vector<std::string> desert = {"default:desert_sand"};
    // The rows follow v6_decorations: these two are papyrus and cactus, the only ones here whose
    // height varies.
    std::vector<DecoRow> rows = {
        {grass, 8, -0.3, 0.7, 100, 354, 3, 0.7, 1, 1, 2, 4, {"default:water_source"}, {}},
        {desert, 16, -0.012, 0.024, 100, 230, 3, 0.6, 1, 30, 3, 4, {}, {}},
    };
    // The five grasses are alike down to the noise seed, so one row serves them all.
    for (int i = 0; i < 5; ++i) rows.push_back({grass, 16, 0, 0.007, 100, 329, 3, 0.6, 1, 30, 1, 0, {}, {}});
    // The dry shrub uses the same noise seed as the grasses, but at five times the scale and on
    // two kinds of ground.
    rows.push_back({{"default:desert_sand", "default:dirt_with_snow"}, 16, 0, 0.035, 100, 329, 3, 0.6, 1, 30, 1, 0, {}, {}});
    // The flowers package's six: all alike, one seed.
    for (int i = 0; i < 6; ++i) rows.push_back({grass, 16, 0, 0.006, 100, 436, 3, 0.6, 1, 30, 1, 0, {}, {}});
    expect_decorations(w->server().mapgen().decorations(), rows);
}

TEST(MapgenRegistration, GrasslandDecorations) {
    auto w = world_for("v7");
    const std::vector<std::string> grass = {"default:dirt_with_grass"};
    const std::vector<std::string> grassland = {"default:grassland"};
    // Only the values that differ between rows; the rest is filled in when the full rows are built
    // below.
    struct Noise { double offset, scale; int64_t seed; int y_min; };
    // Six flowers, then five grasses. The second row is the tulip, the only one confined to y 33
    // and up. From grass to grass the offset falls by 0.02 and the scale rises by 0.02, so their
    // sum stays at 0.08.
    const Noise noise[] = {
        {-0.02, 0.03, 436, -31000}, {-0.02, 0.03, 19822, 33}, {-0.02, 0.03, 1220999, -31000},
        {-0.02, 0.03, 36662, -31000}, {-0.02, 0.03, 1133, -31000}, {-0.02, 0.03, 73133, -31000},
        {0.04, 0.04, 66440, -31000}, {0.02, 0.06, 66440, -31000}, {0, 0.08, 66440, -31000},
        {-0.02, 0.10, 66440, -31000}, {-0.04, 0.12, 66440, -31000},
    };
    std::vector<DecoRow> rows;
    for (const Noise& n : noise)
        rows.push_back({grass, 16, n.offset, n.scale, 200, n.seed, 3, 0.6, n.y_min, 31000, 1, 0, {}, grassland});
    expect_decorations(w->server().mapgen().decorations(), rows);
}

TEST(MapgenRegistration, FlowersAloneUnderV6) {
    // The flowers package registers its decorations itself, after whatever came before.
    for (const char* mapgen : {"v6", "v7", "flat"}) {
        // Built without the early package, so only the base game and flowers have registered
        // anything.
        auto w = std::make_unique<TestWorld>(terravox::catalogue(), std::vector<std::string>{"default", "flowers"},
                                             std::vector<std::pair<std::string, std::string>>{{"mg_name", mapgen}});
        ASSERT_TRUE(w->started());
        size_t flowers = 0;
        // Only flowers without a biome are counted, which is how the v6 set looks. Under v7 the
        // flowers are tied to the grassland biome, so the count is 0 there although they are
        // registered.
        for (const auto& d : w->server().mapgen().decorations())
            flowers += d.decoration.at(0).rfind("flowers:", 0) == 0 && d.biomes.empty();
        EXPECT_EQ(flowers, std::string(mapgen) == "v6" ? 6u : 0u) << mapgen;
    }
}

TEST(MapgenRegistration, AnotherPackageRegistersTheBaseContentItself) {
    // Under a generator the base game has no content for, a later package may call the
    // registrations itself.
    std::vector<tv::PackageDef> packages = terravox::catalogue();
    packages.push_back(tv::testing::test_package("later", [](tv::Server& s) {
        // The functions are called under flat, where nothing has been registered yet, so the lists
        // below hold exactly what these four calls add, in this order.
        default_::register_ores(s);
        default_::register_biomes(s);
        default_::register_decorations(s);
        flowers::register_mgv6_decorations(s);
    }, {"default", "flowers"}));
    TestWorld w(std::move(packages), {"default", "flowers", "later"}, {{"mg_name", "flat"}});
    ASSERT_TRUE(w.started());
    EXPECT_EQ(ore_names(w.server()), base_ore_order);
    EXPECT_EQ(biome_names(w.server()), (std::vector<std::string>{"default:grassland", "default:grassland_ocean"}));
    // register_decorations gives the eleven grassland entries, flowers included, and the v6 call
    // appends its six. Each flower therefore appears twice, in 17 entries altogether.
    std::vector<std::string> decos = grassland_decorations;
    for (const std::string& f : flowers::names()) decos.push_back(f);
    EXPECT_EQ(decoration_names(w.server()), decos);
}

}  // namespace
