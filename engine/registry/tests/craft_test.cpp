/*
 * Exercises the crafting side of the registry: recipes go in through register_craft, and a grid or
 * stack of items comes back out as a CraftResult. The fixture gives each test a fresh registry
 * with a few known items, and the test adds the recipes it needs before it asks for a result. Grid
 * recipes and tool repair are queried through get_craft_result with a row width, cooking through
 * get_cooking_result and fuel through get_fuel_result. A result holds the made item or a time, the
 * input with its ingredients taken out, and leftovers that found no cell. An empty item, or a time
 * of 0 for fuel, stands for no match.
 */
#include <gtest/gtest.h>

#include "engine/registry/registry.h"

namespace tv {
namespace {

using Type = CraftRecipe::Type;
using Grid = std::vector<ItemStack>;

// A small registry: woods in group wood, a tree trunk, a bucket pair and a tool.
class Crafting : public ::testing::Test {
protected:
    // gtest runs this before each test on a newly built fixture, so recipes from one test can't be
    // seen by another. No package is set, which is why names with both the default and the bucket
    // prefix register here without a leading colon.
    void SetUp() override {
        // The groups differ on purpose: junglewood is wood but not flammable, and tree is
        // flammable but not wood, so each fails a recipe that asks for both. Stone and cobble
        // share a group, yet the recipes below name them directly and must tell them apart.
        const struct { const char* name; Groups groups; } nodes[] = {
            {"default:wood", {{"wood", 1}, {"flammable", 2}}},
            {"default:junglewood", {{"wood", 1}}},
            {"default:pinewood", {{"wood", 1}, {"flammable", 2}}},
            {"default:tree", {{"tree", 1}, {"flammable", 2}}},
            {"default:stone", {{"stone", 1}}},
            {"default:cobble", {{"stone", 1}}},
        };
        for (const auto& n : nodes) {
            NodeDef d;
            d.name = n.name;
            d.groups = n.groups;
            reg.register_node(d);
        }
        const char* items[] = {"default:stick", "default:coal_lump", "bucket:bucket_empty",
                               "bucket:bucket_lava", "default:steel_ingot", "default:paper"};
        for (const char* n : items) {
            ItemDef d;
            d.name = n;
            reg.register_craftitem(d);
        }
        ItemDef pick;
        pick.name = "default:pick_wood";
        reg.register_tool(pick);
        // The aliases let tests write old names both in grid cells and as a recipe's output, and
        // expect the new names back.
        reg.register_alias("old:wood", "default:wood");
        reg.register_alias("old:sticks", "default:stick");
    }

    // A shaped recipe keeps its ingredients in the rows of recipe, where an empty string is a cell
    // that has to stay empty.
    CraftRecipe shaped(std::string output, std::vector<std::vector<std::string>> rows) {
        CraftRecipe r;
        r.type = Type::shaped;
        r.output = std::move(output);
        r.recipe = std::move(rows);
        return r;
    }
    // Shapeless recipes use the flat items list instead of rows; cooking and fuel recipes below
    // fill that same list.
    CraftRecipe shapeless(std::string output, std::vector<std::string> items) {
        CraftRecipe r;
        r.type = Type::shapeless;
        r.output = std::move(output);
        r.items = std::move(items);
        return r;
    }
    // Cells run row by row, so index 4 is the centre of the 3x3 grid and index 8 its bottom right
    // corner. A short list is filled up with empty stacks: grid3({"default:wood"}) is wood at
    // index 0 and eight empty cells. A cell text may carry a count and a wear after the name, as
    // in "default:pick_wood 1 49152".
    static Grid grid3(std::vector<std::string> cells) {
        Grid g;
        for (auto& c : cells) g.push_back(c.empty() ? ItemStack() : ItemStack::from_string(c));
        g.resize(9);
        return g;
    }

