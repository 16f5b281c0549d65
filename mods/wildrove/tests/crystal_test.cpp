// Crystal gear: the material's recipes, the soft-touch shovel and the two staffs.
#include "mods/wildrove/tests/world.h"

namespace {

using namespace wildrove_test;
using tv::Pos;

// Builds the world that most of the tests here share. The settings go straight to the world
// helper, so a test can switch creative mode on, and alice is moved to (20,1,20) so that she
// stands clear of the nodes the tests set around the origin.
std::unique_ptr<tv::testing::TestWorld> gear_world(std::vector<std::pair<std::string, std::string>> settings = {}) {
    auto w = world(wildrove::package(), kEnabled, std::move(settings));
    w->run("join alice\ntp alice 20 1 20");
    return w;
}

// Reads one inventory slot through the printed listing, and gives an empty string when no line
// carries that slot number, which is how a worn-out tool shows up. Slot numbers start at 1. The
// space after the number in the prefix keeps slot 1 from matching slot 10.
std::string slot(tv::testing::TestWorld& w, int n) {
    // The text "pinv alice main " is 16 characters long, so searching for a space from index 16
    // skips the slot number, whatever its digits, and the rest of the line is the item with its
    // count and wear.
    for (const auto& l : w.run("pinv alice main"))
        if (l.rfind("pinv alice main " + std::to_string(n) + " ", 0) == 0) return l.substr(l.find(' ', 16) + 1);
    return "";
}

TEST(SoftTouchShovel, LiftsEarthWholeAndWears) {
    auto w = gear_world();
    w->run("give alice wildrove:shovel_crystal\nset 0 0 0 default:stone\nset 0 1 0 default:dirt_with_grass\n"
           "set 0 2 0 default:sand");
    // The three seconds of stepping give the sand at y 2 time to drop into the gap that the lifted
    // node leaves at y 1. Without them the two position checks below would still see the sand in
    // its old place.
    auto used = w->run("use alice 0 1 0 +y\nstep 3");
    auto sounds = starting(used, "sound: default_dirt_footstep gain=0.35 ");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NE(sounds[0].find("pos=(0,1,0)"), std::string::npos) << sounds[0];
    EXPECT_EQ(slot(*w, 2), "default:dirt_with_grass");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "default:sand") << "the sand above falls";
    EXPECT_EQ(name_at(*w, {0, 2, 0}), "air");
    // An item prints as name, count and wear once it has wear. One lift costs 65535 / 100, which
    // integer division makes 655, so the slot reads "wildrove:shovel_crystal 1 655".
    EXPECT_EQ(slot(*w, 1), "wildrove:shovel_crystal 1 " + std::to_string(65535 / 100));
    // A coloured grass dirt comes back as itself, not as the dirt it drops.
    w->run("set 2 0 0 wildrove:jungle_dirt\nuse alice 2 0 0 +y");
    // The shovel holds slot 1 and the grass dirt slot 2. As the jungle dirt is a different item it
    // cannot stack with either and lands in slot 3.
    EXPECT_EQ(slot(*w, 3), "wildrove:jungle_dirt");
}

// A refused use must leave no trace: the node stays, the shovel gains no wear, no sound plays and
// the log stays silent. That last point differs from the light staff, which does report a
// protected node.
TEST(SoftTouchShovel, RefusesQuietly) {
    struct Case { const char* what; const char* node; bool protect; bool full; };
    const Case cases[] = {
        {"stone is not crumbly", "default:stone", false, false},
        {"protected", "default:dirt", true, false},
        {"full inventory keeps the node", "default:dirt", false, true},
    };
    for (const Case& c : cases) {
        auto w = gear_world();
        w->run(std::string("give alice wildrove:shovel_crystal\nset 0 0 0 ") + c.node);
        if (c.protect) w->run("protect -5 -5 -5 5 5 5 bob");
        if (c.full) fill_main(*w, "alice");
        // Drops what the setup printed, so the log and sound checks below judge the use alone.
        w->clear_output();
        w->run("use alice 0 0 0 +y");
        EXPECT_EQ(name_at(*w, {0, 0, 0}), c.node) << c.what;
        // The bare name, with no count and wear behind it, is how an unworn tool prints, so even a
        // single unit of wear would fail this comparison.
        EXPECT_EQ(slot(*w, 1), "wildrove:shovel_crystal") << c.what << ": no wear";
        EXPECT_TRUE(starting(w->output(), "log: action: protection violation").empty()) << c.what;
        EXPECT_TRUE(starting(w->output(), "sound:").empty()) << c.what;
    }
    // With room again the same node is lifted.
    auto w = gear_world();
    w->run("give alice wildrove:shovel_crystal\ngive alice default:dirt 98\nset 0 0 0 default:dirt");
    // Filling comes after the 98 dirt are given, so no slot is left empty and the lifted node can
    // go nowhere but onto that stack. This shows that the shovel asks whether the item fits, not
    // whether a slot is free.
    fill_main(*w, "alice");
    w->run("use alice 0 0 0 +y");
    EXPECT_EQ(name_at(*w, {0, 0, 0}), "air") << "one more dirt fits on the stack of 98";
    EXPECT_EQ(slot(*w, 2), "default:dirt 99");
}

