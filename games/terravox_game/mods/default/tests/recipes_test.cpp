// The base recipes through the recipe registry and through a player's craft grid.
#include <cmath>
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using default_test::base_world;
using default_test::contains;
using default_test::starting;

using Grid = std::vector<std::string>;  // 9 cells, row by row; "" is empty

// Empty cells become empty stacks instead of being left out, so every item keeps its cell and the
// shape of a recipe is preserved.
std::vector<tv::ItemStack> stacks(const Grid& g) {
    std::vector<tv::ItemStack> out;
    for (const auto& cell : g) out.push_back(cell.empty() ? tv::ItemStack() : tv::ItemStack::from_string(cell));
    return out;
}

// The test framework makes a new fixture for each test, so each starts with its own world. These
// tests ask the registry directly and need no player.
class Recipes : public ::testing::Test {
protected:
    void SetUp() override { world = base_world(); }
    tv::Registry& reg() { return world->server().registry(); }
    // The 3 is the width of the grid, which turns the flat list into rows. No matching recipe
    // gives "", and a single item is written without a count, so one pick is "default:pick_wood"
    // but four planks are "default:wood 4".
    std::string craft(const Grid& g) { return reg().get_craft_result(stacks(g), 3).item.to_string(); }
    std::unique_ptr<tv::testing::TestWorld> world;
};

TEST_F(Recipes, ShapedAndShapeless) {
    const std::string T = "default:tree", W = "default:wood", J = "default:junglewood", P = "default:pinewood";
    const std::string S = "default:stick", I = "default:steel_ingot", C = "default:cobble", D = "default:desert_cobble";
    const std::string sand = "default:sand", dsand = "default:desert_sand", ss = "default:sandstone";
    const std::string coal = "default:coal_lump";
    struct Case { const char* what; Grid grid; std::string result; };
    // The cases cover more than the plain shapes: patterns moved within the grid, mirrored axes,
    // mixed materials of one kind, and shapeless recipes with the items in either order. The
    // upside-down pick shows that a pattern may not be flipped vertically.
    const Case cases[] = {
        {"planks from a trunk in any cell", {"", "", "", "", "", "", "", "", T}, "default:wood 4"},
        {"jungle planks", {"default:jungletree", "", "", "", "", "", "", "", ""}, "default:junglewood 4"},
        {"pine planks", {"", "", "", "", "default:pinetree", "", "", "", ""}, "default:pinewood 4"},
        {"sticks from any planks", {"", "", "", "", P, "", "", "", ""}, "default:stick 4"},
        {"wooden pick from mixed planks", {W, J, P, "", S, "", "", S, ""}, "default:pick_wood"},
        {"stone pick from mixed stone", {C, D, "default:mossycobble", "", S, "", "", S, ""}, "default:pick_stone"},
        {"steel pick", {I, I, I, "", S, "", "", S, ""}, "default:pick_steel"},
        {"upside-down pick is nothing", {"", S, "", "", S, "", I, I, I}, ""},
        {"steel axe", {I, I, "", I, S, "", "", S, ""}, "default:axe_steel"},
        {"steel axe, mirrored shape", {I, I, "", S, I, "", S, "", ""}, "default:axe_steel"},
        {"diamond axe, shifted right", {"", "default:diamond", "default:diamond", "", "default:diamond", S, "", "", S}, "default:axe_diamond"},
        {"mese shovel", {"", "default:mese_crystal", "", "", S, "", "", S, ""}, "default:shovel_mese"},
        {"bronze sword", {"default:bronze_ingot", "", "", "default:bronze_ingot", "", "", S, "", ""}, "default:sword_bronze"},
        {"sandstone from any sand", {sand, dsand, "", dsand, sand, "", "", "", ""}, "default:sandstone"},
        {"sand from sandstone", {ss, "", "", "", "", "", "", "", ""}, "default:sand 4"},
        {"sandstone brick", {"", "", "", ss, ss, "", ss, ss, ""}, "default:sandstonebrick 4"},
        {"coal block", {coal, coal, coal, coal, coal, coal, coal, coal, coal}, "default:coalblock"},
        {"coal back", {"default:coalblock", "", "", "", "", "", "", "", ""}, "default:coal_lump 9"},
        {"snow block", Grid(9, "default:snow"), "default:snowblock"},
        {"obsidian from shards", Grid(9, "default:obsidian_shard"), "default:obsidian"},
        {"mese fragments", {"default:mese_crystal", "", "", "", "", "", "", "", ""}, "default:mese_crystal_fragment 9"},
        {"torches", {coal, "", "", S, "", "", "", "", ""}, "default:torch 4"},
        {"rail", {I, "", I, I, S, I, I, "", I}, "default:rail 15"},
        {"chest", {W, W, W, W, "", W, W, W, W}, "default:chest"},
        {"locked chest", {W, W, W, W, I, W, W, W, W}, "default:chest_locked"},
        {"furnace", {C, C, C, C, "", C, C, C, C}, "default:furnace"},
        {"sign", {W, W, W, W, W, W, "", S, ""}, "default:sign_wall"},
        {"ladder", {S, "", S, S, S, S, S, "", S}, "default:ladder"},
        {"fence", {S, S, S, S, S, S, "", "", ""}, "default:fence_wood 2"},
        {"paper", {"", "", "", "default:papyrus", "default:papyrus", "default:papyrus", "", "", ""}, "default:paper"},
        {"book", {"default:paper", "", "", "default:paper", "", "", "default:paper", "", ""}, "default:book"},
        {"bookshelf", {W, W, W, "default:book", "default:book", "default:book", W, W, W}, "default:bookshelf"},
        {"mese lamp", {"", "default:mese_crystal", "", "default:mese_crystal", "default:glass", "default:mese_crystal", "", "", ""}, "default:meselamp"},
        {"stone brick", {"default:stone", "default:stone", "", "default:stone", "default:stone", "", "", "", ""}, "default:stonebrick 4"},
        {"clay block", {"", "default:clay_lump", "default:clay_lump", "", "default:clay_lump", "default:clay_lump", "", "", ""}, "default:clay"},
        {"bricks back", {"default:brick", "", "", "", "", "", "", "", ""}, "default:clay_brick 4"},
        {"bronze, one way", {I, "default:copper_ingot", "", "", "", "", "", "", ""}, "default:bronze_ingot"},
        {"bronze, the other", {"", "", "", "", "", "", "default:copper_ingot", "", I}, "default:bronze_ingot"},
    };
    // The description is printed on failure, since results such as default:axe_steel appear in
    // more than one case.
    for (const Case& c : cases) EXPECT_EQ(craft(c.grid), c.result) << c.what;
}

