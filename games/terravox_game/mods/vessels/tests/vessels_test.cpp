// The vessel shelf and the vessels, as players use them.
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "games/terravox_game/mods/vessels/init.h"

namespace {

using Lines = std::vector<std::string>;

// Every test starts from this scene: one empty shelf at (2,1,2), which the later commands and
// shelf_slot address by position, and alice at (4,1,4). The start check is an EXPECT because the
// fatal form cannot be used in a function that returns a value.
std::unique_ptr<tv::testing::TestWorld> vessel_world() {
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), std::vector<std::string>{"default", "vessels"});
    EXPECT_TRUE(w->started());
    w->run("load 0 0 0\njoin alice\ntp alice 4 1 4\nset 2 1 2 vessels:shelf");
    return w;
}

// Looks for a whole output line, so the same item with another count does not match.
bool has(const Lines& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

tv::ItemStack shelf_slot(tv::testing::TestWorld& w, int slot) {
    return w.server().get_meta({2, 1, 2}).inventory().get_stack("vessels", slot);
}

TEST(Shelf, ShowsItsFormAndHoldsSixteenSlots) {
    auto w = vessel_world();
    EXPECT_EQ(w->server().get_meta({2, 1, 2}).inventory().get_size("vessels"), 16);
    auto out = w->run("rightclick alice 2 1 2");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "form: alice nodemeta:2,1,2 " + vessels::shelf_formspec());
    // Spelled out in full, so a change to the shared pieces from default shows up here too. The
    // eight images are the hotbar background, one for each x from 0 to 7 at the height of the
    // first main row.
    EXPECT_EQ(vessels::shelf_formspec(),
              "size[8,7;]bgcolor[#080808BB;true]background[5,5;1,1;gui_formbg.png;true]"
              "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]list[context;vessels;0,0.3;8,2;]"
              "list[current_player;main;0,2.85;8,1;]list[current_player;main;0,4.08;8,3;8]"
              "image[0,2.85;1,1;gui_hb_bg.png]image[1,2.85;1,1;gui_hb_bg.png]image[2,2.85;1,1;gui_hb_bg.png]"
              "image[3,2.85;1,1;gui_hb_bg.png]image[4,2.85;1,1;gui_hb_bg.png]image[5,2.85;1,1;gui_hb_bg.png]"
              "image[6,2.85;1,1;gui_hb_bg.png]image[7,2.85;1,1;gui_hb_bg.png]");
}

TEST(Shelf, TakesOneVesselPerSlotAndNothingElse) {
    auto w = vessel_world();
    // The three gifts land in main slots 1, 2 and 3 in this order, and the moves below rely on
    // those numbers.
    w->run("give alice vessels:glass_bottle 10\ngive alice default:book\ngive alice default:stone");
    auto out = w->run("invmove alice current_player main 1 nodemeta:2,1,2 vessels 1");
    EXPECT_TRUE(has(out, "invmove alice 1"));
    EXPECT_TRUE(has(out, "log: action: alice moves stuff to vessels shelf at (2,1,2)"));
    EXPECT_EQ(shelf_slot(*w, 1).to_string(), "vessels:glass_bottle");
    EXPECT_TRUE(has(w->run("pinv alice main"), "pinv alice main 1 vessels:glass_bottle 9"));

    // An occupied slot, a book, a stone: refused.
    w->run("invmove alice current_player main 1 nodemeta:2,1,2 vessels 1");
    w->run("invmove alice current_player main 2 nodemeta:2,1,2 vessels 2");
    w->run("invmove alice current_player main 3 nodemeta:2,1,2 vessels 3");
    // An accepted second bottle would read "vessels:glass_bottle 2" here; a refusal leaves the
    // shelf and the nine in the main slot as they were.
    EXPECT_EQ(shelf_slot(*w, 1).to_string(), "vessels:glass_bottle");
    EXPECT_TRUE(shelf_slot(*w, 2).empty());
    EXPECT_TRUE(shelf_slot(*w, 3).empty());
    EXPECT_TRUE(has(w->run("pinv alice main"), "pinv alice main 1 vessels:glass_bottle 9"));
}