// One stone is used twice, going to glostone and back, and then a dirt node is used that the staff
// cannot change. The expected wear counts all three uses, so a use without effect costs as much as
// one that works.
TEST(LightStaff, TurnsStoneToGloStoneAndBackWithWear) {
    for (bool creative : {false, true}) {
        auto w = gear_world({{"creative_mode", creative ? "true" : "false"}});
        w->run("give alice wildrove:light_staff\nset 0 0 0 default:stone\nset 2 0 0 default:dirt");
        w->run("use alice 0 0 0 +y");
        EXPECT_EQ(name_at(*w, {0, 0, 0}), "wildrove:glostone");
        w->run("use alice 0 0 0 +y");
        EXPECT_EQ(name_at(*w, {0, 0, 0}), "default:stone");
        w->run("use alice 2 0 0 +y");
        EXPECT_EQ(name_at(*w, {2, 0, 0}), "default:dirt");
        // 65535 / 99 is 661 in integer division, so three uses add up to 1983. In creative mode
        // the staff does not wear, and the zero selects the bare item name in the check below.
        int wear = creative ? 0 : 3 * (65535 / 99);
        EXPECT_EQ(slot(*w, 1), wear ? "wildrove:light_staff 1 " + std::to_string(wear) : "wildrove:light_staff")
            << (creative ? "creative" : "survival");
    }
    // A hundred uses wear it out.
    auto w = gear_world();
    w->run("give alice wildrove:light_staff\nset 0 0 0 default:stone");
    // After 99 uses the wear is 99 * 661 = 65439, still within 65535. The next use would bring it
    // to 66100, past the limit, so the staff breaks and its slot is empty. Rounding the cost per
    // use differently would shift the use on which it breaks.
    for (int i = 0; i < 99; ++i) w->run("use alice 0 0 0 +y");
    EXPECT_EQ(slot(*w, 1), "wildrove:light_staff 1 " + std::to_string(99 * (65535 / 99)));
    w->run("use alice 0 0 0 +y");
    EXPECT_EQ(slot(*w, 1), "");
}

TEST(LightStaff, ProtectedStoneIsReportedAndNotWorn) {
    auto w = gear_world();
    w->run("give alice wildrove:light_staff\nset 0 0 0 default:stone\nprotect -5 -5 -5 5 5 5 bob");
    w->clear_output();
    w->run("use alice 0 0 0 +y");
    EXPECT_EQ(name_at(*w, {0, 0, 0}), "default:stone");
    EXPECT_EQ(slot(*w, 1), "wildrove:light_staff");
    EXPECT_FALSE(starting(w->output(), "log: action: protection violation: alice at (0,0,0)").empty());
}

TEST(GillyStaff, RefillsBreathBelowTen) {
    auto w = gear_world();
    w->run("give alice wildrove:crystal_gilly_staff");
    tv::Player* alice = w->server().get_player("alice");
    ASSERT_TRUE(alice);
    // Breath below ten is raised to exactly ten, including from zero, while ten and eleven stay as
    // they are. The last pair matters because simply setting ten would take a point away from a
    // player who has eleven.
    for (auto [before, after] : {std::pair{3, 10}, std::pair{0, 10}, std::pair{10, 10}, std::pair{11, 11}}) {
        alice->set_breath(before);
        // No position is given, so the staff has to work without pointing at a node.
        w->run("use alice");
        EXPECT_EQ(alice->breath(), after) << before;
    }
    EXPECT_EQ(slot(*w, 1), "wildrove:crystal_gilly_staff");
}

