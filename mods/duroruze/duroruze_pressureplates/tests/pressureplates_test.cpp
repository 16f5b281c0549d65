// Pressure plates pressed by players and dropped items, feeding a lamp beside and one
// under the floor.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

// Each pair is the released node and the pressed node that the timer swaps in for it.
const std::string WOOD = "duroruze_pressureplates:pressure_plate_wood_off", WOOD_ON = "duroruze_pressureplates:pressure_plate_wood_on";
const std::string STONE = "duroruze_pressureplates:pressure_plate_stone_off", STONE_ON = "duroruze_pressureplates:pressure_plate_stone_on";
const std::string LAMP = "duroruze_lamp:lamp_off", LAMP_ON = "duroruze_lamp:lamp_on";

// A plate at (0,1,0) on the floor, a lamp beside it and one two below it, under the floor.
std::unique_ptr<tv::testing::TestWorld> plate_world(const std::string& plate = WOOD) {
    auto p = CIRCUIT_PACKAGES;
    p.push_back("duroruze_pressureplates");
    auto w = world(p);
    stone(*w, {-3, 0, -3}, {3, 0, 3});
    // The floor at height 0 separates the plate at 1 from the lamp at -1, so that lamp can only be
    // lit by the plate's forcing of the node two below.
    w->run("join sam\nset 1 1 0 " + LAMP + "\nset 0 -1 0 " + LAMP + "\nset 0 1 0 " + plate);
    // Three nodes away, well outside radius 1, so the plate starts released.
    w->server().get_player("sam")->set_pos({0, 1, 3});
    idle(*w);
    return w;
}

}  // namespace

TEST(PressurePlate, APlayerStandingOnItLightsTheLamps) {
    auto w = plate_world();
    tv::Player* sam = w->server().get_player("sam");
    // 0.5625 is the top of a released plate at height 1 (1 - 7/16), where a standing player's feet
    // are. It lies inside the window from 0 to 1.
    sam->set_pos({0.2, 0.5625, 0});
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), WOOD_ON) << "within one tick";
    // The plate changes on its own tick; the lamps are given a little longer for the signal to
    // reach them.
    w->run("step 0.2");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP_ON);
    EXPECT_EQ(name_at(*w, {0, -1, 0}), LAMP_ON) << "through the floor";
    // Keeps pressed while the player stays; released one tick after they leave radius 1.
    w->run("step 1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), WOOD_ON);
    sam->set_pos({0, 0.5625, 3});
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), WOOD);
    w->run("step 0.2");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP);
    EXPECT_EQ(name_at(*w, {0, -1, 0}), LAMP);
}

// Shows that the height counts for pressing but not for holding.
TEST(PressurePlate, TheHeightWindow) {
    auto w = plate_world();
    tv::Player* sam = w->server().get_player("sam");
    // Above the window but within radius 1: does not press a released plate...
    sam->set_pos({0, 1.3, 0});
    w->run("step 0.5");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), WOOD);
    // ...but keeps a pressed one pressed.
    tv::Entity* item = w->server().add_item({0.6, 0.6, 0.6}, tv::ItemStack("default:dirt"));
    ASSERT_TRUE(item);
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), WOOD_ON) << "a dropped item beside it, low enough, presses it";
    // With the item gone, sam at 1.3 is the one object left in the radius. That is enough to keep
    // the list from being empty, so the release branch is not taken.
    w->server().remove_object(item->id());
    w->run("step 0.5");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), WOOD_ON) << "the player above keeps it pressed";
    sam->set_pos({0, 1, 3});
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), WOOD);
}

// Digging skips the timer's release branch, so the lamp under the floor relies on the
// after_dig_node hook of the pressed plate.
TEST(PressurePlate, DugWhilePressedSwitchesOffWhatItFed) {
    auto w = plate_world(STONE);
    tv::Player* sam = w->server().get_player("sam");
    sam->set_pos({0, 0.5625, 0.3});
    w->run("step 0.3");
    ASSERT_EQ(name_at(*w, {0, -1, 0}), LAMP_ON);
    // Registration gives wood sounds to any pressed plate, whatever it is made of.
    EXPECT_EQ(w->server().registry().node(STONE_ON)->sounds, w->server().registry().node(WOOD_ON)->sounds);
    EXPECT_TRUE(w->server().registry().node(STONE_ON)->sounds.footstep) << "wood sounds while pressed";
    w->run("dig sam 0 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "air");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP);
    EXPECT_EQ(name_at(*w, {0, -1, 0}), LAMP);
    w->run("pinv sam main");
    // The pressed node was dug, yet the released item is what arrives.
    EXPECT_TRUE(w->has_line("pinv sam main 1 " + STONE));
}

TEST(PressurePlate, NodesAndRecipes) {
    auto w = plate_world();
    const tv::NodeDef* off = w->server().registry().node(STONE);
    EXPECT_EQ(off->description, "Stone Pressure Plate");
    EXPECT_FALSE(off->sounds.footstep || off->sounds.dug) << "no node sounds while released";
    EXPECT_EQ(off->tiles, (std::vector<std::string>{"kervo_pressure_plate_stone_off.png", "kervo_pressure_plate_stone_off.png",
                                                    "kervo_pressure_plate_stone_off_edges.png"}));
    EXPECT_EQ(w->server().registry().node(WOOD)->description, "Wooden Pressure Plate");
    EXPECT_EQ(drop_of(*w, WOOD_ON), WOOD);
    EXPECT_EQ(craft(*w, {"default:wood", "default:wood", "", "", "", "", "", "", ""}), WOOD);
    EXPECT_EQ(craft(*w, {"default:cobble", "default:cobble", "", "", "", "", "", "", ""}), STONE);
    // The plate came from a set command, not from a player, so this shows that on_construct starts
    // the timer in that case too.
    EXPECT_TRUE(w->server().get_node_timer({0, 1, 0}).is_started());
}
