// Beds placed, refused and dug as players do it.
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "games/terravox_game/mods/beds/init.h"

namespace {

using Lines = std::vector<std::string>;

// A fresh world with stone at (4,0,4) to place against and exactly one bed in alice's inventory,
// so a test can tell from her main list whether the item was used.
std::unique_ptr<tv::testing::TestWorld> bed_world() {
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), std::vector<std::string>{"default", "wool", "dye", "beds"});
    EXPECT_TRUE(w->started());
    w->run("load 0 0 0\njoin alice\ntp alice 4 1 4\nset 4 0 4 default:stone\ngive alice beds:bed");
    return w;
}

bool has(const Lines& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

// Gives name and param2 in one string, such as "beds:bed_top 2", so one comparison checks both the
// node and its facing.
std::string node_at(tv::testing::TestWorld& w, tv::Pos p) {
    tv::Node n = w.server().get_node(p);
    return n.name + " " + std::to_string(int(n.param2));
}

// YAW and AHEAD share the facing as index: looking with yaw 270 gives param2 1, and the top then
// belongs one cell towards +x.
const char* YAW[4] = {"0", "270", "180", "90"};
const tv::Pos AHEAD[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};

TEST(Bed, PlacedFacingEachDirectionWithItsTopAhead) {
    // Each facing gets its own world, as the single bed is used up by placing it.
    for (int f = 0; f < 4; ++f) {
        auto w = bed_world();
        w->run(std::string("look alice ") + YAW[f] + " 0\nplace alice 4 0 4 +y");
        EXPECT_EQ(node_at(*w, {4, 1, 4}), "beds:bed_bottom " + std::to_string(f));
        EXPECT_EQ(node_at(*w, tv::Pos{4, 1, 4} + AHEAD[f]), "beds:bed_top " + std::to_string(f));
        EXPECT_TRUE(w->run("pinv alice main").empty()) << f;
    }
}

TEST(Bed, ATopCellThatCannotBeBuiltOnKeepsTheItem) {
    // Neither node is buildable_to, so the bottom is taken out again and the item stays. It is
    // listed as beds:bed_bottom because the given name is an alias.
    for (const char* there : {"default:stone", "default:wood"}) {
        auto w = bed_world();
        w->run(std::string("set 4 1 5 ") + there + "\nplace alice 4 0 4 +y");
        EXPECT_EQ(node_at(*w, {4, 1, 4}), "air 0") << there;
        EXPECT_EQ(w->server().get_node({4, 1, 5}).name, there);
        EXPECT_EQ(w->run("pinv alice main"), Lines{"pinv alice main 1 beds:bed_bottom"}) << there;
    }
    // These two give way to building, so the top replaces them.
    for (const char* there : {"default:grass_3", "default:snow"}) {
        auto w = bed_world();
        w->run(std::string("set 4 1 5 ") + there + "\nplace alice 4 0 4 +y");
        EXPECT_EQ(node_at(*w, {4, 1, 5}), "beds:bed_top 0") << there;
    }
}

TEST(Bed, AProtectedTopCellIsRefusedAndReported) {
    auto w = bed_world();
    // Only the top's cell belongs to bob. The bottom's own cell is open to alice, so the refusal
    // has to come from the check in after_place_bottom.
    w->run("protect 4 1 5 4 1 5 bob");
    auto out = w->run("place alice 4 0 4 +y");
    // The violation is reported for the top's cell, not for the one alice clicked.
    EXPECT_TRUE(has(out, "log: action: protection violation: alice at (4,1,5)"));
    EXPECT_EQ(node_at(*w, {4, 1, 4}), "air 0");
    EXPECT_EQ(node_at(*w, {4, 1, 5}), "air 0");
    EXPECT_EQ(w->run("pinv alice main"), Lines{"pinv alice main 1 beds:bed_bottom"});
}

TEST(Bed, RefusingLeavesANeighbourBedAlone) {
    auto w = bed_world();
    // Another bed's top stands where this bed's top would go, facing the same way.
    w->run("set 4 1 5 beds:bed_top 0\nplace alice 4 0 4 +y");
    // The standing top has group bed 2 and param2 0, just what destruct_bottom looks for. It
    // survives because the refused bottom is swapped out for air without running its destructor.
    EXPECT_EQ(node_at(*w, {4, 1, 5}), "beds:bed_top 0");
    EXPECT_EQ(node_at(*w, {4, 1, 4}), "air 0");
    EXPECT_EQ(w->run("pinv alice main"), Lines{"pinv alice main 1 beds:bed_bottom"});
}

TEST(Bed, DiggingTheBottomTakesTheTopAndGivesOneBed) {
    auto w = bed_world();
    w->run("place alice 4 0 4 +y\ndig alice 4 1 4");
    EXPECT_EQ(node_at(*w, {4, 1, 4}), "air 0");
    EXPECT_EQ(node_at(*w, {4, 1, 5}), "air 0");
    // One item for two nodes: the bottom drops itself and the top drops nothing.
    EXPECT_EQ(w->run("pinv alice main"), Lines{"pinv alice main 1 beds:bed_bottom"});
    EXPECT_EQ(w->server().registry().resolve_alias("beds:bed"), "beds:bed_bottom");
}

TEST(Bed, ATopTurnedAnotherWayStaysWhenTheBottomGoes) {
    auto w = bed_world();
    // The top is turned from 0 to 2 while the bottom keeps 0, so the param2 comparison fails and
    // the top is left standing.
    w->run("place alice 4 0 4 +y\nswap 4 1 5 beds:bed_top 2\ndig alice 4 1 4");
    EXPECT_EQ(node_at(*w, {4, 1, 4}), "air 0");
    EXPECT_EQ(node_at(*w, {4, 1, 5}), "beds:bed_top 2");
}

TEST(Bed, RegisteredFields) {
    auto w = bed_world();
    auto& reg = w->server().registry();
    const tv::NodeDef* b = reg.node("beds:bed_bottom");
    const tv::NodeDef* t = reg.node("beds:bed_top");
    ASSERT_TRUE(b && t);
    EXPECT_EQ(b->stack_max, 1);
    EXPECT_EQ(tv::get_group(b->groups, "bed"), 1);
    EXPECT_EQ(tv::get_group(t->groups, "bed"), 2);
    EXPECT_EQ(t->description, "");
    EXPECT_EQ(t->selection_box.fixed, (std::vector<tv::Box>{{0, 0, 0, 0, 0, 0}}));
    // Three wide: a row of wool over a row of wood. Mixing red and white shows that the recipe
    // matches wool by group, not by name.
    std::vector<tv::ItemStack> grid = {tv::ItemStack("wool:red"), tv::ItemStack("wool:white"), tv::ItemStack("wool:red"),
                                       tv::ItemStack("default:wood"), tv::ItemStack("default:wood"), tv::ItemStack("default:wood"),
                                       {}, {}, {}};
    // The recipe names "beds:bed"; the result carries the name its alias stands for.
    EXPECT_EQ(reg.get_craft_result(grid, 3).item.to_string(), "beds:bed_bottom");
}

}  // namespace
