// Baked clay: baking, dyeing, its stairs and slabs, and the world folder that enables it.
#include <filesystem>
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"

namespace {

// The dye package is listed too, because the recipes under test take dye items. EXPECT_TRUE rather
// than ASSERT_TRUE is used since a fatal assertion cannot return from a function with a result.
std::unique_ptr<tv::testing::TestWorld> clay_world() {
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(),
                                                      std::vector<std::string>{"default", "stairs", "dye", "terrakiln"});
    EXPECT_TRUE(w->started());
    return w;
}

// Cells fill a grid three wide, row by row, so index 4 is the centre and 6 to 8 are the bottom
// row. Short lists are padded with empty stacks to nine, and cells past the ninth would be
// dropped.
std::string craft(tv::testing::TestWorld& w, std::vector<std::string> cells) {
    std::vector<tv::ItemStack> grid;
    for (auto& c : cells) grid.push_back(c.empty() ? tv::ItemStack() : tv::ItemStack(c));
    grid.resize(9);
    return w.server().registry().get_craft_result(grid, 3).item.to_string();
}

TEST(BakedClay, ClayBakesWhite) {
    auto w = clay_world();
    EXPECT_EQ(w->server().registry().get_cooking_result(tv::ItemStack("default:clay")).item.to_string(), "terrakiln:white");
}

// Covers a block that already has the dye's colour, and brown, whose dye is matched through a
// group with another name.
TEST(BakedClay, AnyBlockTakesTheColourOfItsDye) {
    auto w = clay_world();
    struct Case { const char* block; const char* dye; const char* result; };
    const Case cases[] = {
        {"terrakiln:white", "dye:red", "terrakiln:red"},
        {"terrakiln:red", "dye:red", "terrakiln:red"},
        {"terrakiln:dark_green", "dye:brown", "terrakiln:brown"},  // unicolor_dark_orange
        {"terrakiln:blue", "dye:dark_grey", "terrakiln:dark_grey"},
        {"terrakiln:pink", "dye:violet", "terrakiln:violet"},
    };
    // The dye sits in the top left cell and the block in the centre, with gaps around them, so a
    // match shows that position does not matter.
    for (const Case& c : cases) EXPECT_EQ(craft(*w, {c.dye, "", "", "", c.block}), c.result) << c.block << " " << c.dye;
    // Stone is not in the terrakiln group, so the dye finds no recipe.
    EXPECT_EQ(craft(*w, {"dye:red", "default:stone"}), "");
}

// The ids and words are written out again instead of being shared with the package's table, so a
// mistyped or dropped row there fails here. A new colour has to be added to this list as well to
// be covered.
TEST(BakedClay, EveryColourHasItsBlockStairAndSlab) {
    auto w = clay_world();
    auto& reg = w->server().registry();
    const std::pair<const char*, const char*> colours[] = {
        {"white", "White"}, {"grey", "Grey"}, {"black", "Black"}, {"red", "Red"}, {"yellow", "Yellow"},
        {"green", "Green"}, {"cyan", "Cyan"}, {"blue", "Blue"}, {"magenta", "Magenta"}, {"orange", "Orange"},
        {"violet", "Violet"}, {"brown", "Brown"}, {"pink", "Pink"}, {"dark_grey", "Dark Grey"},
        {"dark_green", "Dark Green"},
    };
    for (auto [name, word] : colours) {
        const tv::NodeDef* block = reg.node(std::string("terrakiln:") + name);
        // Fatal, with the colour in the message, because the pointer is dereferenced just below.
        ASSERT_TRUE(block) << name;
        EXPECT_EQ(block->description, std::string(word) + " Baked Clay");
        EXPECT_EQ(block->tiles, std::vector<std::string>{std::string("terrakiln_") + name + ".png"});
        EXPECT_EQ(tv::get_group(block->groups, "terrakiln"), 1);
        const tv::NodeDef* stair = reg.node(std::string("stairs:stair_terrakiln_") + name);
        const tv::NodeDef* slab = reg.node(std::string("stairs:slab_terrakiln_") + name);
        ASSERT_TRUE(stair && slab) << name;
        EXPECT_EQ(stair->description, std::string("Baked Clay ") + word + " Stair");
        EXPECT_EQ(slab->description, std::string("Baked Clay ") + word + " Slab");
        std::string b = std::string("terrakiln:") + name;
        // Three equal blocks along the bottom row give six slabs, which shows the slab recipe
        // takes this colour's own block.
        EXPECT_EQ(craft(*w, {"", "", "", "", "", "", b, b, b}), std::string("stairs:slab_terrakiln_") + name + " 6");
    }
}

// Two blacks and one white make dark grey, while one black and two whites make grey, so the counts
// decide the result and not the order. The cactus lies in the second cell to show that a single
// item also works off the corner.
TEST(BakedClay, DyeRecipes) {
    auto w = clay_world();
    EXPECT_EQ(craft(*w, {"dye:black", "dye:white", "dye:black"}), "dye:dark_grey 3");
    EXPECT_EQ(craft(*w, {"dye:white", "dye:black", "dye:white"}), "dye:grey 3");
    EXPECT_EQ(craft(*w, {"", "default:cactus"}), "dye:green 4");
    EXPECT_EQ(craft(*w, {"default:coal_lump"}), "dye:black 4");
}

// The world starts with no packages asked for, and the only change between the two halves is the
// folder under worldmods.
TEST(BakedClay, OnlyAWorldWithTheFolderHasIt) {
    tv::testing::TestWorld w(terravox::catalogue(), {}, {{"creatures_spawn", "false"}});
    ASSERT_TRUE(w.started());
    EXPECT_FALSE(w.server().has_package("terrakiln"));
    EXPECT_EQ(w.server().registry().node("terrakiln:white"), nullptr);
    // The folder is left empty: its presence alone enables the package, whose code comes from the
    // catalogue.
    std::filesystem::create_directories(w.dir() + "/worldmods/terrakiln");
    // The new folder is picked up when the server starts again, so the checks below must follow
    // the restart.
    ASSERT_TRUE(w.restart());
    EXPECT_TRUE(w.server().has_package("terrakiln"));
    EXPECT_NE(w.server().registry().node("terrakiln:white"), nullptr);
}

}  // namespace