TEST_F(Recipes, CookingAndFuel) {
    struct Cook { const char* input; const char* output; };
    const Cook cooks[] = {
        {"default:sand", "default:glass"}, {"default:desert_sand", "default:glass"},
        {"default:obsidian_shard", "default:obsidian_glass"}, {"default:cobble", "default:stone"},
        {"default:mossycobble", "default:stone"}, {"default:desert_cobble", "default:desert_stone"},
        {"default:iron_lump", "default:steel_ingot"}, {"default:copper_lump", "default:copper_ingot"},
        {"default:gold_lump", "default:gold_ingot"}, {"default:clay_lump", "default:clay_brick"},
        {"default:stone", ""}, {"default:wood", ""},
    };
    for (const Cook& c : cooks) {
        // Cooking takes a single stack, not a grid. An input with no cooking recipe gives an empty
        // item, written as "" in the table.
        auto r = reg().get_cooking_result(tv::ItemStack(c.input));
        EXPECT_EQ(r.item.to_string(), c.output) << c.input;
        // Tests for a non-empty output. The cooking time is compared only where a recipe exists,
        // and is 3 for each of them.
        if (c.output[0]) {
            EXPECT_EQ(r.time, 3.0) << c.input;
        }
    }
    // A time of 0 means the item does not burn, as for stone and sticks. A coal block burns for
    // 370, ten more than the 9 * 40 of the nine lumps it is made from.
    struct Fuel { const char* item; double seconds; };
    const Fuel fuels[] = {
        {"default:tree", 30}, {"default:jungletree", 30}, {"default:pinetree", 30}, {"default:wood", 7},
        {"default:junglewood", 7}, {"default:leaves", 1}, {"default:pine_needles", 1}, {"default:cactus", 15},
        {"default:papyrus", 1}, {"default:bookshelf", 30}, {"default:fence_wood", 15}, {"default:ladder", 5},
        {"default:lava_source", 60}, {"default:torch", 4}, {"default:sign_wall", 10}, {"default:chest", 30},
        {"default:chest_locked", 30}, {"default:nyancat", 1}, {"default:nyancat_rainbow", 1},
        {"default:sapling", 10}, {"default:junglesapling", 10}, {"default:pine_sapling", 10},
        {"default:apple", 3}, {"default:coal_lump", 40}, {"default:coalblock", 370}, {"default:grass_1", 2},
        {"default:junglegrass", 2}, {"default:stone", 0}, {"default:stick", 0},
    };
    for (const Fuel& f : fuels)
        EXPECT_EQ(reg().get_fuel_result({tv::ItemStack(f.item)}).time, f.seconds) << f.item;
}

