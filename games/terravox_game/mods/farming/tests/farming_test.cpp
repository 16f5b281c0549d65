/*
 * Checks what the farming package registers and how seeds are planted. Each test starts from a
 * world made by farm(), which adds a small package with one plant node, because planting needs a
 * registered crop to place. The planting tests call place_seed directly and then compare the cell
 * and the returned stack.
 */
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "games/terravox_game/mods/farming/init.h"

namespace {

std::unique_ptr<tv::testing::TestWorld> farm() {
    auto catalogue = terravox::catalogue();
    // The extra package depends on farming, and its name must also be in the world's package list
    // below to be loaded.
    catalogue.push_back(tv::testing::test_package("crops", [](tv::Server& s) {
        tv::NodeDef d;
        d.name = "crops:beet_1";
        d.drawtype = "plantlike";
        d.walkable = false;
        s.registry().register_node(d);
    }, {"farming"}));
    auto w = std::make_unique<tv::testing::TestWorld>(catalogue, std::vector<std::string>{"default", "farming", "crops"});
    EXPECT_TRUE(w->started());
    w->run("load 0 0 0");
    w->run("join alice");
    return w;
}

TEST(Farming, MarkerUnsetAndItemsRegistered) {
    auto w = farm();
    EXPECT_FALSE(farming::marker(w->server()).mod);
    for (const char* item : {"farming:wheat", "farming:flour", "farming:string", "farming:cotton", "farming:soil", "farming:soil_wet"})
        EXPECT_TRUE(w->server().registry().is_registered_item(item)) << item;
    const tv::NodeDef* wet = w->server().registry().node("farming:soil_wet");
    ASSERT_TRUE(wet);
    EXPECT_GE(tv::get_group(wet->groups, "soil"), 3);
}

// Each row changes one thing about the good case: the ground, the cell above it or the pointed
// face. The face doubles as the position of the target cell because the ground lies at the origin.
TEST(Farming, PlaceSeedOnlyOnFreeFarmSoil) {
    struct Case { const char* ground; const char* above; tv::Pos face; bool planted; };
    const Case cases[] = {
        {"farming:soil_wet", "air", {0, 1, 0}, true},
        {"farming:soil", "air", {0, 1, 0}, true},
        {"default:dirt", "air", {0, 1, 0}, false},
        {"default:stone", "air", {0, 1, 0}, false},
        {"farming:soil_wet", "default:stone", {0, 1, 0}, false},
        {"farming:soil_wet", "air", {1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // A new world per row keeps an earlier plant from filling the cell.
        auto w = farm();
        tv::Server& s = w->server();
        s.set_node({0, 0, 0}, tv::Node(c.ground));
        s.set_node(c.face, tv::Node(c.above));
        tv::ItemStack seeds("farming:wheat", 5);
        tv::ItemStack kept = farming::place_seed(s, seeds, s.get_player("alice"),
                                                 tv::PointedThing::node({0, 0, 0}, c.face), "crops:beet_1");
        EXPECT_EQ(s.get_node(c.face).name, c.planted ? "crops:beet_1" : c.above) << c.ground << " " << c.above;
        // Planting takes one of the five seeds; a refusal must return all five.
        EXPECT_EQ(kept.count, c.planted ? 4 : 5) << c.ground;
    }
}

// Only the cell above the soil is protected, since that is where the plant would go. The refusal
// costs no seed and is logged for that cell.
TEST(Farming, ProtectedCellIsRefused) {
    auto w = farm();
    w->run("protect 0 1 0 0 1 0 bob");
    tv::Server& s = w->server();
    s.set_node({0, 0, 0}, tv::Node("farming:soil_wet"));
    tv::ItemStack kept = farming::place_seed(s, tv::ItemStack("farming:wheat", 2), s.get_player("alice"),
                                             tv::PointedThing::node({0, 0, 0}, {0, 1, 0}), "crops:beet_1");
    EXPECT_EQ(kept.count, 2);
    EXPECT_EQ(s.get_node({0, 1, 0}).name, "air");
    EXPECT_TRUE(w->has_line("log: action: protection violation: alice at (0,1,0)"));
}

}  // namespace
