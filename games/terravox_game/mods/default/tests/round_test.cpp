// A joined player digs, collects, crafts and places base nodes, all through the console.
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using default_test::base_world;
using default_test::contains;
using default_test::starting;

TEST(PlayerRound, DigCollectCraftPlace) {
    auto w = base_world();
    w->run("join alice\nset 0 0 0 default:dirt_with_grass\nset 0 1 0 default:tree\nset 3 0 0 default:stone");

    // A trunk comes off by hand.
    EXPECT_TRUE(contains(w->run("dig alice 0 1 0"), "dug alice 0 1 0 default:tree"));
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 default:tree"));
    // Stone does not.
    EXPECT_EQ(starting(w->run("dig alice 3 0 0"), "error: ").size(), 1u);

    // Planks, then sticks, then a wooden pick, through the craft grid.
    const std::string steps =
        "invmove alice current_player main 1 current_player craft 1\n"
        "craft alice\n"                                                   // 4 planks
        "invmove alice current_player main 1 current_player craft 1 1\n"
        "craft alice\n"                                                   // 4 sticks
        "invmove alice current_player main 1 current_player craft 1 1\n"
        "invmove alice current_player main 1 current_player craft 2 1\n"
        "invmove alice current_player main 1 current_player craft 3 1\n"
        "invmove alice current_player main 2 current_player craft 5 1\n"
        "invmove alice current_player main 2 current_player craft 8 1\n"
        "craft alice";
    auto out = w->run(steps);
    EXPECT_TRUE(contains(out, "crafted alice default:wood 4"));
    EXPECT_TRUE(contains(out, "crafted alice default:stick 4"));
    EXPECT_TRUE(contains(out, "crafted alice default:pick_wood"));
    EXPECT_TRUE(starting(out, "error: ").empty());

    auto inv = w->run("pinv alice main");
    auto pick = starting(inv, "pinv alice main ");
    int pick_slot = 0;
    for (const auto& line : pick)
        if (line.find("default:pick_wood") != std::string::npos) pick_slot = std::stoi(line.substr(16));
    ASSERT_GT(pick_slot, 0);

    // With the pick the stone comes away as cobble and the pick wears.
    w->run("wield alice " + std::to_string(pick_slot));
    EXPECT_TRUE(contains(w->run("dig alice 3 0 0"), "dug alice 3 0 0 default:stone"));
    tv::Player* alice = w->server().get_player("alice");
    EXPECT_GT(alice->wielded_item().wear, 0);
    bool cobble = false;
    for (const auto& line : w->run("pinv alice main")) cobble |= line.find("default:cobble") != std::string::npos;
    EXPECT_TRUE(cobble);

    // And the cobble goes back where the stone was.
    for (const auto& line : starting(w->run("pinv alice main"), "pinv alice main "))
        if (line.find("default:cobble") != std::string::npos) w->run("wield alice " + line.substr(16, line.find(' ', 16) - 16));
    EXPECT_TRUE(contains(w->run("place alice 0 0 0 +x"), "placed alice 1 0 0 default:cobble"));
    EXPECT_EQ(w->server().get_node({1, 0, 0}).name, "default:cobble");
}

}  // namespace