TEST(Shelf, MovesInsideGoOnlyToEmptySlots) {
    auto w = vessel_world();
    w->run("give alice vessels:steel_bottle 2\ngive alice vessels:drinking_glass");
    w->run("invmove alice current_player main 1 nodemeta:2,1,2 vessels 1");
    w->run("invmove alice current_player main 2 nodemeta:2,1,2 vessels 2");
    // Slot 1 to slot 5 is a move within one inventory, so it goes through the move callbacks and
    // logs "in" rather than "to".
    auto out = w->run("invmove alice nodemeta:2,1,2 vessels 1 nodemeta:2,1,2 vessels 5");
    EXPECT_TRUE(has(out, "log: action: alice moves stuff in vessels shelf at (2,1,2)"));
    EXPECT_EQ(shelf_slot(*w, 5).to_string(), "vessels:steel_bottle");
    // Slot 2 is occupied, so the move is refused without a swap and both vessels stay.
    w->run("invmove alice nodemeta:2,1,2 vessels 5 nodemeta:2,1,2 vessels 2");
    EXPECT_EQ(shelf_slot(*w, 5).to_string(), "vessels:steel_bottle");
    EXPECT_EQ(shelf_slot(*w, 2).to_string(), "vessels:drinking_glass");
    out = w->run("invmove alice nodemeta:2,1,2 vessels 5 current_player main 5");
    EXPECT_TRUE(has(out, "log: action: alice takes stuff from vessels shelf at (2,1,2)"));
    EXPECT_TRUE(shelf_slot(*w, 5).empty());
}

TEST(Shelf, CannotBeDugWhileItHoldsAVessel) {
    auto w = vessel_world();
    w->run("give alice vessels:glass_bottle\ninvmove alice current_player main 1 nodemeta:2,1,2 vessels 7");
    w->run("dig alice 2 1 2");
    EXPECT_EQ(w->server().get_node({2, 1, 2}).name, "vessels:shelf");
    w->run("invmove alice nodemeta:2,1,2 vessels 7 current_player main 1\ndig alice 2 1 2");
    EXPECT_EQ(w->server().get_node({2, 1, 2}).name, "air");
    // The bottle is back in main slot 1, so the dug shelf lands in slot 2.
    EXPECT_TRUE(has(w->run("pinv alice main"), "pinv alice main 2 vessels:shelf"));
}

TEST(Vessel, StandsOnTheNodeBelowAndBreaksAtOnce) {
    auto w = vessel_world();
    w->run("set 4 0 4 default:dirt\ngive alice vessels:glass_bottle 2\nplace alice 4 0 4 +y");
    EXPECT_EQ(w->server().get_node({4, 1, 4}).name, "vessels:glass_bottle");
    // Digs the dirt, not the bottle; the bottle goes with it since it belongs to the attached_node
    // group.
    w->run("dig alice 4 0 4");
    EXPECT_EQ(w->server().get_node({4, 1, 4}).name, "air");
    // The first dig left a hole, so new ground is set before the second bottle is placed and then
    // dug directly.
    w->run("set 4 0 4 default:stone\nplace alice 4 0 4 +y\ndig alice 4 1 4");
    EXPECT_EQ(w->server().get_node({4, 1, 4}).name, "air");
    EXPECT_TRUE(has(w->run("pinv alice main"), "pinv alice main 1 vessels:glass_bottle"));
}

TEST(Vessel, Recipes) {
    auto w = vessel_world();
    auto& reg = w->server().registry();
    // Cells run row by row in a grid of width 3; a result of one item prints without a count.
    auto craft = [&](std::vector<std::string> cells) {
        std::vector<tv::ItemStack> grid;
        for (auto& c : cells) grid.push_back(c.empty() ? tv::ItemStack() : tv::ItemStack(c));
        return reg.get_craft_result(grid, 3).item.to_string();
    };
    const std::string G = "default:glass", S = "default:steel_ingot", W = "default:wood";
    EXPECT_EQ(craft({G, "", G, G, "", G, "", G, ""}), "vessels:glass_bottle 10");
    EXPECT_EQ(craft({G, "", G, G, "", G, G, G, G}), "vessels:drinking_glass 14");
    EXPECT_EQ(craft({S, "", S, S, "", S, "", S, ""}), "vessels:steel_bottle 5");
    // Three different vessels in the middle row show that the recipe asks for the group, not for
    // one item.
    EXPECT_EQ(craft({W, W, W, "vessels:glass_bottle", "vessels:steel_bottle", "vessels:drinking_glass", W, W, W}),
              "vessels:shelf");
    // Side by side here and apart in the next line, since a shapeless recipe ignores position.
    EXPECT_EQ(craft({"vessels:glass_bottle", "vessels:glass_bottle", "", "", "", "", "", "", ""}), "vessels:glass_fragments");
    EXPECT_EQ(craft({"", "", "", "", "vessels:drinking_glass", "", "", "vessels:drinking_glass", ""}), "vessels:glass_fragments");
    EXPECT_EQ(reg.get_cooking_result(tv::ItemStack("vessels:glass_fragments")).item.to_string(), G);
    EXPECT_EQ(reg.get_cooking_result(tv::ItemStack("vessels:steel_bottle")).item.to_string(), S);
}

}  // namespace
