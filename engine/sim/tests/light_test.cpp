// Light from sources and the sun, by time of day, and kept right as nodes change.
#include <gtest/gtest.h>
#include "engine/sim/tests/floor_world.h"

using namespace tv;
using namespace world_fixture;

namespace {

// Checks node light on a small open-sky world, x and z -16..15 and y 0..15, with expected values
// worked out by hand or taken from a full relight. Tests place nodes through the server, then read
// light either through the day and night helpers or as a snapshot of the whole map. The helpers
// ask for noon (0.5) and midnight (0.0), which separates sunlight from light given off by nodes.
// Later tests compare snapshots, so a change that is undone, a restart or a block arriving above
// must give the same light as relighting from scratch.
struct LightWorld : OpenWorld {
    // An unloaded position gives -1, which can't be mistaken for darkness, a valid 0.
    int day(Pos p) { return s().get_node_light(p, 0.5).value_or(-1); }
    int night(Pos p) { return s().get_node_light(p, 0.0).value_or(-1); }
};

struct Expect { Pos p; int light; };

TEST_F(LightWorld, TorchLightsByManhattanDistanceAtNight) {
    ASSERT_TRUE(s().set_node({0, 5, 0}, Node("wt:torch")));
    // The torch gives 13 and loses one per step along the axes: (-3, 2, -3) is 3 + 3 + 3 = 9 steps
    // away, so 13 - 9 = 4. At 13 steps or more the value stays at 0.
    const Expect cases[] = {
        {{0, 5, 0}, 13}, {{1, 5, 0}, 12}, {{0, 8, 0}, 10}, {{2, 6, 1}, 9}, {{-3, 2, -3}, 4},
        {{12, 5, 0}, 1}, {{13, 5, 0}, 0}, {{0, 5, -15}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(night(c.p), c.light) << pos_to_string(c.p);
    // By day the open sky outshines it.
    EXPECT_EQ(day({0, 5, 0}), 15);
    EXPECT_EQ(day({12, 5, 0}), 15);
}

TEST_F(LightWorld, LightSourceThatStopsLightShinesAroundIt) {
    ASSERT_TRUE(s().set_node({0, 5, 0}, Node("wt:lamp")));
    ASSERT_TRUE(s().set_node({0, 6, 0}, Node("wt:stone")));
    EXPECT_EQ(night({0, 5, 0}), 14);
    EXPECT_EQ(night({1, 5, 0}), 13);
    EXPECT_EQ(night({0, 4, 0}), 13);
    EXPECT_EQ(night({0, 6, 0}), 0);   // stone holds no light
    EXPECT_EQ(night({0, 7, 0}), 10);  // around the stone: four steps
}

TEST_F(LightWorld, UnderARoofSunlightComesInFromTheEdges) {
    struct Roof { std::string node; std::vector<Expect> day; };
    // Under stone, light enters sideways from the sunlit columns at x or z 6 beyond the rim. (0,
    // 9, 0) is six steps from one, so 15 - 6 = 9, and the floor gets the same because those
    // columns are 15 all the way down. Under leaves the floor also has 9 from the sides, more than
    // the 14 - 10 = 4 coming from above.
    const Roof roofs[] = {
        {"wt:stone", {{{0, 11, 0}, 15}, {{0, 10, 0}, 0}, {{0, 9, 0}, 9}, {{0, 0, 0}, 9}, {{5, 9, 0}, 14},
                      {{3, 9, 3}, 12}, {{6, 2, 0}, 15}}},
        {"wt:glass", {{{0, 10, 0}, 15}, {{0, 9, 0}, 15}, {{0, 0, 0}, 15}}},
        // Light passes, sunlight does not go straight through: 14 inside, then dimming.
        {"wt:leaves", {{{0, 10, 0}, 14}, {{0, 9, 0}, 13}, {{0, 8, 0}, 12}, {{0, 5, 0}, 9}, {{0, 0, 0}, 9}}},
    };
    for (const auto& roof : roofs) {
        fill(s(), {-5, 10, -5}, {5, 10, 5}, roof.node);
        for (const auto& c : roof.day) EXPECT_EQ(day(c.p), c.light) << roof.node << " " << pos_to_string(c.p);
        EXPECT_EQ(night({0, 9, 0}), 0) << roof.node;
        // Clearing the roof gives the next material an open sky again, and checks that the shadow
        // goes with it.
        fill(s(), {-5, 10, -5}, {5, 10, 5}, "air");
        EXPECT_EQ(day({0, 9, 0}), 15) << roof.node;
    }
}

TEST_F(LightWorld, SunlightFollowsTheTimeOfDay) {
    ASSERT_TRUE(s().set_node({-14, 12, -14}, Node("wt:torch")));
    struct Case { double tod; int open_sky; int near_torch; };
    // (0, 12, 0): day 15, night 0. (-13, 12, -14): day 15, night 12.
    const Case cases[] = {
        {0.0, 0, 12}, {0.1875, 0, 12}, {0.2, 3, 13}, {0.21875, 8, 14}, {0.25, 15, 15}, {0.5, 15, 15},
        {0.75, 15, 15}, {0.78125, 8, 14}, {0.8, 3, 13}, {0.9, 0, 12}, {1.0, 0, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s().get_node_light({0, 12, 0}, c.tod), c.open_sky) << c.tod;
        EXPECT_EQ(s().get_node_light({-13, 12, -14}, c.tod), c.near_torch) << c.tod;
    }
    // With no time argument, the lookup follows the world's own clock.
    s().set_timeofday(0.5);
    EXPECT_EQ(s().get_node_light({0, 12, 0}), 15);
    s().set_timeofday(0.0);
    EXPECT_EQ(s().get_node_light({0, 12, 0}), 0);
}

TEST_F(LightWorld, ConsoleGetShowsTheLightByte) {
    ASSERT_TRUE(s().set_node({0, 11, 0}, Node("wt:torch")));
    ASSERT_TRUE(s().set_node({4, 11, 0}, Node("wt:stone")));
    struct Case { std::string line, reply; };
    const Case cases[] = {
        {"get 0 12 0", "node 0 12 0 air 207 0"},        // day 15, night 12: 15 + 12 * 16
        {"get 0 11 0", "node 0 11 0 wt:torch 223 0"},   // day 15, night 13
        {"get 4 11 0", "node 4 11 0 wt:stone 0 0"},
        {"get 15 15 15", "node 15 15 15 air 15 0"},
    };
    for (const auto& c : cases) {
        auto out = w.run(c.line);
        ASSERT_EQ(out.size(), 1u) << c.line;
        EXPECT_EQ(out[0], c.reply);
    }
}

TEST_F(LightWorld, NoLightWhereNothingIsLoaded) {
    EXPECT_FALSE(s().get_node_light({0, 16, 0}).has_value());
    EXPECT_FALSE(s().get_node_light({100, 0, 0}, 0.5).has_value());
    EXPECT_TRUE(s().get_node_light({0, 15, 0}).has_value());
}

TEST_F(LightWorld, PlacedThenRemovedRestoresEveryValue) {
    // The roof and torch give the changes below both shadow and night light to disturb.
    fill(s(), {-5, 10, -5}, {5, 10, 5}, "wt:stone");
    ASSERT_TRUE(s().set_node({2, 3, 2}, Node("wt:torch")));
    struct Change { Pos p; std::string node; };
    const Change changes[] = {
        {{0, 5, 0}, "wt:torch"}, {{0, 5, 0}, "wt:lamp"}, {{8, 5, 0}, "wt:torch"}, {{8, 12, 8}, "wt:stone"},
        {{6, 9, 0}, "wt:stone"}, {{0, 10, 0}, "wt:glass"}, {{0, 10, 0}, "air"}, {{2, 3, 3}, "wt:stone"},
        {{-16, 15, -16}, "wt:leaves"}, {{15, 0, 15}, "wt:lamp"}, {{2, 3, 2}, "air"},
    };
    for (const auto& c : changes) {
        Node before = s().get_node(c.p);
        auto snapshot = light_snapshot(s());
        ASSERT_TRUE(s().set_node(c.p, Node(c.node)));
        // Each change must alter some light, or restoring it would prove nothing.
        EXPECT_NE(light_snapshot(s()), snapshot) << c.node << " at " << pos_to_string(c.p);
        ASSERT_TRUE(s().set_node(c.p, Node(before.name)));
        EXPECT_EQ(light_snapshot(s()), snapshot) << c.node << " at " << pos_to_string(c.p);
    }
}

TEST_F(LightWorld, SwapWithTheSameKindKeepsTheLight) {
    ASSERT_TRUE(s().set_node({0, 5, 0}, Node("wt:torch")));
    auto snapshot = light_snapshot(s());
    ASSERT_TRUE(s().swap_node({0, 5, 0}, Node("wt:torch", 3)));
    ASSERT_TRUE(s().swap_node({4, 5, 0}, Node("air")));
    EXPECT_EQ(light_snapshot(s()), snapshot);
}

// The incremental updates must end where lighting everything afresh ends.
TEST_F(LightWorld, ManyChangesAgreeWithLightingAfresh) {
    // Air and stone are listed twice, so each is drawn a quarter of the time and the other nodes
    // an eighth.
    const char* nodes[] = {"air", "air", "wt:stone", "wt:stone", "wt:glass", "wt:leaves", "wt:torch", "wt:lamp"};
    Rng rng(12345);
    for (int i = 0; i < 400; ++i) {
        // The range straddles x 0 and z 0, so updates have to cross block borders.
        Pos p{int(rng.range(-8, 8)), int(rng.range(0, 15)), int(rng.range(-8, 8))};
        ASSERT_TRUE(s().set_node(p, Node(nodes[rng.range(0, 7)])));
    }
    // Taken before the relight, which overwrites the incremental result in place.
    auto incremental = light_snapshot(s());
    relight_blocks(s(), s().map().loaded_blocks());
    EXPECT_EQ(incremental, light_snapshot(s()));
}

TEST_F(LightWorld, LightComesBackTheSameAfterARestart) {
    fill(s(), {-5, 10, -5}, {5, 10, 5}, "wt:stone");
    ASSERT_TRUE(s().set_node({0, 5, 0}, Node("wt:torch")));
    ASSERT_TRUE(s().set_node({-9, 14, 7}, Node("wt:lamp")));
    auto before = light_snapshot(s());
    ASSERT_TRUE(w.restart()) << w.server().error();
    // Loaded in an order of their own, block by block.
    for (Pos p : {Pos{0, 0, 0}, Pos{-16, 0, -16}, Pos{0, 0, -16}, Pos{-16, 0, 0}}) ASSERT_TRUE(s().load_block(p));
    EXPECT_EQ(light_snapshot(s()), before);
}

TEST_F(LightWorld, BlockLoadedAboveShadesTheBlocksBelow) {
    EXPECT_EQ(day({0, 5, 0}), 15);
    std::vector<Pos> roof;
    for (int x = -1; x <= 0; ++x)
        for (int z = -1; z <= 0; ++z) {
            auto b = std::make_unique<MapBlock>(Pos{x, 1, z});
            content_t stone = s().registry().id_of("wt:stone");
            for (auto& n : b->nodes()) n.content = stone;
            s().map().insert_block(std::move(b));
            // The block is looked up again because the pointer was moved into the map. Lighting it
            // after insertion is what takes the sun away from the block below.
            light_block_loaded(s(), *s().map().get_block({x, 1, z}));
        }
    // Covered everywhere, and nothing loaded beside: dark.
    EXPECT_EQ(day({0, 5, 0}), 0);
    EXPECT_EQ(day({-16, 15, 15}), 0);
    auto incremental = light_snapshot(s());
    relight_blocks(s(), s().map().loaded_blocks());
    EXPECT_EQ(incremental, light_snapshot(s()));
    // A hole in the roof lets a column of sun down.
    for (int y = 16; y < 32; ++y) ASSERT_TRUE(s().set_node({0, y, 0}, Node("air")));
    // The sun gets through once the last roof node, y 31, is opened. From that column light
    // spreads sideways: (4, 3, 1) is five steps away, so 15 - 5 = 10.
    EXPECT_EQ(day({0, 0, 0}), 15);
    EXPECT_EQ(day({1, 0, 0}), 14);
    EXPECT_EQ(day({4, 3, 1}), 10);
}

}  // namespace
