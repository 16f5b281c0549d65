// Doors and the trapdoor as players place, open and dig them.
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "games/terravox_game/mods/doors/init.h"

namespace {

// Builds a started world with the base game and the doors, with mapblock 0 0 0 loaded and alice in
// it. The two stones serve as floors: placing on the top face of the one at (2,0,2) puts a door's
// halves at (2,1,2) and (2,2,2). Settings go to the constructor, so they hold before the packages
// load.
std::unique_ptr<tv::testing::TestWorld> door_world(std::vector<std::pair<std::string, std::string>> settings = {}) {
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), std::vector<std::string>{"default", "doors"},
                                                      std::move(settings));
    EXPECT_TRUE(w->started());
    w->run("load 0 0 0\njoin alice\ntp alice 4 1 4\nset 2 0 2 default:stone\nset 6 0 6 default:stone");
    return w;
}

// Joins name and param2, so one comparison covers both the door's state and its facing; an empty
// cell reads "air 0".
std::string node_at(tv::testing::TestWorld& w, tv::Pos p) {
    tv::Node n = w.server().get_node(p);
    return n.name + " " + std::to_string(int(n.param2));
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Keeps just the sound names, in order: the seven characters of "sound: " are skipped and the name
// runs to the next space. With no further space, find returns npos and substr takes the rest of
// the line.
std::vector<std::string> sounds(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind("sound: ", 0) == 0) out.push_back(l.substr(7, l.find(' ', 7) - 7));
    return out;
}

// Yaw per facing: 0 looks to +z, 1 to +x, 2 to -z, 3 to -x.
const char* YAW[4] = {"0", "270", "180", "90"};
// The cell beside the door that makes it right-handed, per facing.
const tv::Pos SIDE[4] = {{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}};

// Walks 4 facings, 2 hands and 2 clicked halves, 16 cases in all, each in a fresh world so that no
// door or inventory carries over.
TEST(Door, StateTableForEachFacingHandAndHalf) {
    for (int f = 0; f < 4; ++f) {
        for (bool right : {false, true}) {
            for (bool click_top : {false, true}) {
                auto w = door_world();
                std::string at = std::to_string(f) + (right ? " right" : " left") + (click_top ? " top" : " bottom");
                // For facing 0 the neighbour is (1,1,2), for facing 1 it is (2,1,3). A trapdoor
                // standing there before the door is placed makes the door right-handed.
                tv::Pos side = tv::Pos{2, 1, 2} + SIDE[f];
                if (right) w->run("set " + std::to_string(side.x) + " 1 " + std::to_string(side.z) + " doors:trapdoor");
                // Two doors are given so that the check after placing can tell one door used from
                // none or both.
                w->run(std::string("give alice doors:door_wood 2\nlook alice ") + YAW[f] + " 0");
                w->run("place alice 2 0 2 +y");
                // A closed door is in state 1 when left-handed and 2 when right-handed, and
                // opening swaps the digit. The digit alone therefore doesn't say whether a door is
                // open: b_2 with right=1 is closed, b_2 without it is open.
                std::string st = right ? "2" : "1";
                EXPECT_EQ(node_at(*w, {2, 1, 2}), "doors:door_wood_b_" + st + " " + std::to_string(f)) << at;
                EXPECT_EQ(node_at(*w, {2, 2, 2}), "doors:door_wood_t_" + st + " " + std::to_string(f)) << at;
                // Both halves must carry the mark, since either can be clicked.
                auto meta = w->run("meta 2 1 2");
                EXPECT_EQ(has(meta, "meta 2 1 2 right=1"), right) << at;
                EXPECT_EQ(has(w->run("meta 2 2 2"), "meta 2 2 2 right=1"), right) << at;
                EXPECT_TRUE(has(w->run("pinv alice main"), "pinv alice main 1 doors:door_wood")) << at;

                // Opening: the leaf turns a quarter one way; closing turns it back.
                std::string click = click_top ? "rightclick alice 2 2 2" : "rightclick alice 2 1 2";
                auto out = w->run(click);
                std::string st2 = right ? "1" : "2";
                // Adding 3 modulo 4 is one step back without going negative: a right-handed door
                // at facing 0 opens to 3, a left-handed one to 1.
                int opened = right ? (f + 3) % 4 : (f + 1) % 4;
                EXPECT_EQ(node_at(*w, {2, 1, 2}), "doors:door_wood_b_" + st2 + " " + std::to_string(opened)) << at;
                EXPECT_EQ(node_at(*w, {2, 2, 2}), "doors:door_wood_t_" + st2 + " " + std::to_string(opened)) << at;
                // Comparing with a one-element list also proves that the two halves don't each
                // play a sound.
                EXPECT_EQ(sounds(out), std::vector<std::string>{"doors_door_open"}) << at;
                out = w->run(click);
                EXPECT_EQ(node_at(*w, {2, 1, 2}), "doors:door_wood_b_" + st + " " + std::to_string(f)) << at;
                EXPECT_EQ(node_at(*w, {2, 2, 2}), "doors:door_wood_t_" + st + " " + std::to_string(f)) << at;
                EXPECT_EQ(sounds(out), std::vector<std::string>{"doors_door_close"}) << at;
                // The hand stays with both halves.
                EXPECT_EQ(has(w->run("meta 2 2 2"), "meta 2 2 2 right=1"), right) << at;
            }
        }
    }
}

