#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"

namespace {

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct Death {
    std::unique_ptr<tv::testing::TestWorld> w;
    Death() {
        w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), std::vector<std::string>{"default", "bones"});
        EXPECT_TRUE(w->started());
        w->run("load 0 0 0\njoin alice\nset 3 0 3 default:stone\ntp alice 3 1 3");
    }
};

TEST(Bones, WhatTheDeadCarriedGoesIntoAChestTheyOwn) {
    Death d;
    tv::Player* alice = d.w->server().get_player("alice");
    ASSERT_TRUE(alice);
    alice->inventory().add_item("main", tv::ItemStack("default:dirt", 7));
    alice->inventory().add_item("main", tv::ItemStack("default:pick_stone"));
    alice->inventory().set_stack("craft", 5, tv::ItemStack("default:stick", 2));
    d.w->run("hurt alice 100");
    ASSERT_EQ(d.w->server().get_node({3, 1, 3}).name, "bones:bones");
    auto meta = d.w->run("meta 3 1 3");
    EXPECT_TRUE(contains(meta, "meta 3 1 3 owner=alice"));
    EXPECT_TRUE(contains(meta, "inv 3 1 3 main 1 default:dirt 7"));
    EXPECT_TRUE(contains(meta, "inv 3 1 3 main 2 default:pick_stone"));
    EXPECT_TRUE(contains(meta, "inv 3 1 3 main 3 default:stick 2"));
    tv::Player* again = d.w->server().get_player("alice");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->inventory().is_empty("main"));
    EXPECT_TRUE(again->inventory().is_empty("craft"));
}

TEST(Bones, NoChestWhereNoneCanStandAndNothingIsLost) {
    Death d;
    d.w->run("set 3 1 3 default:cobble");
    tv::Player* alice = d.w->server().get_player("alice");
    alice->inventory().add_item("main", tv::ItemStack("default:dirt", 7));
    d.w->run("hurt alice 100");
    EXPECT_EQ(d.w->server().get_node({3, 1, 3}).name, "default:cobble");
    EXPECT_TRUE(contains(d.w->run("pinv alice main"), "pinv alice main 1 default:dirt 7"));
}

TEST(Bones, OnlyTakenFromAndDugWhenEmpty) {
    Death d;
    d.w->server().get_player("alice")->inventory().add_item("main", tv::ItemStack("default:dirt", 7));
    d.w->run("hurt alice 100\njoin bob\ngive bob default:cobble");
    auto out = d.w->run("invmove bob current_player main 1 nodemeta:3,1,3 main 5\ndig bob 3 1 3");
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("error: ", 0) == 0; }), 2);
    out = d.w->run("invmove bob nodemeta:3,1,3 main 1 current_player main 2\ndig bob 3 1 3");
    EXPECT_TRUE(contains(out, "dug bob 3 1 3 bones:bones"));
}

}  // namespace