// Wear counts up from 0 for a new tool towards 65535. Repair adds the life left in both tools plus
// 2% of a full life, and the result cannot be better than new.
TEST_F(Recipes, ToolRepairAddsTwoPercent) {
    auto repaired_wear = [&](int wear_a, int wear_b) {
        Grid none(9, "");
        auto grid = stacks(none);
        // The two picks lie diagonally, in the first and middle cells, so repair does not depend
        // on them being side by side.
        grid[0] = tv::ItemStack("default:pick_steel", 1, wear_a);
        grid[4] = tv::ItemStack("default:pick_steel", 1, wear_b);
        auto r = reg().get_craft_result(grid, 3);
        EXPECT_EQ(r.item.name, "default:pick_steel");
        return r.item.wear;
    };
    // A quarter of life left on each: 52% of a full life after repair.
    int quarter = int(std::lround(65535 * 0.75));
    // Each pick has 65535 - 49151 = 16384 of its life left. Together with the 2%, about 1311, that
    // makes 34079, or a wear near 31456. The margin of 3 allows for rounding.
    EXPECT_NEAR(repaired_wear(quarter, quarter), 65535 * 0.48, 3);
    // Half-worn picks: as good as new.
    EXPECT_EQ(repaired_wear(32768, 32768), 0);
    // The first pick has only 535 left, but the second is new, so the sum is over a full life and
    // the wear stops at 0 instead of going negative.
    EXPECT_EQ(repaired_wear(65000, 0), 0);

    // Two different tools do not combine.
    auto grid = stacks(Grid(9, ""));
    // Both tools are worn equally and only the names differ, so the empty result comes from the
    // mismatch and not from the wear.
    grid[0] = tv::ItemStack("default:pick_steel", 1, 1000);
    grid[1] = tv::ItemStack("default:pick_stone", 1, 1000);
    EXPECT_TRUE(reg().get_craft_result(grid, 3).item.empty());
}

// Goes through a player's own lists, where crafting also has to use up the ingredients and deliver
// the result. Slots here count from 1, unlike the cells of the plain grid, which count from 0.
TEST(CraftGrid, PlayerCraftsAndRepairsFromTheGrid) {
    auto w = base_world();
    w->run("join alice");
    tv::Player* alice = w->server().get_player("alice");
    ASSERT_TRUE(alice);
    tv::Inventory& inv = alice->inventory();

    inv.set_stack("craft", 1, tv::ItemStack("default:tree", 3));
    EXPECT_TRUE(contains(w->run("craft alice"), "crafted alice default:wood 4"));
    // One craft uses one trunk of the three, however many lie in the cell.
    EXPECT_EQ(inv.get_stack("craft", 1).to_string(), "default:tree 2");
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 default:wood 4"));

    // Two trunks are still in the first slot. Left there, they would be a third item beside the
    // picks and spoil the repair.
    inv.set_list("craft", std::vector<tv::ItemStack>(9));
    inv.set_stack("craft", 2, tv::ItemStack("default:pick_wood", 1, 40000));
    inv.set_stack("craft", 7, tv::ItemStack("default:pick_wood", 1, 40000));
    auto out = w->run("craft alice");
    // Only the start of the line is matched because the wear may follow the name. By the repair
    // rule it would be about 13154 here: 25535 left in each pick, plus 1311.
    auto crafted = starting(out, "crafted alice default:pick_wood");
    ASSERT_EQ(crafted.size(), 1u);
    EXPECT_TRUE(inv.is_empty("craft")) << "both worn tools are used up";

    // The repair emptied the grid, so the dirt lies alone and matches no recipe. The craft must
    // report one error and leave the dirt where it is.
    inv.set_stack("craft", 5, tv::ItemStack("default:dirt"));
    EXPECT_EQ(starting(w->run("craft alice"), "error: ").size(), 1u);
    EXPECT_EQ(inv.get_stack("craft", 5).to_string(), "default:dirt");
}

}  // namespace

