// Wild plants, mosses, fruit and the dishes as players meet them.
#include <map>
#include "mods/wildrove/tests/world.h"

namespace {

using namespace wildrove_test;
using tv::Pos;

// A world with one player, alice, at (20, 1, 20), away from the nodes that the tests set near the
// origin. The bucket package is added to a copy of the usual list because the cactus bucket is
// made from an empty bucket and gives it back.
std::unique_ptr<tv::testing::TestWorld> plant_world() {
    auto enabled = kEnabled;
    enabled.push_back("bucket");
    auto w = world(wildrove::package(), enabled);
    w->run("join alice\ntp alice 20 1 20");
    return w;
}

// Cuts the digits between "hp=" and the next space out of the player line, so "hp=12 " gives "12".
// It stays text; callers compare it with strings. The player must exist, as the first matching
// line is taken without a check.
std::string hp_of(tv::testing::TestWorld& w) {
    auto line = starting(w.run("player alice"), "player alice ")[0];
    auto at = line.find("hp=");
    return line.substr(at + 3, line.find(' ', at) - at - 3);
}

TEST(Foods, EatingRestoresHealthAndLeavesTheContainer) {
    // hp is what the food restores, before the cap at full health; left is the item expected in
    // the slot afterwards.
    struct Case { const char* food; int hp; const char* left; };
    const Case cases[] = {
        {"wildrove:mushroom_soup", 2, "wildrove:bowl"},        {"wildrove:mushroom_soup_cooked", 3, "wildrove:bowl"},
        {"wildrove:hearty_stew", 8, "wildrove:bowl"},          {"wildrove:hearty_stew_cooked", 10, "wildrove:bowl"},
        {"wildrove:bucket_cactus", 2, "bucket:bucket_empty"}, {"wildrove:banana_bread", 6, ""},
        {"wildrove:orange", 4, ""},                            {"wildrove:golden_apple", 20, ""},
        {"wildrove:banana", 2, ""},                            {"wildrove:coconut_slice", 1, ""},
        {"wildrove:pine_nuts", 1, ""},                         {"wildrove:fern_tubers", 1, ""},
        {"wildrove:mushroom_plant", 1, ""},
    };
    for (const Case& c : cases) {
        // A new world for each food, so health starts at 20 and slot 1 is free again.
        auto w = plant_world();
        // Losing 19 of 20 points leaves 1, which gives nearly every food room to show its full
        // effect. Bread ends at 1 + 6 = 7, while the golden apple would reach 21 and is held at
        // 20.
        w->run(std::string("hurt alice 19\ngive alice ") + c.food + "\nwield alice 1\nuse alice");
        EXPECT_EQ(hp_of(*w), std::to_string(std::min(20, 1 + c.hp))) << c.food;
        auto inv = w->run("pinv alice main");
        if (*c.left)
            EXPECT_TRUE(contains(inv, std::string("pinv alice main 1 ") + c.left)) << c.food;
        else
            EXPECT_TRUE(inv.empty()) << c.food;
    }
}

TEST(Foods, ABowlFromAStackGoesToMainOrIsDroppedAtThePlayer) {
    auto w = plant_world();
    // With three in the stack, the two that remain keep slot 1, so the bowl cannot take the place
    // of the food as it does for a single soup and needs a slot of its own.
    w->run("hurt alice 10\ngive alice wildrove:mushroom_soup 3\nwield alice 1\nuse alice");
    auto inv = w->run("pinv alice main");
    EXPECT_TRUE(contains(inv, "pinv alice main 1 wildrove:mushroom_soup 2"));
    EXPECT_TRUE(contains(inv, "pinv alice main 2 wildrove:bowl"));
    // With "main" full the bowl lies at the player's feet.
    auto w2 = plant_world();
    // The soup has to be given before the inventory is filled, or it would find no room.
    w2->run("hurt alice 10\ngive alice wildrove:mushroom_soup 3");
    fill_main(*w2, "alice");
    w2->run("wield alice 1\nuse alice");
    auto objects = w2->run("objects 20 1 20 2");
    bool bowl_lies = false;
    // Looks for a dropped item near the player by its entity name, since the bowl is no longer in
    // any list that could be asked.
    for (const auto& l : objects) bowl_lies |= l.find("__builtin:item") != std::string::npos;
    EXPECT_TRUE(bowl_lies);
    // 20 - 10 + 2: the meal still counts when its bowl has to be dropped.
    EXPECT_EQ(hp_of(*w2), "12");
}

TEST(Foods, RecipesOfTheDishes) {
    auto w = plant_world();
    const auto& reg = w->server().registry();
    // Takes nine cells row by row from the top left and returns the crafted item as text. Empty
    // names become empty stacks, so the shape of a recipe is kept.
    auto craft = [&](std::vector<std::string> cells) {
        std::vector<tv::ItemStack> grid;
        for (auto& c : cells) grid.push_back(c.empty() ? tv::ItemStack() : tv::ItemStack(c));
        return reg.get_craft_result(grid, 3).item.to_string();
    };
    const std::string M = "wildrove:mushroom_plant", O = "wildrove:wild_onion_plant", B = "wildrove:bowl";
    // A V of three planks: two at the ends of the top row and one in the middle of the second.
    EXPECT_EQ(craft({"default:wood", "", "default:wood", "", "default:wood", "", "", "", ""}), B);
    EXPECT_EQ(craft({M, "", "", M, "", "", B, "", ""}), "wildrove:mushroom_soup");
    EXPECT_EQ(craft({"", M, "", "", M, "", "", B, ""}), "wildrove:mushroom_soup") << "two wide: it shifts";
    // The top right cell takes a bamboo sprout or fern tubers for the same stew, so both are
    // tried.
    EXPECT_EQ(craft({O, M, "wildrove:bamboo_sprout", "", M, "", "", B, ""}), "wildrove:hearty_stew");
    EXPECT_EQ(craft({O, M, "wildrove:fern_tubers", "", M, "", "", B, ""}), "wildrove:hearty_stew");
    EXPECT_EQ(craft({"farming:flour", "wildrove:banana", "", "", "", "", "", "", ""}), "wildrove:banana_dough");
    EXPECT_EQ(craft({"bucket:bucket_empty", "default:cactus", "", "", "", "", "", "", ""}), "wildrove:bucket_cactus");
    // One furnace recipe: what goes in, what comes out, and the cooking time it needs.
    struct Cook { const char* in; const char* out; double time; };
    for (Cook c : {Cook{"wildrove:mushroom_soup", "wildrove:mushroom_soup_cooked", 10},
                   Cook{"wildrove:hearty_stew", "wildrove:hearty_stew_cooked", 10},
                   Cook{"wildrove:banana_dough", "wildrove:banana_bread", 14},
                   Cook{"wildrove:palmleaves", "wildrove:palm_wax", 10}}) {
        auto r = reg.get_cooking_result(tv::ItemStack(c.in));
        EXPECT_EQ(r.item.name, c.out);
        EXPECT_EQ(r.time, c.time) << c.in;
    }
}

TEST(Plants, FernDropsTubersOrItselfAndCoconutSlices) {
    auto w = plant_world();
    std::map<std::string, int> seen;
    // At a chance of 1 in 6, about 1000 of the 6000 digs give tubers. The margin of 0.02 is 120
    // digs either way, roughly four standard deviations, so a chance failure is rare.
    for (int i = 0; i < 6000; ++i) {
        auto drops = w->server().get_node_drops(tv::Node("wildrove:fern"), "");
        // One stack per dig, neither nothing nor both; the next line depends on it when it reads
        // drops[0].
        ASSERT_EQ(drops.size(), 1u);
        seen[drops[0].name] += drops[0].count;
    }
    // Must come before the lookup below: operator[] on a map adds a missing key, which would
    // change the size.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen["wildrove:fern_tubers"] / 6000.0, 1.0 / 6, 0.02);
    w->run("set 0 0 0 default:stone\nset 0 1 0 wildrove:coconut\ndig alice 0 1 0");
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 wildrove:coconut_slice 4"));
}

TEST(Plants, BambooCaneComesDownWholeAndFruitIsMarkedWhenPlaced) {
    auto w = plant_world();
    // Three canes on top of each other, and the lowest is dug. All three must vanish and end up in
    // one stack, so nothing is left floating.
    w->run("set 0 0 0 default:dirt\nset 0 1 0 wildrove:bamboo\nset 0 2 0 wildrove:bamboo\nset 0 3 0 wildrove:bamboo\n"
           "dig alice 0 1 0");
    for (int y = 1; y <= 3; ++y) EXPECT_EQ(name_at(*w, {0, y, 0}), "air") << y;
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 wildrove:bamboo 3"));

    // The canes already hold slot 1, so the fruits go to slots 2, 3 and 4 in the order given, and
    // the wield commands count on that. The orange at x 10 is set without a player, for
    // comparison.
    w->run("set 4 0 0 default:stone\nset 6 0 0 default:stone\nset 8 0 0 default:stone\n"
           "give alice wildrove:banana\ngive alice wildrove:orange\ngive alice wildrove:golden_apple\n"
           "wield alice 2\nplace alice 4 0 0 +y\nwield alice 3\nplace alice 6 0 0 +y\nwield alice 4\nplace alice 8 0 0 +y\n"
           "set 10 1 0 wildrove:orange");
    EXPECT_EQ(w->server().get_node({4, 1, 0}).name, "wildrove:banana");
    // param2 is 1 on fruit a player placed and 0 on fruit set by other means; this is how the two
    // can be told apart later.
    EXPECT_EQ(w->server().get_node({4, 1, 0}).param2, 1);
    EXPECT_EQ(w->server().get_node({6, 1, 0}).param2, 1);
    EXPECT_EQ(w->server().get_node({8, 1, 0}).name, "wildrove:golden_apple");
    EXPECT_EQ(w->server().get_node({8, 1, 0}).param2, 1);
    EXPECT_EQ(w->server().get_node({10, 1, 0}).param2, 0) << "not placed by a player";
    // get_group gives 0 for a group the node does not have, so this says that the golden apple
    // does not burn.
    EXPECT_EQ(tv::get_group(w->server().registry().node("wildrove:golden_apple")->groups, "flammable"), 0);
}

TEST(Plants, MossesAreCraftedFromDirtAndTheirItem) {
    auto w = plant_world();
    const auto& reg = w->server().registry();
    struct Case { const char* moss; const char* item; const char* description; };
    const Case cases[] = {
        {"wildrove:crystal_moss", "wildrove:frost_leaves", "Crystal Moss"},
        {"wildrove:mushroom_moss", "wildrove:mushroom", "Mushroom Moss"},
        {"wildrove:fiery_moss", "wildrove:dry_shrub", "Fiery Moss"},
        {"wildrove:gray_moss", "wildrove:snowygrass", "Gray Moss"},
        {"wildrove:green_moss", "default:jungleleaves", "Green Moss"},
    };
    for (const Case& c : cases) {
        std::vector<tv::ItemStack> grid(9);
        // Cells 3 and 4 are the left and the middle of the second row: dirt with the item to its
        // right.
        grid[3] = tv::ItemStack("default:dirt");
        grid[4] = tv::ItemStack(c.item);
        EXPECT_EQ(reg.get_craft_result(grid, 3).item.to_string(), c.moss);
        EXPECT_EQ(reg.node(c.moss)->description, c.description);
        // Each dig empties the place again, so the next moss can be set at the same position.
        w->run(std::string("set 2 0 2 ") + c.moss + "\ndig alice 2 0 2");
    }
    auto inv = w->run("pinv alice main");
    // One line per filled slot. Had the mosses dropped plain dirt, the five digs would have shared
    // a single stack and a single line.
    EXPECT_EQ(inv.size(), 5u) << "each moss is dug by hand and drops itself";
}

}  // namespace