// The upper half is clicked, so the expected position tells the clicked cell (2,2,2) from the
// lower one. The toggle may print one line only, which is why out[0] can be read.
TEST(Door, SoundIsHeardNearTheClickedHalf) {
    auto w = door_world();
    w->run("give alice doors:door_glass\nplace alice 2 0 2 +y");
    auto out = w->run("rightclick alice 2 2 2");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(out[0].find("gain=0.3"), std::string::npos) << out[0];
    EXPECT_NE(out[0].find("pos=(2,2,2)"), std::string::npos) << out[0];
    EXPECT_NE(out[0].find("max_hear_distance=10"), std::string::npos) << out[0];
}

// Aims the door item at nodes that handle right-clicks themselves. The stack must stay at 2: three
// given, one placed at the start, none used afterwards.
TEST(Door, PointingAtANodeWithARightClickRunsItInstead) {
    auto w = door_world();
    w->run("give alice doors:door_wood 3\nplace alice 2 0 2 +y\nset 6 1 6 default:chest_locked");
    // Both passes share one world, so their order matters: the first opens the door to b_2, the
    // second closes it to b_1. Sneaking makes no difference to either target.
    for (const char* sneak : {"off", "on"}) {
        w->run(std::string("control alice sneak ") + sneak);
        // On the standing door: it toggles, and no second door is placed.
        w->run("place alice 2 2 2 +y");
        EXPECT_EQ(node_at(*w, {2, 3, 2}), "air 0") << sneak;
        EXPECT_EQ(w->server().get_node({2, 1, 2}).name, std::string(sneak) == "off" ? "doors:door_wood_b_2" : "doors:door_wood_b_1");
        w->run("place alice 6 1 6 +y");
        EXPECT_EQ(node_at(*w, {6, 2, 6}), "air 0") << sneak;
    }
    EXPECT_TRUE(has(w->run("pinv alice main"), "pinv alice main 1 doors:door_wood 2"));
}

// The lower cell is air in each case and the upper one varies. Stone refuses the door, while snow
// and water give way to it.
TEST(Door, NeedsTwoBuildableCells) {
    struct Case { const char* above; bool placed; };
    for (const Case& c : {Case{"default:stone", false}, Case{"default:snow", true}, Case{"default:water_source", true}}) {
        auto w = door_world();
        w->run(std::string("give alice doors:door_wood\nset 2 2 2 ") + c.above);
        w->run("place alice 2 0 2 +y");
        // A refusal must leave both cells as they were, never a lone half.
        EXPECT_EQ(w->server().get_node({2, 2, 2}).name, c.placed ? "doors:door_wood_t_1" : c.above) << c.above;
        EXPECT_EQ(w->server().get_node({2, 1, 2}).name, c.placed ? "doors:door_wood_b_1" : "air") << c.above;
        // Just one door was given, so the inventory is empty exactly when it was placed.
        EXPECT_EQ(w->run("pinv alice main").empty(), c.placed) << c.above;
    }
}

TEST(Door, CreativeModeKeepsTheItem) {
    auto w = door_world({{"creative_mode", "true"}});
    w->run("give alice doors:door_wood\nplace alice 2 0 2 +y");
    EXPECT_EQ(w->server().get_node({2, 1, 2}).name, "doors:door_wood_b_1");
    EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 doors:door_wood"});
}