    Registry reg;
};

// All three recipes are registered together, so an expected "" means that none of them matched,
// not just the one the case is about. An empty stack prints as "" and a count of one is left out,
// which lets one string comparison cover hits and misses.
TEST_F(Crafting, ShapedAtAnyOffsetNeverMirrored) {
    reg.register_craft(shaped("default:pick_wood", {{"group:wood", "group:wood", "group:wood"},
                                                    {"", "default:stick", ""},
                                                    {"", "default:stick", ""}}));
    reg.register_craft(shaped("default:stick 4", {{"group:wood"}}));
    // Stone at row 0, column 0 and cobble at row 1, column 1. Cells 4 and 8 are the same diagonal
    // moved down and right by one, so they match; stone at 5 with cobble at 7 runs the other way
    // and must not.
    reg.register_craft(shaped("default:paper", {{"default:stone", ""}, {"", "default:cobble"}}));
    struct Case { const char* what; Grid grid; std::string output; };
    const Case cases[] = {
        {"pick", grid3({"default:wood", "default:junglewood", "default:pinewood", "", "default:stick", "", "", "default:stick", ""}), "default:pick_wood"},
        {"pick, aliased names", grid3({"old:wood", "old:wood", "old:wood", "", "old:sticks", "", "", "old:sticks 5", ""}), "default:pick_wood"},
        {"pick missing a stick", grid3({"default:wood", "default:wood", "default:wood", "", "default:stick", "", "", "", ""}), ""},
        {"pick with an extra item", grid3({"default:wood", "default:wood", "default:wood", "default:stone", "default:stick", "", "", "default:stick", ""}), ""},
        {"stick top left", grid3({"default:wood"}), "default:stick 4"},
        {"stick bottom right", grid3({"", "", "", "", "", "", "", "", "default:pinewood"}), "default:stick 4"},
        {"stick from a non-wood", grid3({"default:stone"}), ""},
        {"diagonal at offset", grid3({"", "", "", "", "default:stone", "", "", "", "default:cobble"}), "default:paper"},
        {"diagonal mirrored", grid3({"", "", "", "", "", "default:stone", "", "default:cobble", ""}), ""},
        {"diagonal swapped", grid3({"default:cobble", "", "", "", "default:stone", "", "", "", ""}), ""},
        {"empty grid", grid3({}), ""},
    };
    for (const auto& c : cases) {
        CraftResult res = reg.get_craft_result(c.grid, 3);
        EXPECT_EQ(res.item.to_string(), c.output) << c.what;
    }
}

TEST_F(Crafting, ShapedMirrorOfAsymmetricRecipeDoesNotMatch) {
    // An L shape: stones at cells 0, 1 and 3 fit it as written. With the third stone at cell 4 the
    // shape is its left-to-right mirror image, and the lookup has to come back empty.
    reg.register_craft(shaped("default:paper", {{"default:stone", "default:stone"}, {"default:stone", ""}}));
    EXPECT_EQ(reg.get_craft_result(grid3({"default:stone", "default:stone", "", "default:stone"}), 3).item.name, "default:paper");
    EXPECT_TRUE(reg.get_craft_result(grid3({"default:stone", "default:stone", "", "", "default:stone"}), 3).item.empty());
}

TEST_F(Crafting, GroupListsNeedEveryGroup) {
    // The comma joins groups that one item must have together. Junglewood has only wood and tree
    // has only flammable, so having either one is not enough.
    reg.register_craft(shaped("default:coal_lump", {{"group:wood,flammable"}}));
    struct Case { const char* item; bool match; };
    const Case cases[] = {{"default:wood", true}, {"default:pinewood", true}, {"default:junglewood", false},
                          {"default:tree", false}, {"default:stick", false}};
    for (const auto& c : cases)
        EXPECT_EQ(!reg.get_craft_result(grid3({c.item}), 3).item.empty(), c.match) << c.item;
}

// Each non-empty cell counts as one ingredient, whatever its stack size, and each ingredient must
// be used exactly once. With two sticks and one wood in the recipe, one stick and two woods fail
// although three cells are filled, while a stack of 50 sticks still stands for a single stick.
TEST_F(Crafting, ShapelessIsAMultiset) {
    reg.register_craft(shapeless("default:paper 3", {"default:stick", "group:wood", "default:stick"}));
    struct Case { const char* what; Grid grid; bool match; };
    const Case cases[] = {
        {"any places", grid3({"", "default:stick", "", "", "", "default:junglewood", "default:stick"}), true},
        {"group satisfied by a plain item", grid3({"default:stick", "default:stick", "default:wood"}), true},
        {"one stick short", grid3({"default:stick", "default:wood", "default:wood"}), false},
        {"one too many", grid3({"default:stick", "default:stick", "default:wood", "default:wood"}), false},
        {"counts do not matter", grid3({"default:stick 50", "default:stick", "default:wood 3"}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!reg.get_craft_result(c.grid, 3).item.empty(), c.match) << c.what;
}

// When several recipes fit, the one registered last answers. Plain wood fits both grid recipes and
// gives paper; pinewood fits just the older group recipe and so still gives sticks, which shows
// that the newer recipe doesn't switch the older one off.
TEST_F(Crafting, LaterRecipeWins) {
    reg.register_craft(shaped("default:stick 4", {{"group:wood"}}));
    reg.register_craft(shapeless("default:paper", {"default:wood"}));
    EXPECT_EQ(reg.get_craft_result(grid3({"default:wood"}), 3).item.to_string(), "default:paper");
    EXPECT_EQ(reg.get_craft_result(grid3({"default:pinewood"}), 3).item.to_string(), "default:stick 4");

    CraftRecipe first, second;
    first.type = second.type = Type::cooking;
    first.items = second.items = {"group:tree"};
    first.output = "default:coal_lump";
    second.output = "default:stick 2";
    second.cooktime = 7;
    reg.register_craft(first);
    reg.register_craft(second);
    CraftResult res = reg.get_cooking_result(ItemStack("default:tree", 5));
    EXPECT_EQ(res.item.to_string(), "default:stick 2");
    // The time has to come from the same recipe as the item: the first one leaves cooktime unset,
    // so 7 can only be from the second.
    EXPECT_EQ(res.time, 7);
}

// A craft takes one item from each cell it uses, not the whole stack: wood 3, 1, 2 becomes 2,
// empty, 1, and the sticks go from 4 and 1 to 3 and empty.
TEST_F(Crafting, DecrementsEveryUsedCell) {
    reg.register_craft(shaped("default:pick_wood", {{"group:wood", "group:wood", "group:wood"},
                                                    {"", "default:stick", ""},
                                                    {"", "default:stick", ""}}));
    Grid g = grid3({"default:wood 3", "default:wood", "default:wood 2", "", "default:stick 4", "", "", "default:stick", ""});
    CraftResult res = reg.get_craft_result(g, 3);
    ASSERT_EQ(res.item.name, "default:pick_wood");
    Grid want = grid3({"default:wood 2", "", "default:wood", "", "default:stick 3", "", "", "", ""});
    // Comparing the whole grid also checks that the unused cells stay empty and that a used-up
    // stack equals a plain empty one.
    EXPECT_EQ(res.decremented, want);
    EXPECT_TRUE(res.replacements.empty());
}

// Where a replacement lands depends on what is left in its cell. A single lava bucket is used up,
// so the empty bucket takes its place in the grid; from a stack of two, one lava bucket still
// fills the cell, and the empty bucket is handed back in replacements instead.
TEST_F(Crafting, ReplacementsStayInTheCellOrGoBeside) {
    CraftRecipe r = shapeless("default:coal_lump", {"bucket:bucket_lava", "default:stick"});
    r.replacements = {{"bucket:bucket_lava", "bucket:bucket_empty"}};
    reg.register_craft(r);
    CraftResult single = reg.get_craft_result(grid3({"bucket:bucket_lava", "default:stick"}), 3);
    // Stops the test on a miss, since the lines after it index into decremented.
    ASSERT_EQ(single.item.name, "default:coal_lump");
    EXPECT_EQ(single.decremented[0], ItemStack("bucket:bucket_empty"));
    EXPECT_TRUE(single.decremented[1].empty());
    EXPECT_TRUE(single.replacements.empty());

    CraftResult stacked = reg.get_craft_result(grid3({"bucket:bucket_lava 2", "default:stick"}), 3);
    EXPECT_EQ(stacked.decremented[0], ItemStack("bucket:bucket_lava", 1));
    EXPECT_EQ(stacked.replacements, (std::vector<ItemStack>{ItemStack("bucket:bucket_empty")}));
}

// Cooking takes one input stack and no grid, so decremented is a grid of one cell: 4 cobble in, 3
// left. Neither the cooked product nor an empty stack has a recipe here, and both must give an
// empty item.
TEST_F(Crafting, Cooking) {
    CraftRecipe r;
    r.type = Type::cooking;
    r.items = {"default:cobble"};
    r.output = "default:stone";
    reg.register_craft(r);
    CraftResult res = reg.get_cooking_result(ItemStack("default:cobble", 4));
    EXPECT_EQ(res.item, ItemStack("default:stone"));
    EXPECT_EQ(res.time, 3);  // the default cook time
    EXPECT_EQ(res.decremented, (Grid{ItemStack("default:cobble", 3)}));
    EXPECT_TRUE(reg.get_cooking_result(ItemStack("default:stone")).item.empty());
    EXPECT_TRUE(reg.get_cooking_result(ItemStack()).item.empty());
    // Cooking recipes never answer the craft grid.
    EXPECT_TRUE(reg.get_craft_result(grid3({"default:cobble"}), 3).item.empty());
}

// Fuel is looked up in a list of slots of which exactly one may be filled; its position and count
// don't matter. Two filled slots give 0 even when both hold the same coal, as stacks are not
// merged first.
TEST_F(Crafting, FuelOfExactlyOneStack) {
    CraftRecipe coal;
    coal.type = Type::fuel;
    coal.items = {"default:coal_lump"};
    coal.burntime = 40;
    // Copying coal carries the fuel type over; items and burntime are then replaced, and lava adds
    // its replacement. None of the three sets an output, as the burn time is what a fuel recipe
    // yields.
    CraftRecipe wood = coal;
    wood.items = {"group:wood"};
    wood.burntime = 7;
    CraftRecipe lava = coal;
    lava.items = {"bucket:bucket_lava"};
    lava.burntime = 60;
    lava.replacements = {{"bucket:bucket_lava", "bucket:bucket_empty"}};
    for (const auto& r : {coal, wood, lava}) reg.register_craft(r);
    struct Case { const char* what; Grid list; double time; };
    const Case cases[] = {
        {"one coal", {ItemStack("default:coal_lump", 3)}, 40},
        {"coal in a later slot", {ItemStack(), ItemStack(), ItemStack("default:coal_lump")}, 40},
        {"by group", {ItemStack("default:junglewood", 2)}, 7},
        {"two stacks", {ItemStack("default:coal_lump"), ItemStack("default:wood")}, 0},
        {"two stacks of the same fuel", {ItemStack("default:coal_lump"), ItemStack("default:coal_lump")}, 0},
        {"no fuel", {ItemStack("default:stone")}, 0},
        {"empty", {ItemStack(), ItemStack()}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(reg.get_fuel_result(c.list).time, c.time) << c.what;

    CraftResult res = reg.get_fuel_result({ItemStack(), ItemStack("bucket:bucket_lava")});
    EXPECT_EQ(res.time, 60);
    // The list keeps its length and slot order: the empty bucket appears in slot 1, where the lava
    // was, and slot 0 stays empty.
    EXPECT_EQ(res.decremented, (Grid{ItemStack(), ItemStack("bucket:bucket_empty")}));
    res = reg.get_fuel_result({ItemStack("default:coal_lump", 3)});
    EXPECT_EQ(res.decremented, (Grid{ItemStack("default:coal_lump", 2)}));
}

// Wear counts up from 0 for a new tool towards 65536 for a full life. Repair adds the life left in
// both tools plus the bonus. For two tools worn 49152, that is 16384 + 16384 + 1310.72 left, so
// the wear is 31457.28, rounded to 31457. More than a full life is cut to wear 0.
TEST_F(Crafting, ToolRepair) {
    CraftRecipe r;
    r.type = Type::toolrepair;
    r.additional_wear = -0.02;  // 2% of a full life back
    reg.register_craft(r);
    struct Case { const char* what; Grid grid; int wear; };  // wear -1: no result
    const Case cases[] = {
        // A quarter of the life left in each: 50% + 2% = 52% left.
        {"two quarters", grid3({"default:pick_wood 1 49152", "", "", "", "default:pick_wood 1 49152"}),
         int(std::lround(65536 * 0.48))},
        {"two halves: as good as new", grid3({"default:pick_wood 1 32768", "default:pick_wood 1 32768"}), 0},
        {"new and worn: capped at a full life", grid3({"default:pick_wood", "default:pick_wood 1 10000"}), 0},
        {"two nearly broken", grid3({"default:pick_wood 1 65535", "default:pick_wood 1 65535"}),
         int(std::lround(65536 - 2 - 0.02 * 65536))},
        {"one tool", grid3({"default:pick_wood 1 60000"}), -1},
        {"three tools", grid3({"default:pick_wood 1 60000", "default:pick_wood 1 60000", "default:pick_wood 1 60000"}), -1},
        {"not a tool", grid3({"default:stick", "default:stick"}), -1},
        {"different items", grid3({"default:pick_wood 1 100", "default:stick"}), -1},
    };
    for (const auto& c : cases) {
        CraftResult res = reg.get_craft_result(c.grid, 3);
        if (c.wear < 0) {
            EXPECT_TRUE(res.item.empty()) << c.what;
        } else {
            EXPECT_EQ(res.item, ItemStack("default:pick_wood", 1, c.wear)) << c.what;
            // Every case with a result has a tool in cell 0, so that cell must be used up whatever
            // place the second tool has.
            EXPECT_TRUE(res.decremented[0].empty()) << c.what;
        }
    }
}

// A positive value costs life instead of giving it. Each tool has 5536 left, 11072 together, so
// the sum would be 65536 - 11072 + 98304 = 152768, far past the scale; the result must stop at
// WEAR_MAX rather than wrap round.
TEST_F(Crafting, ToolRepairWithPositiveWearClampsAtTheEnd) {
    CraftRecipe r;
    r.type = Type::toolrepair;
    r.additional_wear = 1.5;
    reg.register_craft(r);
    CraftResult res = reg.get_craft_result(grid3({"default:pick_wood 1 60000", "default:pick_wood 1 60000"}), 3);
    EXPECT_EQ(res.item.wear, WEAR_MAX);
}

// The output's alias is resolved with its count kept, so clearing by the current name finds a
// recipe written with the old one. The recipe then leaves recipes() too, not just the lookup.
TEST_F(Crafting, OutputAliasesResolveAndClearOutput) {
    reg.register_craft(shaped("old:sticks 2", {{"default:stone"}}));
    EXPECT_EQ(reg.get_craft_result(grid3({"default:stone"}), 3).item.to_string(), "default:stick 2");
    reg.clear_craft_output("default:stick");
    EXPECT_TRUE(reg.get_craft_result(grid3({"default:stone"}), 3).item.empty());
    EXPECT_TRUE(reg.recipes().empty());
}

// The first row is one cell shorter and counts as stone plus an empty cell. Padding is a demand,
// not a wildcard: wood in that spot, cell 1 of the second grid, spoils the match.
TEST_F(Crafting, RaggedRowsArePaddedWithEmptyCells) {
    reg.register_craft(shaped("default:paper", {{"default:stone"}, {"default:stone", "default:cobble"}}));
    EXPECT_EQ(reg.get_craft_result(grid3({"", "default:stone", "", "", "default:stone", "default:cobble"}), 3).item.name,
              "default:paper");
    EXPECT_TRUE(reg.get_craft_result(grid3({"default:stone", "default:wood", "", "default:stone", "default:cobble"}), 3)
                    .item.empty());
}

// The width alone decides how the flat list is cut into rows. The same four cells are one row at
// width 4, where the two stones lie side by side, and four rows at width 1, where they are
// stacked. A width of 0 and an empty list must give an empty result.
TEST_F(Crafting, GridWidthsAndBadRecipes) {
    reg.register_craft(shaped("default:paper", {{"default:stone", "default:stone"}}));
    Grid wide = {ItemStack(), ItemStack("default:stone"), ItemStack("default:stone"), ItemStack()};
    EXPECT_EQ(reg.get_craft_result(wide, 4).item.name, "default:paper");
    EXPECT_TRUE(reg.get_craft_result(wide, 1).item.empty());   // a column, not a row
    EXPECT_TRUE(reg.get_craft_result(wide, 0).item.empty());
    EXPECT_TRUE(reg.get_craft_result({}, 3).item.empty());
    // Registration refuses a recipe that could never be used: one with no filled cell, one with no
    // output and one with no ingredients.
    EXPECT_THROW(reg.register_craft(shaped("default:paper", {{"", ""}})), RegistryError);
    EXPECT_THROW(reg.register_craft(shaped("", {{"default:stone"}})), RegistryError);
    EXPECT_THROW(reg.register_craft(shapeless("default:paper", {})), RegistryError);
}

}  // namespace
}  // namespace tv
