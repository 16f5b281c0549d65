/*
 * Runs the death chest through a test world in two ways. The first tests set the node by command
 * and fill its metadata directly, to check storage and the put, take and dig rules apart from any
 * death. The last one kills a player and follows the items, first into a chest and then onto the
 * ground.
 */
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"

namespace {

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A death chest at (3, 1, 3) owned by alice, holding seven dirt.
struct Chest {
    std::unique_ptr<tv::testing::TestWorld> w;
    Chest() {
        w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), std::vector<std::string>{"default", "bones"});
        EXPECT_TRUE(w->started());
        // The chest must be set before its metadata is touched: constructing the node is what
        // gives it the main list.
        w->run("load 0 0 0\nset 3 0 3 default:stone\nset 3 1 3 bones:bones");
        auto meta = w->server().get_meta({3, 1, 3});
        meta.set_string("owner", "alice");
        meta.inventory().set_stack("main", 1, tv::ItemStack("default:dirt", 7));
    }
};

TEST(Bones, HoldsItsOwnerAndMainList) {
    Chest c;
    EXPECT_EQ(c.w->server().get_meta({3, 1, 3}).inventory().get_size("main"), 32);
    auto meta = c.w->run("meta 3 1 3");
    EXPECT_TRUE(contains(meta, "meta 3 1 3 owner=alice"));
    EXPECT_TRUE(contains(meta, "inv 3 1 3 main 1 default:dirt 7"));
}

// A put and a dig must both fail while the dirt is inside; once it is taken out, the same dig
// succeeds.
TEST(Bones, OnlyTakenFromAndDugWhenEmpty) {
    Chest c;
    c.w->run("join bob\ngive bob default:cobble");
    auto out = c.w->run("invmove bob current_player main 1 nodemeta:3,1,3 main 5\ndig bob 3 1 3");
    // One error for the refused put and one for the refused dig.
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("error: ", 0) == 0; }), 2);
    EXPECT_TRUE(contains(c.w->run("meta 3 1 3"), "inv 3 1 3 main 1 default:dirt 7"));
    // The dirt goes to bob's slot 2 because slot 1 still holds the cobble he could not put in.
    out = c.w->run("invmove bob nodemeta:3,1,3 main 1 current_player main 2\ndig bob 3 1 3");
    EXPECT_TRUE(contains(out, "dug bob 3 1 3 bones:bones"));
}

}  // namespace

namespace {

TEST(Bones, ADeathLeavesTheMainListAndGridInAChestOfTheDead) {
    tv::testing::TestWorld w(terravox::catalogue(), {"default", "bones"});
    ASSERT_TRUE(w.started());
    // Some cobble is moved to the craft grid first. Main is emptied before craft, so dirt lands in
    // chest slot 1 and all the cobble joins up as 2 in slot 2.
    w.run("load 0 0 0\nset 5 -1 5 default:stone\nset 7 -1 7 default:stone\nset 7 0 7 default:stone\njoin ann\n"
          "give ann default:dirt 3\ngive ann default:cobble 2\ninvmove ann current_player main 2 current_player craft 5 1\n"
          "tp ann 5 0 5\nhurt ann 100");
    auto meta = w.run("meta 5 0 5");
    EXPECT_TRUE(contains(meta, "meta 5 0 5 owner=ann"));
    EXPECT_TRUE(contains(meta, "inv 5 0 5 main 1 default:dirt 3"));
    EXPECT_TRUE(contains(meta, "inv 5 0 5 main 2 default:cobble 2"));
    EXPECT_TRUE(w.run("pinv ann main").empty());
    EXPECT_TRUE(w.run("pinv ann craft").empty());

    // Where no chest can stand, the items lie at the spot.
    w.run("give ann default:dirt 4\ntp ann 7 0 7\nhurt ann 100");
    // Stone is not buildable_to, so it stays and no chest replaces it.
    EXPECT_EQ(w.server().get_node({7, 0, 7}).name, "default:stone");
    int items = 0;
    for (tv::Object* o : w.server().objects_inside_radius({7, 0, 7}, 1.5))
        if (o->as_entity()) ++items;
    // Ann carried a single stack of 4 dirt, which is dropped as one entity.
    EXPECT_EQ(items, 1);
    EXPECT_TRUE(w.run("pinv ann main").empty());
}

}  // namespace