// Bob's area covers the upper cell alone, so the refusal proves that this cell is checked too, yet
// the log names the lower cell (2,1,2). The item stays with alice.
TEST(Door, ProtectionRefusalIsReportedAtTheLowerCell) {
    auto w = door_world();
    w->run("protect 2 2 2 2 2 2 bob\ngive alice doors:door_wood");
    auto out = w->run("place alice 2 0 2 +y");
    EXPECT_TRUE(has(out, "log: action: protection violation: alice at (2,1,2)"));
    EXPECT_EQ(node_at(*w, {2, 1, 2}), "air 0");
    EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 doors:door_wood"});
}

TEST(SteelDoor, OnlyItsPlacerOpensAndDigsIt) {
    auto w = door_world();
    // The order fixes the slots: placing the door empties alice's slot 1, the pick then fills it,
    // and the door she digs later lands in slot 2.
    w->run("join bob\ngive alice doors:door_steel\nplace alice 2 0 2 +y\ngive bob default:pick_steel\ngive alice default:pick_steel\nwield alice 1");
    // The owner is stored on both halves, so the check works whichever one is clicked or dug.
    EXPECT_TRUE(has(w->run("meta 2 1 2"), "meta 2 1 2 infotext=Owned by alice"));
    EXPECT_TRUE(has(w->run("meta 2 2 2"), "meta 2 2 2 infotext=Owned by alice"));
    EXPECT_TRUE(has(w->run("meta 2 2 2"), "meta 2 2 2 doors_owner=alice"));
    EXPECT_TRUE(sounds(w->run("rightclick bob 2 1 2\nrightclick bob 2 2 2")).empty());
    EXPECT_EQ(w->server().get_node({2, 1, 2}).name, "doors:door_steel_b_1");
    // Bob tries each half with a suitable tool, so what stops him is ownership and not a bare
    // hand.
    w->run("dig bob 2 1 2\ndig bob 2 2 2");
    EXPECT_EQ(w->server().get_node({2, 2, 2}).name, "doors:door_steel_t_1");
    EXPECT_EQ(w->run("pinv bob main"), std::vector<std::string>{"pinv bob main 1 default:pick_steel"});
    // Nor the engine's own dig.
    EXPECT_FALSE(w->server().dig_node({2, 1, 2}));

    // Opening swaps both nodes, and the dig that follows succeeds only if the owner survived that
    // swap. Digging the lower half then clears the upper one as well.
    w->run("rightclick alice 2 2 2");
    EXPECT_EQ(w->server().get_node({2, 1, 2}).name, "doors:door_steel_b_2");
    w->run("dig alice 2 1 2");
    EXPECT_EQ(node_at(*w, {2, 1, 2}), "air 0");
    EXPECT_EQ(node_at(*w, {2, 2, 2}), "air 0");
    EXPECT_TRUE(has(w->run("pinv alice main"), "pinv alice main 2 doors:door_steel"));
}

// Setting the halves directly skips the placing step that records an owner. A missing owner must
// match no player, so the door stays shut and in place.
TEST(SteelDoor, ADoorWithoutAnOwnerOpensForNobody) {
    auto w = door_world();
    w->run("set 2 1 2 doors:door_steel_b_1\nset 2 2 2 doors:door_steel_t_1");
    w->run("rightclick alice 2 1 2\ndig alice 2 1 2");
    EXPECT_EQ(w->server().get_node({2, 1, 2}).name, "doors:door_steel_b_1");
}

// Two broken doors: a lower half with dirt above it, and an upper half in state 1 over a lower
// half in state 2. Toggling must check the partner first, or it would overwrite the dirt or the
// mismatched half.
TEST(Door, AMissingOrWrongPartnerDoesNothing) {
    auto w = door_world();
    w->run("set 2 1 2 doors:door_wood_b_1\nset 2 2 2 default:dirt\nset 4 1 4 doors:door_wood_t_1\nset 4 0 4 doors:door_wood_b_2");
    EXPECT_TRUE(sounds(w->run("rightclick alice 2 1 2\nrightclick alice 4 1 4")).empty());
    EXPECT_EQ(node_at(*w, {2, 1, 2}), "doors:door_wood_b_1 0");
    EXPECT_EQ(node_at(*w, {2, 2, 2}), "default:dirt 0");
    EXPECT_EQ(node_at(*w, {4, 1, 4}), "doors:door_wood_t_1 0");
    EXPECT_EQ(node_at(*w, {4, 0, 4}), "doors:door_wood_b_2 0");
}

