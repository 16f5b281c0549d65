// The living-world rules: flowers and crystal spikes, papyrus and bamboo, sea life, mossy
// cobble, freezing, melting and the wetting of dried dirt, and the nodes they make.
#include "engine/testing/test_world.h"
#include "mods/wildrove/tests/world.h"
#include "mods/wildrove/world_rules.h"

namespace {

using namespace wildrove_test;
using tv::Pos;

// Plants of the package that may not be there yet, standing in only where missing.
tv::PackageDef plant_stand_ins() {
    // Depends on the biome package, so it is loaded after it. Only then does the lookup tell which
    // plants are really missing, and a plant that the package registers itself is not replaced.
    return tv::testing::test_package(
        "plant_stand_ins",
        [](tv::Server& s) {
            for (const char* name : {"wildrove:crystalgrass", "wildrove:crystal_spike", "wildrove:bamboo"}) {
                if (s.registry().node(name)) continue;
                tv::NodeDef d;
                // The leading colon lets a package register a name that carries another package's
                // prefix.
                d.name = std::string(":") + name;
                d.drawtype = "plantlike";
                d.paramtype = "light";
                d.walkable = false;
                // The grass needs the flora group because the flower rule counts flora around a
                // plant. The other two get no groups.
                if (std::string(name) == "wildrove:crystalgrass") d.groups = {{"flora", 1}, {"snappy", 3}};
                s.registry().register_node(std::move(d));
            }
        },
        {"wildrove"});
}

std::unique_ptr<tv::testing::TestWorld> living_world() {
    auto enabled = kEnabled;
    enabled.push_back("plant_stand_ins");
    auto w = world(wildrove::package(), enabled, {}, {plant_stand_ins()});
    w->run("time 0.5");
    return w;
}

// Counts the nodes of one name in a box that includes both corners.
int count(tv::testing::TestWorld& w, Pos lo, Pos hi, const std::string& name) {
    return int(w.server().find_nodes_in_area(lo, hi, {name}).size());
}

// The rose has one free patch of soil, at (2,0,0), so success can be read from the single node
// above it. The rose counts as flora too: two tulips make three in the box and still allow
// spreading, three tulips make four and stop it.
TEST(FlowerSpread, SunlitUncrowdedFlowersSpreadThemselves) {
    struct Case {
        const char* what;
        double time;
        int extra_flowers;  // flora in the box beside the spreading rose
        bool spreads;
    };
    const Case cases[] = {
        {"by day", 0.5, 0, true},
        {"at night the light is too low", 0.0, 0, false},
        {"three flora in the box may spread", 0.5, 2, true},
        {"four flora in the box never spread", 0.5, 3, false},
    };
    for (const Case& c : cases) {
        auto w = living_world();
        w->run("time " + std::to_string(c.time));
        std::string lines = set_line({0, 0, 0}, "default:dirt") + set_line({0, 1, 0}, "flowers:rose") +
                            set_line({2, 0, 0}, "default:dirt");
        // The tulips go to x -3 and z -1, 0 and 1, away from the free soil, so they crowd the rose
        // without taking the spot it should spread to.
        for (int i = 0; i < c.extra_flowers; ++i) lines += set_line({-3, 1, i - 1}, "flowers:tulip");
        w->run(lines);
        // Repeated calls give a spreading rose ample chance to reach its one spot, and make a
        // refusal in the other cases mean more than one unlucky try.
        for (int i = 0; i < 60; ++i) wildrove::spread_flower(w->server(), {0, 1, 0});
        EXPECT_EQ(name_at(*w, {2, 1, 0}) == "flowers:rose", c.spreads) << c.what;
    }
}

// Seven crystal grasses in a row are too many to spread, and on crystal dirt this crowding turns
// one of them into a spike. One spike and six grasses make the original seven, so a plant was
// replaced and none was added, and 200 calls still yield just one spike.
TEST(FlowerSpread, CrowdedCrystalGrassGrowsOneSpike) {
    auto w = living_world();
    std::string lines;
    for (int i = 0; i < 7; ++i)
        lines += set_line({i - 3, 0, 1}, "wildrove:crystal_dirt") + set_line({i - 3, 1, 1}, "wildrove:crystalgrass");
    w->run(lines);
    const Pos lo{-4, 0, -3}, hi{4, 2, 5};
    for (int i = 0; i < 200; ++i) wildrove::spread_flower(w->server(), {0, 1, 1});
    EXPECT_EQ(count(*w, lo, hi, "wildrove:crystal_spike"), 1);
    EXPECT_EQ(count(*w, lo, hi, "wildrove:crystalgrass"), 6);

    // Crystal grass on other ground does not turn.
    auto v = living_world();
    lines.clear();
    for (int i = 0; i < 7; ++i)
        lines += set_line({i - 3, 0, 1}, "default:dirt") + set_line({i - 3, 1, 1}, "wildrove:crystalgrass");
    v->run(lines);
    for (int i = 0; i < 200; ++i) wildrove::spread_flower(v->server(), {0, 1, 1});
    EXPECT_EQ(count(*v, lo, hi, "wildrove:crystal_spike"), 0);
}

// Papyrus stops at four nodes and bamboo at five, and a column already that high stays as it is.
// Water three nodes from the soil is near enough and at four it is not. On sand papyrus does not
// grow, even with water right beside it.
TEST(ReedGrowth, ColumnsGrowOnSoilNearWaterToTheirHeight) {
    struct Case {
        const char* kind;
        const char* ground;
        int height;      // column to start with
        int water_dist;  // from the soil node along x
        int result;
    };
    const Case cases[] = {
        {"default:papyrus", "default:dirt", 1, 3, 4},
        {"default:papyrus", "wildrove:green_dirt", 4, 1, 4},
        {"wildrove:bamboo", "default:dirt", 1, 2, 5},
        {"wildrove:bamboo", "default:dirt", 5, 2, 5},
        {"default:papyrus", "default:sand", 1, 1, 1},
        {"default:papyrus", "default:dirt", 1, 4, 1},
    };
    for (const Case& c : cases) {
        auto w = living_world();
        std::string lines = set_line({0, 0, 0}, c.ground) + set_line({c.water_dist, 0, 0}, "default:water_source");
        for (int y = 1; y <= c.height; ++y) lines += set_line({0, y, 0}, c.kind);
        w->run(lines);
        // Growing from one node to five takes four additions, so ten calls would carry a column
        // past its limit if it were not kept.
        for (int i = 0; i < 10; ++i) wildrove::grow_reed(w->server(), {0, 1, 0});
        EXPECT_EQ(count(*w, {0, 1, 0}, {0, 10, 0}, c.kind), c.result) << c.kind << " on " << c.ground;
    }
}

// The draw is passed in, which makes the outcome fixed: 1 grows seaweed, and the coral cases get
// the coral with the number drawn. Over sand at -6 the water reaches from -5 to 0, and seaweed
// fills -5 to -1, five nodes. Over sand at -30 it fills -29 to -17, thirteen nodes, so -16 is
// still water.
TEST(SeaLife, SeaweedStaysBelowZeroAndThirteenHighCoralsAnywhereInWater) {
    struct Case {
        const char* what;
        int sand_y, water_top, draw;
        Pos check;
        const char* expect;
        int seaweed;
    };
    const Case cases[] = {
        {"short column stops below y 0", -6, 0, 1, {0, 0, 0}, "default:water_source", 5},
        {"long column stops at 13", -30, -1, 1, {0, -16, 0}, "default:water_source", 13},
        {"coral at y 0", -1, 0, 3, {0, 0, 0}, "wildrove:coral3", 0},
        {"coral of the draw", -10, 0, 5, {0, -9, 0}, "wildrove:coral5", 0},
        {"no coral into air", -1, -1, 2, {0, 0, 0}, "air", 0},
    };
    for (const Case& c : cases) {
        auto w = living_world();
        std::string lines = set_line({0, c.sand_y, 0}, "wildrove:sandy");
        // When the water top equals the sand height this loop places nothing, which leaves air
        // above the sand for the last case.
        for (int y = c.sand_y + 1; y <= c.water_top; ++y) lines += set_line({0, y, 0}, "default:water_source");
        w->run(lines);
        // Twenty calls are more than the thirteen a full column needs, so growth beyond either
        // limit would show.
        for (int i = 0; i < 20; ++i) wildrove::grow_sea_life(w->server(), {0, c.sand_y, 0}, c.draw);
        EXPECT_EQ(name_at(*w, c.check), c.expect) << c.what;
        EXPECT_EQ(count(*w, {0, -40, 0}, {0, 5, 0}, "wildrove:seaweed"), c.seaweed) << c.what;
    }
}

TEST(Freezing, ColdNodesFreezeTheFirstWaterSourceAroundThem) {
    for (const char* cold : {"wildrove:crystal_spike", "wildrove:crystal_dirt", "default:snow", "default:snowblock",
                             "wildrove:snowbrick"}) {
        auto w = living_world();
        // Both sources touch the cold node's surroundings, but the one at y 0 comes before the one
        // at y 1 in the search. A call freezes that first one and stops, so the second must still
        // be water.
        w->run(set_line({0, 0, 0}, cold) + set_line({1, 0, 0}, "default:water_source") +
               set_line({-1, 1, 0}, "default:water_source"));
        wildrove::freeze_water(w->server(), {0, 0, 0});
        EXPECT_EQ(name_at(*w, {1, 0, 0}), "default:ice") << cold;
        EXPECT_EQ(name_at(*w, {-1, 1, 0}), "default:water_source") << cold << ": one a run";
    }
    auto w = living_world();
    w->run(set_line({0, 0, 0}, "default:snowblock") + set_line({1, 0, 0}, "default:water_source"));
    // Here the function is not called, so the ice can only come from the registered rule.
    w->run("step 300");
    EXPECT_EQ(name_at(*w, {1, 0, 0}), "default:ice") << "the rule runs by itself";
}

// Full blocks of ice and snow become a water source, but a thin layer of snow leaves flowing
// water, and snowy ground gets its grass back. There is no heat in this world: the function melts
// what it is given, and finding heat is left to the rule that calls it.
TEST(Melting, HeatTurnsIceAndSnowToWater) {
    struct Case { const char* node; const char* result; };
    const Case cases[] = {
        {"default:ice", "default:water_source"},       {"wildrove:icebrick", "default:water_source"},
        {"default:snowblock", "default:water_source"}, {"wildrove:snowbrick", "default:water_source"},
        {"default:snow", "default:water_flowing"},     {"default:dirt_with_snow", "default:dirt_with_grass"},
        {"default:stone", "default:stone"},
    };
    auto w = living_world();
    for (const Case& c : cases) {
        w->run(set_line({0, 0, 0}, c.node));
        wildrove::melt(w->server(), {0, 0, 0});
        EXPECT_EQ(name_at(*w, {0, 0, 0}), c.result) << c.node;
    }
}

TEST(Melting, OnlyHeatNextToItMeltsIt) {
    struct Case { const char* heat; bool melts; };
    const Case cases[] = {
        {"swap -1 0 0 default:lava_source", true},
        {"set -1 0 0 default:torch 1", true},
        {"swap -1 0 0 default:furnace_active 3", true},
        {"swap -1 0 0 default:furnace 3", false},  // an unlit furnace is no heat
        {"set -1 0 0 default:stone", false},
    };
    // A new world for each case keeps water and lava from one case out of the next.
    for (const Case& c : cases) {
        auto w = living_world();
        // Stone all round keeps liquids from running off.
        std::string lines;
        for (int x = -2; x <= 2; ++x)
            for (int z = -1; z <= 1; ++z) lines += set_line({x, -1, z}, "default:stone");
        lines += set_line({0, 0, 0}, "wildrove:icebrick") + c.heat;
        w->run(lines);
        // Lets the rule find the heat by itself, as the melting function is not called directly in
        // this test.
        w->run("step 20");
        EXPECT_EQ(name_at(*w, {0, 0, 0}), c.melts ? "default:water_source" : "wildrove:icebrick") << c.heat;
    }
}

// Cobble and dried dirt each have their own water source at x 1, on a stone floor that reaches
// three nodes out from the origin and keeps the water from falling away.
TEST(WaterRules, MossyCobbleAndWetDriedDirtBesideStillWater) {
    auto w = living_world();
    std::string lines;
    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z) lines += set_line({x, -1, z}, "default:stone");
    lines += set_line({0, 0, 0}, "default:cobble") + set_line({1, 0, 0}, "default:water_source");
    lines += set_line({0, 0, 2}, "wildrove:dry_dirt") + set_line({1, 0, 2}, "default:water_source");
    w->run(lines);
    w->run("step 3000");
    EXPECT_EQ(name_at(*w, {0, 0, 0}), "default:mossycobble");
    EXPECT_EQ(name_at(*w, {0, 0, 2}), "default:dirt");

