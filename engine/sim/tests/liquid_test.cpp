// Liquids spread from sources within their range, fall first, recede, and renew.
#include <gtest/gtest.h>
#include <cstdlib>
#include "engine/sim/liquid_area.h"
#include "engine/sim/tests/floor_world.h"

using namespace tv;
using namespace world_fixture;

namespace {

struct LiquidWorld : FloorWorld {
    void SetUp() override {
        FloorWorld::SetUp();
        if (HasFatalFailure()) return;
        s().run_for(1.0);  // nothing queued from the floor remains
    }
    Node at(Pos p) { return s().get_node(p); }
    // Name and state byte (the light byte is not the liquid's business).
    std::string state(Pos p) { Node n = s().get_node(p); return n.name + " " + std::to_string(n.param2); }
    static std::string state(const std::string& name, int param2) { return name + " " + std::to_string(param2); }
};

TEST_F(LiquidWorld, SourceSpreadsOverAFloorWithinItsRange) {
    struct Liquid { std::string source, flowing; int range; };
    const Liquid liquids[] = {{"wt:water_source", "wt:water_flowing", 8}, {"wt:river_source", "wt:river_flowing", 2}};
    for (const auto& l : liquids) {
        ASSERT_TRUE(s().set_node({0, 1, 0}, Node(l.source)));
        s().run_for(12);
        // Level 8 - d at distance d along the floor; nothing past the range.
        const Pos where[] = {{1, 1, 0}, {-2, 1, 0}, {0, 1, 3}, {2, 1, -2}, {4, 1, 4}, {-8, 1, 0}, {0, 1, 9}, {5, 1, 5}};
        for (const Pos& p : where) {
            int d = std::abs(p.x) + std::abs(p.z);
            if (d <= l.range) EXPECT_EQ(state(p), state(l.flowing, 8 - d)) << l.source << " " << pos_to_string(p);
            else EXPECT_EQ(at(p).name, "air") << l.source << " " << pos_to_string(p);
        }
        EXPECT_EQ(at({0, 2, 0}).name, "air");
        EXPECT_EQ(at({0, 1, 0}).name, l.source);
        // Taking the source away: everything it fed recedes.
        ASSERT_TRUE(s().remove_node({0, 1, 0}));
        s().run_for(20);
        EXPECT_TRUE(s().find_nodes_in_area({-16, 1, -16}, {15, 15, 15}, {l.flowing}).empty()) << l.source;
    }
}

TEST_F(LiquidWorld, WaterFallsFirstThenSpreadsOnTheFloor) {
    ASSERT_TRUE(s().set_node({0, 6, 0}, Node("wt:water_source")));
    s().run_for(3);
    // One node an update: after three updates the fall has gone three nodes down.
    EXPECT_EQ(state({0, 3, 0}), state("wt:water_flowing", 7 | LIQUID_FALLING));
    EXPECT_EQ(at({0, 2, 0}).name, "air");
    s().run_for(15);
    for (int y = 1; y <= 5; ++y) EXPECT_EQ(state({0, y, 0}), state("wt:water_flowing", 7 | LIQUID_FALLING)) << y;
    // Standing on the floor, the fall spreads sideways: 6 beside it.
    EXPECT_EQ(at({-3, 1, 0}).name, "wt:water_flowing");
    EXPECT_EQ(at({0, 1, 9}).name, "air");
    EXPECT_EQ(at({0, 7, 0}).name, "air");
}

TEST_F(LiquidWorld, FallingWaterDoesNotSpreadSidewaysInTheAir) {
    ASSERT_TRUE(s().set_node({0, 9, 0}, Node("wt:water_source")));
    s().run_for(6);
    // The source feeds its four neighbours; they and it fall, and nothing spreads wider
    // until the water stands on the floor.
    EXPECT_EQ(state({0, 7, 0}), state("wt:water_flowing", 7 | LIQUID_FALLING));
    EXPECT_EQ(state({1, 9, 0}), state("wt:water_flowing", 7));
    EXPECT_EQ(state({1, 7, 0}), state("wt:water_flowing", 7 | LIQUID_FALLING));
    for (Pos p : {Pos{2, 9, 0}, Pos{2, 8, 0}, Pos{2, 7, 0}, Pos{1, 8, 1}}) EXPECT_EQ(at(p).name, "air") << pos_to_string(p);
}

TEST_F(LiquidWorld, TwoSourcesBesideMakeANewSourceOnlyWhenRenewable) {
    struct Case { std::string source, flowing; bool renewable; };
    const Case cases[] = {
        {"wt:water_source", "wt:water_flowing", true},
        {"wt:river_source", "wt:river_flowing", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(s().set_node({0, 1, 0}, Node(c.source)));
        ASSERT_TRUE(s().set_node({2, 1, 0}, Node(c.source)));
        s().run_for(3);
        EXPECT_EQ(at({1, 1, 0}).name, c.renewable ? c.source : c.flowing) << c.source;
        for (Pos p : {Pos{0, 1, 0}, Pos{1, 1, 0}, Pos{2, 1, 0}}) s().remove_node(p);
        s().run_for(20);
        EXPECT_TRUE(s().find_nodes_in_area({-16, 1, -16}, {15, 15, 15}, {c.flowing, c.source}).empty()) << c.source;
    }
}

TEST_F(LiquidWorld, NoNewSourceOverAir) {
    fill(s(), {0, 5, -1}, {2, 5, 1}, "wt:stone");
    ASSERT_TRUE(s().set_node({1, 5, 0}, Node("air")));
    ASSERT_TRUE(s().set_node({0, 6, 0}, Node("wt:water_source")));
    ASSERT_TRUE(s().set_node({2, 6, 0}, Node("wt:water_source")));
    s().run_for(3);
    // (1, 6, 0) has two sources beside it but only air under it.
    EXPECT_EQ(state({1, 6, 0}), state("wt:water_flowing", 7));
    EXPECT_EQ(state({1, 5, 0}), state("wt:water_flowing", 7 | LIQUID_FALLING));
}

TEST_F(LiquidWorld, ThickLiquidOfRangeZeroNeverFlows) {
    ASSERT_TRUE(s().set_node({0, 1, 0}, Node("wt:quicksand")));
    ASSERT_TRUE(s().set_node({0, 3, 0}, Node("wt:quicksand")));
    s().run_for(5);
    EXPECT_EQ(at({1, 1, 0}).name, "air");
    EXPECT_EQ(at({0, 2, 0}).name, "air");
    EXPECT_EQ(at({0, 3, 0}).name, "wt:quicksand");
}

TEST_F(LiquidWorld, WaterStopsAtWallsAndAtTheEdgeOfTheLoadedMap) {
    fill(s(), {2, 1, -16}, {2, 3, 15}, "wt:stone");
    ASSERT_TRUE(s().set_node({14, 1, 0}, Node("wt:water_source")));
    ASSERT_TRUE(s().set_node({0, 1, 0}, Node("wt:water_source")));
    s().run_for(12);
    EXPECT_EQ(at({3, 1, 0}).name, "air");  // behind the wall, out of the left source's reach
    EXPECT_EQ(state({1, 1, 0}), state("wt:water_flowing", 7));
    EXPECT_EQ(state({15, 1, 0}), state("wt:water_flowing", 7));
    EXPECT_FALSE(s().is_loaded({16, 1, 0}));
    EXPECT_EQ(state({8, 1, 0}), state("wt:water_flowing", 2));
}

TEST_F(LiquidWorld, FlowingWaterSetWithoutAFeederDriesUp) {
    // As melting snow leaves it: a flowing node alone goes, one beside a source settles.
    ASSERT_TRUE(s().set_node({5, 1, 5}, Node("wt:water_flowing", 0)));
    ASSERT_TRUE(s().set_node({-5, 1, -5}, Node("wt:water_source")));
    ASSERT_TRUE(s().set_node({-4, 1, -5}, Node("wt:water_flowing", 2)));
    s().run_for(1);
    EXPECT_EQ(at({5, 1, 5}).name, "air");
    EXPECT_EQ(state({-4, 1, -5}), state("wt:water_flowing", 7));
}

TEST_F(LiquidWorld, FlowGoesOnAfterARestart) {
    ASSERT_TRUE(s().set_node({0, 1, 0}, Node("wt:water_source")));
    s().run_for(3);
    EXPECT_EQ(state({3, 1, 0}), state("wt:water_flowing", 5));
    EXPECT_EQ(at({4, 1, 0}).name, "air");
    ASSERT_TRUE(w.restart()) << w.server().error();
    s().load_area({-16, 0, -16}, {15, 15, 15});
    s().run_for(12);
    EXPECT_EQ(state({4, 1, 0}), state("wt:water_flowing", 4));
    EXPECT_EQ(state({0, 1, -8}), state("wt:water_flowing", 0));
}

TEST_F(LiquidWorld, PouredWaterLightsLikeALiquid) {
    // Light passes water but sunlight does not go straight down through it.
    ASSERT_TRUE(s().set_node({0, 1, 0}, Node("wt:water_source")));
    fill(s(), {-1, 2, -1}, {1, 15, 1}, "wt:water_source");
    EXPECT_EQ(s().get_node_light({0, 2, 0}, 0.5), 13);  // from the sunlit sides through one water node
}

}  // namespace