// Facings run from 0 to 3, so 7 is no valid one. The door still opens from state 1 to 2, and both
// halves must end with the same valid facing, 0.
TEST(Door, AStateByteOutOfRangeTurnsToZero) {
    auto w = door_world();
    w->run("set 2 1 2 doors:door_wood_b_1 7\nset 2 2 2 doors:door_wood_t_1 7\nrightclick alice 2 1 2");
    EXPECT_EQ(node_at(*w, {2, 1, 2}), "doors:door_wood_b_2 0");
    EXPECT_EQ(node_at(*w, {2, 2, 2}), "doors:door_wood_t_2 0");
}

// The door is opened first, so the halves dug are in state 2 but must still yield the plain door
// item. Two nodes vanish and one item comes back, whichever half is dug.
TEST(Door, DiggingEitherHalfGivesOneDoor) {
    for (int y : {1, 2}) {
        auto w = door_world();
        w->run("give alice doors:door_wood\nplace alice 2 0 2 +y\nrightclick alice 2 1 2");
        w->run("dig alice 2 " + std::to_string(y) + " 2");
        EXPECT_EQ(node_at(*w, {2, 1, 2}), "air 0");
        EXPECT_EQ(node_at(*w, {2, 2, 2}), "air 0");
        EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 doors:door_wood"}) << y;
    }
}

// Facing 2 must survive both flips. The last dig takes the open form, which has to drop the closed
// one's item.
TEST(Trapdoor, FlipsKeepingItsFacingAndDigsAsTheClosedOne) {
    auto w = door_world();
    w->run("set 2 1 2 doors:trapdoor 2");
    auto out = w->run("rightclick alice 2 1 2");
    EXPECT_EQ(node_at(*w, {2, 1, 2}), "doors:trapdoor_open 2");
    EXPECT_EQ(sounds(out), std::vector<std::string>{"doors_door_open"});
    out = w->run("rightclick alice 2 1 2");
    EXPECT_EQ(node_at(*w, {2, 1, 2}), "doors:trapdoor 2");
    EXPECT_EQ(sounds(out), std::vector<std::string>{"doors_door_close"});
    w->run("rightclick alice 2 1 2\ndig alice 2 1 2");
    EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 doors:trapdoor"});
}

TEST(Door, RecipesAndWhatTheCreativeListShows) {
    auto w = door_world();
    auto& reg = w->server().registry();
    // Fills a width by height rectangle from the grid's top left corner. Rows are three cells
    // long, so 2 by 3 uses cells 0, 1, 3, 4, 6 and 7.
    auto craft = [&](const std::string& m, int width, int height) {
        std::vector<tv::ItemStack> grid(9);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) grid[y * 3 + x] = tv::ItemStack(m);
        return reg.get_craft_result(grid, 3).item.to_string();
    };
    EXPECT_EQ(craft("default:wood", 2, 3), "doors:door_wood");
    EXPECT_EQ(craft("default:steel_ingot", 2, 3), "doors:door_steel");
    EXPECT_EQ(craft("default:glass", 2, 3), "doors:door_glass");
    EXPECT_EQ(craft("default:obsidian_glass", 2, 3), "doors:door_obsidian_glass");
    EXPECT_EQ(craft("default:wood", 3, 2), "doors:trapdoor 2");
    // These nodes exist only as states of a placed door or trapdoor, so they are hidden from the
    // list; the door item itself, checked next, is not.
    for (const char* half : {"doors:door_glass_b_1", "doors:door_glass_t_2", "doors:trapdoor_open"}) {
        const tv::NodeDef* d = reg.node(half);
        ASSERT_TRUE(d) << half;
        EXPECT_EQ(tv::get_group(d->groups, "not_in_creative_inventory"), 1) << half;
    }
    EXPECT_EQ(tv::get_group(reg.item("doors:door_glass")->groups, "not_in_creative_inventory"), 0);
    EXPECT_TRUE(reg.node("doors:door_glass_t_1")->sunlight_propagates);
    // Four edge tiles share the side image, and the last two are the faces. One face is mirrored,
    // so the picture lines up when seen from the other side.
    EXPECT_EQ(reg.node("doors:door_wood_b_2")->tiles,
              (std::vector<std::string>{"doors_brown.png", "doors_brown.png", "doors_brown.png", "doors_brown.png",
                                        "doors_wood_b.png^[transformfx", "doors_wood_b.png"}));
}

}  // namespace