    // The same two nodes without water stay what they are, so it is the water and not the passing
    // of time that changes them.
    auto v = living_world();
    v->run(set_line({0, 0, 0}, "default:cobble") + set_line({5, 0, 0}, "wildrove:dry_dirt"));
    v->run("step 600");
    EXPECT_EQ(name_at(*v, {0, 0, 0}), "default:cobble") << "no water, no moss";
    EXPECT_EQ(name_at(*v, {5, 0, 0}), "wildrove:dry_dirt");
}

TEST(Bricks, SnowBrickOnGrassSnowsItAndBricksAreCrafted) {
    auto w = living_world();
    w->run(set_line({0, 0, 0}, "default:dirt_with_grass") + set_line({0, 1, 0}, "wildrove:snowbrick") +
           set_line({3, 0, 0}, "default:dirt") + set_line({3, 1, 0}, "wildrove:snowbrick"));
    // No time has passed, so the grass is snowed over as the brick is put on it and not by a timed
    // rule. The plain dirt under the other brick is unchanged, as it has no grass to cover.
    EXPECT_EQ(name_at(*w, {0, 0, 0}), "default:dirt_with_snow");
    EXPECT_EQ(name_at(*w, {3, 0, 0}), "default:dirt");

    auto& reg = w->server().registry();
    struct Craft { std::vector<std::string> grid; const char* out; };
    const Craft crafts[] = {
        {{"default:ice", "default:ice", "default:ice", "default:ice"}, "wildrove:icebrick 4"},
        {{"default:snowblock", "default:snowblock", "default:snowblock", "default:snowblock"}, "wildrove:snowbrick 4"},
    };
    for (const Craft& c : crafts) {
        std::vector<tv::ItemStack> grid;
        for (const auto& n : c.grid) grid.push_back(tv::ItemStack(n));
        // The grid is two wide here, so the four cells form a square, and four blocks give four
        // bricks.
        EXPECT_EQ(reg.get_craft_result(grid, 2).item.to_string(), c.out);
    }
    const tv::NodeDef* weed = reg.node("wildrove:seaweed");
    // Guards the two checks below, which read through this pointer.
    ASSERT_TRUE(weed);
    EXPECT_TRUE(weed->climbable);
    EXPECT_FALSE(weed->walkable);
    EXPECT_EQ(reg.node("wildrove:coral4")->light_source, 3);
    EXPECT_EQ(w->server().get_node_drops(tv::Node("wildrove:sandy"), "")[0].name, "default:sand");
}

}  // namespace