namespace {

// Tries five shapes in each of six materials, 30 crafts in all. Wood and stone are represented by
// jungle planks and desert cobble, so these also show that a variant makes the ordinary tool.
TEST_F(Recipes, EveryToolOfEveryMaterial) {
    const std::pair<const char*, const char*> materials[] = {
        {"wood", "default:junglewood"}, {"stone", "default:desert_cobble"}, {"steel", "default:steel_ingot"},
        {"bronze", "default:bronze_ingot"}, {"mese", "default:mese_crystal"}, {"diamond", "default:diamond"},
    };
    const std::string S = "default:stick";
    for (auto [m, item] : materials) {
        // The expected name is put together from prefix, kind and material: "default:", "pick_"
        // and "wood" give default:pick_wood. A new material therefore needs a name that fits this
        // pattern.
        const std::string M = item, tool = std::string("default:");
        struct Shape { const char* kind; Grid grid; };
        // The shovel stands in the right column and the sword in the left, so narrow patterns are
        // tried away from the middle. The axe appears twice, once for each hand.
        const Shape shapes[] = {
            {"pick_", {M, M, M, "", S, "", "", S, ""}},
            {"shovel_", {"", "", M, "", "", S, "", "", S}},
            {"axe_", {M, M, "", M, S, "", "", S, ""}},
            {"axe_", {"", M, M, "", S, M, "", S, ""}},
            {"sword_", {M, "", "", M, "", "", S, "", ""}},
        };
        for (const Shape& sh : shapes) EXPECT_EQ(craft(sh.grid), tool + sh.kind + m) << sh.kind << m;
    }
}

TEST_F(Recipes, StorageBlocksBothWays) {
    const std::pair<const char*, const char*> blocks[] = {
        {"default:coalblock", "default:coal_lump"},      {"default:steelblock", "default:steel_ingot"},
        {"default:copperblock", "default:copper_ingot"}, {"default:bronzeblock", "default:bronze_ingot"},
        {"default:goldblock", "default:gold_ingot"},     {"default:diamondblock", "default:diamond"},
        {"default:mese", "default:mese_crystal"},        {"default:obsidian", "default:obsidian_shard"},
        {"default:snowblock", "default:snow"},
    };
    for (auto [block, unit] : blocks) {
        // Nine units fill the grid and give one block. The next line turns the block back into
        // nine, so nothing is gained or lost by going round.
        EXPECT_EQ(craft(Grid(9, unit)), block) << unit;
        EXPECT_EQ(craft({"", "", "", "", "", "", "", block, ""}), std::string(unit) + " 9") << block;
        // Eight units are no block.
        Grid eight(9, unit);
        // Emptying the middle cell leaves a ring of eight. The units listed here must have no
        // recipe of that shape, or the empty result would no longer hold.
        eight[4] = "";
        EXPECT_EQ(craft(eight), "") << unit;
    }
}

// Two-by-two patterns are tried in the upper left and lower right corners. Stone kinds give four
// bricks, while four clay bricks give a single block. The last case, with one cell of the square
// missing, must give nothing.
TEST_F(Recipes, BricksOfStoneAndClay) {
    const std::string o = "default:obsidian", d = "default:desert_stone", b = "default:clay_brick";
    struct Case { Grid grid; std::string result; };
    const Case cases[] = {
        {{o, o, "", o, o, "", "", "", ""}, "default:obsidianbrick 4"},
        {{"", "", "", "", d, d, "", d, d}, "default:desert_stonebrick 4"},
        {{b, b, "", b, b, "", "", "", ""}, "default:brick"},
        {{o, o, "", o, "", "", "", "", ""}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(craft(c.grid), c.result) << c.result;
}

}  // namespace