TEST(Crystal, MaterialRecipesAndTools) {
    auto w = gear_world();
    const auto& reg = w->server().registry();
    // Lays out nine cells row by row on a grid three wide. An empty string becomes an empty stack
    // instead of being skipped, because a shaped recipe depends on where the gaps are.
    auto craft = [&](std::vector<std::string> cells) {
        std::vector<tv::ItemStack> grid;
        for (auto& c : cells) grid.push_back(c.empty() ? tv::ItemStack() : tv::ItemStack(c));
        return reg.get_craft_result(grid, 3).item.to_string();
    };
    const std::string I = "wildrove:crystal_ingot", S = "default:steel_ingot", M = "default:mese_crystal",
                      K = "wildrove:crystal_spike";
    EXPECT_EQ(craft({M, K, "", K, M, "", "", "", ""}), I);
    EXPECT_EQ(craft({I, I, I, I, I, I, I, I, I}), "wildrove:crystal_block");
    EXPECT_EQ(craft({"wildrove:crystal_block", "", "", "", "", "", "", "", ""}), I + " 9");
    EXPECT_EQ(craft({"", I, "", "", I, "", "", S, ""}), "wildrove:sword_crystal");
    EXPECT_EQ(craft({I, I, "", I, S, "", "", S, ""}), "wildrove:axe_crystal");
    EXPECT_EQ(craft({I, I, I, "", S, "", "", S, ""}), "wildrove:pick_crystal");
    EXPECT_EQ(craft({"", I, "", "", S, "", "", S, ""}), "wildrove:shovel_crystal");
    // The mosses surround the ingot in the middle cell and a second ingot sits below it, so two
    // ingots and five different mosses make one staff.
    EXPECT_EQ(craft({"wildrove:green_moss", "wildrove:gray_moss", "wildrove:fiery_moss", "wildrove:crystal_moss", I,
                     "wildrove:mushroom_moss", "", I, ""}),
              "wildrove:crystal_gilly_staff");
    EXPECT_EQ(craft({"wildrove:illumishroom", M, "wildrove:illumishroom", "wildrove:illumishroom2", S,
                     "wildrove:illumishroom2", "wildrove:illumishroom3", S, "wildrove:illumishroom3"}),
              "wildrove:light_staff");

    // The pick digs stone at its level-3 time; the spike hurts whoever stands in it.
    const tv::ItemDef* pick = reg.item("wildrove:pick_crystal");
    // Stops the test here if the pick or its capabilities are missing, since the lines below
    // dereference both.
    ASSERT_TRUE(pick && pick->tool_capabilities);
    EXPECT_EQ(pick->tool_capabilities->groupcaps.at("cracky").times.at(3), 0.40);
    EXPECT_EQ(pick->tool_capabilities->max_drop_level, 3);
    EXPECT_EQ(reg.node("wildrove:crystal_spike")->damage_per_second, 1);
    EXPECT_EQ(reg.node("wildrove:crystal_spike")->light_source, 7);
    EXPECT_EQ(reg.node("wildrove:crystal_block")->light_source, 9);
    w->run("give alice wildrove:pick_crystal\nwield alice 1\nset 0 0 0 default:stone\nset 0 1 0 wildrove:crystal_spike\ndig alice 0 1 0");
    // The pick keeps slot 1, so the dug spike shows up in slot 2 as itself.
    EXPECT_EQ(slot(*w, 2), "wildrove:crystal_spike");
}

}  // namespace

namespace {

using namespace wildrove_test;

TEST(Crystal, SpikesHurtAndQuicksandTakesBreath) {
    auto w = world();
    w->run("join alice\nset 0 0 0 default:stone\nset 0 1 0 wildrove:crystal_spike\ntp alice 0 1 0");
    tv::Player* alice = w->server().get_player("alice");
    ASSERT_TRUE(alice);
    // Health is read after the teleport and before any time passes, so the loss measured below
    // comes from the three seconds spent in the spike.
    int hp = alice->hp();
    w->run("step 3");
    EXPECT_LT(alice->hp(), hp) << "standing in a spike hurts";

    // Three quicksand nodes are stacked from the feet upwards so that the head is inside one too.
    // Breath depends on the node at the head, and a single node at the feet would not take any.
    w->run("set 5 0 5 default:stone\nset 5 1 5 wildrove:quicksand2\nset 5 2 5 wildrove:quicksand2\nset 5 3 5 wildrove:quicksand2\ntp alice 5 1 5");
    // The spike has already cost health, so it is put back to 20 before the second half, which is
    // about breath alone.
    w->server().set_hp(*alice, 20);
    int breath = alice->breath();
    w->run("step 3");
    EXPECT_LT(alice->breath(), breath) << "a head in quicksand loses breath";
}

}  // namespace
