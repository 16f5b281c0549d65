/*
 * Tests the shapes that the stairs service registers, first for blocks handed over by a small test
 * package and then for blocks of the base game. Each test builds its own world and looks up nodes,
 * aliases and recipes in that world's registry; the last one also crafts through player commands.
 * The first two share a helper world where cobble has recipes and marble has none.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/stairs/init.h"

namespace {

// A package that asks for stairs, as building-block packages do while they load.
std::unique_ptr<tv::testing::TestWorld> world_with_stairs() {
    // `auto` makes this a copy, so adding the test package leaves the game's own catalogue
    // unchanged for other tests.
    auto catalogue = terravox::catalogue();
    catalogue.push_back(tv::testing::test_package("masonry", [](tv::Server& s) {
        stairs::register_stair_and_slab(s, "cobble", "default:cobble", {{"cracky", 3}}, {"default_cobble.png"},
                                        "Cobblestone Stair", "Cobblestone Slab", default_::node_sound_stone_defaults());
        stairs::register_stair_and_slab(s, "marble", "", {{"cracky", 2}}, {"marble.png"}, "Marble Stair",
                                        "Marble Slab", default_::node_sound_stone_defaults());
    }, {"default", "stairs"}));
    auto w = std::make_unique<tv::testing::TestWorld>(catalogue, std::vector<std::string>{"default", "stairs", "masonry"});
    // EXPECT rather than ASSERT, because the fatal form returns without a value and so does not
    // compile in a function that returns a pointer.
    EXPECT_TRUE(w->started());
    w->run("load 0 0 0");
    return w;
}

// Turns cell names, listed row by row, into the stacks that get_craft_result takes with width 3;
// an empty name becomes an empty stack, so a gap keeps its place in the grid.
std::vector<tv::ItemStack> grid(const std::vector<std::string>& cells) {
    std::vector<tv::ItemStack> out;
    for (const auto& c : cells) out.push_back(c.empty() ? tv::ItemStack() : tv::ItemStack(c));
    return out;
}

TEST(Stairs, NodesCarryTheGivenFields) {
    auto w = world_with_stairs();
    struct Case { const char* name; const char* description; tv::Groups groups; };
    const Case cases[] = {
        {"stairs:stair_cobble", "Cobblestone Stair", {{"cracky", 3}, {"stair", 1}}},
        {"stairs:slab_cobble", "Cobblestone Slab", {{"cracky", 3}, {"slab", 1}}},
        {"stairs:stair_marble", "Marble Stair", {{"cracky", 2}, {"stair", 1}}},
        {"stairs:slab_marble", "Marble Slab", {{"cracky", 2}, {"slab", 1}}},
    };
    for (const Case& c : cases) {
        const tv::NodeDef* d = w->server().registry().node(c.name);
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->description, c.description);
        // Compares the whole map, so the given groups must survive beside the added one and
        // nothing else may appear: the cobble stair has exactly cracky=3 and stair=1.
        EXPECT_EQ(d->groups, c.groups);
        EXPECT_EQ(d->paramtype2, "facedir");
        EXPECT_EQ(d->sounds, default_::node_sound_stone_defaults());
    }
}

TEST(Stairs, RecipesOfBothHandsAndNoneWithoutAnItem) {
    auto w = world_with_stairs();
    const std::string C = "default:cobble";
    struct Case { std::vector<std::string> cells; std::string result; };
    // The first two rows are mirror images of one staircase; the last two put the same three
    // blocks at different heights, since a slab is not tied to the bottom row.
    const Case cases[] = {
        {{C, "", "", C, C, "", C, C, C}, "stairs:stair_cobble 6"},
        {{"", "", C, "", C, C, C, C, C}, "stairs:stair_cobble 6"},
        {{"", "", "", "", "", "", C, C, C}, "stairs:slab_cobble 6"},
        {{"", "", "", C, C, C, "", "", ""}, "stairs:slab_cobble 6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w->server().registry().get_craft_result(grid(c.cells), 3).item.to_string(), c.result);
    for (const auto& r : w->server().registry().recipes())
        EXPECT_EQ(r.output.find("marble"), std::string::npos) << r.output;
}

// The base game's own blocks have their shapes, so every map-generator alias names a node.
TEST(Stairs, BaseBlocksHaveShapesAndEveryMapgenAliasNamesANode) {
    tv::testing::TestWorld w(terravox::catalogue(), {"default", "stairs"});
    ASSERT_TRUE(w.started());
    const tv::Registry& reg = w.server().registry();
    int mapgen_aliases = 0;
    for (const auto& [alias, target] : reg.aliases()) {
        if (alias.rfind("mapgen_", 0) != 0) continue;
        ++mapgen_aliases;
        EXPECT_NE(reg.node(alias), nullptr) << alias << " -> " << target;
    }
    // Without this count the loop above would also pass on a registry that has no mapgen aliases
    // at all.
    EXPECT_GT(mapgen_aliases, 0);
    for (const char* block : {"wood", "stone", "cobble", "sandstone", "brick"}) {
        const tv::NodeDef* base = reg.node(std::string("default:") + block);
        const tv::NodeDef* stair = reg.node(std::string("stairs:stair_") + block);
        ASSERT_TRUE(base && stair) << block;
        EXPECT_EQ(stair->tiles, base->tiles) << block;
        EXPECT_EQ(stair->sounds, base->sounds) << block;
        EXPECT_EQ(stair->groups.at("stair"), 1) << block;
        ASSERT_NE(reg.node(std::string("stairs:slab_") + block), nullptr) << block;
    }
    // A player crafts them from the block.
    auto out = w.run("join sam\ngive sam default:cobble 3\ninvmove sam current_player main 1 current_player craft 7 1\n"
                     "invmove sam current_player main 1 current_player craft 8 1\n"
                     "invmove sam current_player main 1 current_player craft 9 1\ncraft sam");
    // One cobble in each of craft slots 7, 8 and 9 fills the bottom row of the grid, which is the
    // slab recipe.
    EXPECT_NE(std::find(out.begin(), out.end(), "crafted sam stairs:slab_cobble 6"), out.end()) << ::testing::PrintToString(out);
}

}  // namespace
