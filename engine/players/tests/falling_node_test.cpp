// Falling nodes fall and land; attached nodes that lose their support drop as items.
#include <gtest/gtest.h>
#include "engine/players/entity_area.h"
#include "engine/sim/tests/floor_world.h"

using namespace tv;
using namespace world_fixture;

namespace {

struct FallingWorld : FloorWorld {
    std::string name_at(Pos p) { return s().get_node(p).name; }
    // Item stacks lying in the world, as item strings.
    std::vector<std::string> items() {
        std::vector<std::string> out;
        for (Object* o : s().objects_inside_radius({0, 0, 0}, 100))
            if (Entity* e = o->as_entity(); e && e->name() == "__builtin:item")
                out.push_back(e->logic_as<ItemEntity>()->item.to_string());
        return out;
    }
};

TEST_F(FallingWorld, SandInTheAirFallsAndLandsAsANode) {
    ASSERT_TRUE(s().set_node({2, 8, 2}, Node("wt:sand")));
    s().step(0.1);
    EXPECT_EQ(name_at({2, 8, 2}), "air");
    auto objs = s().objects_inside_radius({2, 8, 2}, 1);
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(objs[0]->as_entity()->name(), "__builtin:falling_node");
    s().run_for(3);
    EXPECT_EQ(name_at({2, 1, 2}), "wt:sand");
    EXPECT_TRUE(s().objects_inside_radius({0, 0, 0}, 100).empty());
}

TEST_F(FallingWorld, AColumnFallsWhenItsSupportGoes) {
    fill(s(), {0, 1, 0}, {0, 3, 0}, "wt:stone");
    fill(s(), {0, 4, 0}, {0, 7, 0}, "wt:sand");
    s().run_for(1);
    EXPECT_EQ(name_at({0, 7, 0}), "wt:sand");
    fill(s(), {0, 1, 0}, {0, 3, 0}, "air");
    s().run_for(6);
    for (int y = 1; y <= 4; ++y) EXPECT_EQ(name_at({0, y, 0}), "wt:sand") << y;
    for (int y = 5; y <= 8; ++y) EXPECT_EQ(name_at({0, y, 0}), "air") << y;
    EXPECT_TRUE(items().empty());
}

TEST_F(FallingWorld, LandingOnABuildableNodeReplacesItAndOnOtherNodesDrops) {
    struct Case { std::string below; std::string landed; std::vector<std::string> dropped; };
    const Case cases[] = {
        {"wt:flower", "wt:sand", {}},             // buildable_to: replaced
        {"wt:torch", "wt:torch", {"wt:sand"}},    // not buildable_to: the sand breaks
        {"wt:water_source", "wt:sand", {}},       // sinks through water and takes its place
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(s().set_node({3, 1, 3}, Node(c.below, 1)));
        ASSERT_TRUE(s().set_node({3, 6, 3}, Node("wt:sand")));
        s().run_for(3);
        EXPECT_EQ(name_at({3, 1, 3}), c.landed) << c.below;
        EXPECT_EQ(items(), c.dropped) << c.below;
        for (Object* o : s().objects_inside_radius({0, 0, 0}, 100)) s().remove_object(o->id());
        s().remove_node({3, 1, 3});
        s().step(0.1);
    }
}

TEST_F(FallingWorld, CheckForFallingRunsAtOnce) {
    // Written raw: no change hook, so only the explicit check finds it.
    s().map().set({5, 5, 5}, MapNode{s().registry().id_of("wt:sand"), 0, 0});
    s().check_for_falling({5, 4, 5});
    EXPECT_EQ(name_at({5, 5, 5}), "air");
    EXPECT_EQ(s().objects_inside_radius({5, 5, 5}, 0.1).size(), 1u);
    EXPECT_FALSE(s().spawn_falling_node({6, 6, 6}));  // air does not fall
    EXPECT_FALSE(s().spawn_falling_node({6, 60, 6}));
}

TEST_F(FallingWorld, SandOnUnloadedSpaceWaits) {
    // Below y 0 nothing is loaded.
    ASSERT_TRUE(s().set_node({1, 0, 1}, Node("wt:sand")));
    s().run_for(1);
    EXPECT_EQ(name_at({1, 0, 1}), "wt:sand");
}

TEST_F(FallingWorld, AttachedNodesDropWhenTheirSupportGoes) {
    struct Case { int param2; Pos support; Pos other; };
    // wallmounted: 1 on the floor (hangs below), 2 on the x+ wall, 5 on the z- wall, 0 ceiling.
    const Case cases[] = {
        {1, {0, -1, 0}, {1, 0, 0}},
        {2, {1, 0, 0}, {0, -1, 0}},
        {5, {0, 0, -1}, {0, -1, 0}},
        {0, {0, 1, 0}, {0, -1, 0}},
    };
    const Pos at{4, 5, 4};
    for (const auto& c : cases) {
        fill(s(), {3, 4, 3}, {5, 6, 5}, "wt:stone");
        ASSERT_TRUE(s().set_node(at, Node("wt:torch", uint8_t(c.param2))));
        s().step(0.1);
        // Taking away a node it does not hang on changes nothing.
        ASSERT_TRUE(s().remove_node(at + c.other));
        s().step(0.1);
        EXPECT_EQ(name_at(at), "wt:torch") << c.param2;
        ASSERT_TRUE(s().remove_node(at + c.support));
        s().step(0.1);
        EXPECT_EQ(name_at(at), "air") << c.param2;
        EXPECT_EQ(items(), std::vector<std::string>{"wt:torch"}) << c.param2;
        for (Object* o : s().objects_inside_radius({0, 0, 0}, 100)) s().remove_object(o->id());
        s().step(0.1);
    }
}

TEST_F(FallingWorld, NodesWithoutWallmountingStandOnTheNodeBelow) {
    ASSERT_TRUE(s().set_node({2, 1, 2}, Node("wt:flower")));
    ASSERT_TRUE(s().set_node({2, 2, 2}, Node("wt:flower")));  // stands on a non-walkable node
    s().step(0.1);
    EXPECT_EQ(name_at({2, 1, 2}), "wt:flower");
    EXPECT_EQ(name_at({2, 2, 2}), "air");
    EXPECT_EQ(items(), std::vector<std::string>{"wt:flower"});
}

}  // namespace
