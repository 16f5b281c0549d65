// Inventory actions between player, node and detached inventories: refusals, allow counts,
// endless takes and crafting through the preview. Nothing is lost or duplicated.
#include <gtest/gtest.h>
#include "engine/players/player_area.h"
#include "engine/players/tests/fixture.h"

namespace tv::players_test {
namespace {

// Adds up the item over all lists of the inventory, the craft grid and the preview included. A
// move within one inventory therefore leaves the sum alone, but an item offered in craftpreview
// counts as well.
int count_of(const Inventory& inv, const std::string& item) {
    int n = 0;
    for (auto& [name, list] : inv.lists())
        for (auto& s : list.slots)
            if (s.name == item) n += s.count;
    return n;
}

TEST(InventoryActions, BadMovesAreRefusedAndChangeNothing) {
    World w;
    // The chest is within reach of the spawn point, so the cases that name it fail for the reason
    // they list and not for distance.
    w.s().set_node({2, 1, 2}, Node("ptest:chest"));
    // The gems land in slot 1 and the bricks in slot 2. Slot 3 stays empty, which the case about
    // an empty source needs.
    w.run("join sam\njoin kim\ngive sam ptest:gem 5\ngive sam ptest:brick 3");
    struct Case { const char* line; const char* refusal; };
    // The cases share one world, so a move that went through by mistake would spoil the ones after
    // it. Two of them look alike but differ: 1,1,1 is near and has no inventory, while 9,1,9 is
    // refused for its distance. Each refusal is only the beginning of the message, so the measured
    // distance after the bracket stays open.
    const Case cases[] = {
        {"invmove sam current_player main 40 current_player main 2", "slot 40 out of range for list main (1 to 32)"},
        {"invmove sam current_player main 0 current_player main 2", "slot 0 out of range for list main"},
        {"invmove sam current_player main 1 nodemeta:2,1,2 main 5", "slot 5 out of range for list main (1 to 4)"},
        {"invmove sam current_player nosuch 1 current_player main 2", "no list nosuch in player:sam"},
        {"invmove sam current_player main 1 nodemeta:1,1,1 main 1", "unknown inventory nodemeta:1,1,1"},
        {"invmove sam current_player main 1 nodemeta:9,1,9 main 1", "sam cannot reach 9 1 9 ("},
        {"invmove sam current_player main 1 detached:nowhere main 1", "unknown inventory detached:nowhere"},
        {"invmove sam current_player main 1 somewhere main 1", "bad location somewhere"},
        {"invmove sam current_player main 1 player:kim main 1", "cannot reach the inventory of kim"},
        {"invmove sam current_player main 3 current_player main 1", "slot 3 of main is empty"},
        {"invmove sam current_player main 1 current_player main 1", "the same slot"},
        {"invmove sam current_player main 1 current_player craftpreview 1", "list craftpreview takes no items"},
        {"invmove sam current_player main 1 current_player craftresult 1", "list craftresult takes no items"},
        {"invmove sam current_player main 1 nodemeta:2,1,2 main 1 0", "bad count 0"},
        {"invmove sam current_player main 1 nodemeta:2,1,2 main x", "bad slot x"},
        {"invmove sam current_player craftpreview 1 current_player main 5", "nothing to craft"},
    };
    for (auto& c : cases) {
        auto out = w.run(c.line);
        EXPECT_TRUE(contains(out, std::string("error: ") + c.refusal)) << c.line << ": " << ::testing::PrintToString(out);
    }
    Player& sam = *w.s().get_player("sam");
    // The sums cover the player's lists, so a gem that had slipped into the craft grid would not
    // show here. One lost, doubled or moved to the chest would.
    EXPECT_EQ(count_of(sam.inventory(), "ptest:gem"), 5);
    EXPECT_EQ(count_of(sam.inventory(), "ptest:brick"), 3);
    EXPECT_TRUE(w.s().get_meta({2, 1, 2}).inventory().is_empty("main"));
}

TEST(InventoryActions, MovesMergeSplitAndSwap) {
    World w;
    w.run("join sam\ngive sam ptest:gem 5\ngive sam ptest:brick 3");
    // The reference stays in use across the console lines and shows what each of them left behind.
    Inventory& inv = w.s().get_player("sam")->inventory();
    // The last number is the count to move; without it the whole stack is offered. The reply names
    // how many items went across, here 2 of 5.
    EXPECT_TRUE(contains(w.run("invmove sam current_player main 1 current_player main 4 2"), "invmove sam 2"));
    EXPECT_EQ(inv.get_stack("main", 1), ItemStack("ptest:gem", 3));
    EXPECT_EQ(inv.get_stack("main", 4), ItemStack("ptest:gem", 2));
    // Equal items merge: 2 from slot 4 join the 3 in slot 1 and make 5 again.
    w.run("invmove sam current_player main 4 current_player main 1");
    EXPECT_EQ(inv.get_stack("main", 1), ItemStack("ptest:gem", 5));
    // A whole stack onto another item swaps the two.
    w.run("invmove sam current_player main 1 current_player main 2");
    EXPECT_EQ(inv.get_stack("main", 1), ItemStack("ptest:brick", 3));
    EXPECT_EQ(inv.get_stack("main", 2), ItemStack("ptest:gem", 5));
    // Part of a stack onto another item has nowhere to go.
    EXPECT_TRUE(contains(w.run("invmove sam current_player main 1 current_player main 2 1"), "error: slot 2 of main holds another item"));
    // A stack moves only as far as the slot has room.
    inv.set_stack("main", 5, ItemStack("ptest:gem", 98));
    // Slot 5 holds 98 of at most 99, so 1 of the 5 gems moves and 4 stay behind. The sum is 103
    // before and after.
    EXPECT_TRUE(contains(w.run("invmove sam current_player main 2 current_player main 5"), "invmove sam 1"));
    EXPECT_EQ(inv.get_stack("main", 2), ItemStack("ptest:gem", 4));
    EXPECT_EQ(inv.get_stack("main", 5), ItemStack("ptest:gem", 99));
}

TEST(InventoryActions, DetachedInventoriesAndTheirCallbacks) {
    World w;
    // The callbacks keep copies of this pointer, so they write into the same list that the test
    // reads at the end.
    auto seen = std::make_shared<std::vector<std::string>>();
    DetachedInventoryCallbacks cb;
    cb.allow_take = [](Server&, Inventory&, const std::string&, int, const ItemStack&, Player*) { return -1; };  // endless source
    cb.allow_put = [](Server&, Inventory&, const std::string&, int, const ItemStack& st, Player*) {
        // A gem stack may go in whole, while 0 for anything else refuses the put.
        return st.name == "ptest:gem" ? st.count : 0;
    };
    cb.on_take = [seen](Server&, Inventory&, const std::string& l, int i, const ItemStack& st, Player* p) {
        seen->push_back("take " + l + " " + std::to_string(i) + " " + st.to_string() + " " + p->name());
    };
    cb.on_put = [seen](Server&, Inventory&, const std::string& l, int i, const ItemStack& st, Player* p) {
        seen->push_back("put " + l + " " + std::to_string(i) + " " + st.to_string() + " " + p->name());
    };
    Inventory& shop = w.s().create_detached_inventory("shop", cb);
    // Slot 1 is the endless source and slot 2 stays free for the puts. The size has to be set
    // before the stack, as the slot does not exist until then.
    shop.set_size("main", 2);
    shop.set_stack("main", 1, ItemStack("ptest:core", 10));
    // The third argument is the owner, the one player who gets at this inventory. With no
    // callbacks given, sam's own put goes through unhindered.
    w.s().create_detached_inventory("samsbag", {}, "sam").set_size("main", 1);

    w.run("join sam\njoin kim\ngive sam ptest:gem 4\ngive sam ptest:brick 1");
    Player& sam = *w.s().get_player("sam");
    EXPECT_TRUE(contains(w.run("invmove sam detached:shop main 1 current_player main 5 3"), "invmove sam 3"));
    EXPECT_EQ(shop.get_stack("main", 1), ItemStack("ptest:core", 10));  // endless: the source keeps its items
    EXPECT_EQ(sam.inventory().get_stack("main", 5), ItemStack("ptest:core", 3));
    // The brick meets the 0 from allow_put. It stays in slot 2, from where it goes into the bag at
    // the end of the test.
    EXPECT_TRUE(contains(w.run("invmove sam current_player main 2 detached:shop main 2"), "error: the put was not allowed"));
    EXPECT_TRUE(contains(w.run("invmove sam current_player main 1 detached:shop main 2"), "invmove sam 4"));
    // There is one entry for each move that took place and none for the refused brick. The stack
    // in an entry is what moved: 3 cores, not the 10 in the slot.
    std::vector<std::string> expected = {"take main 1 ptest:core 3 sam", "put main 2 ptest:gem 4 sam"};
    EXPECT_EQ(*seen, expected);

    // The bag is still empty here, and yet the answer names the owner: kim is turned away before
    // the slot's contents matter.
    EXPECT_TRUE(contains(w.run("invmove kim detached:samsbag main 1 current_player main 1"), "error: detached:samsbag belongs to sam"));
    EXPECT_TRUE(contains(w.run("invmove sam current_player main 2 detached:samsbag main 1"), "invmove sam 1"));
}

TEST(InventoryActions, PlayerCallbacksCountAndSeeEveryAction) {
    auto seen = std::make_shared<std::vector<std::string>>();
    auto hooks = testing::test_package("invhooks", [seen](Server& s) {
        s.register_allow_player_inventory_action([](Server&, Player&, const std::string& action, const InventoryAction& a) {
            // Only moves within the player's inventory are cut to 2; the other actions may have
            // the full count.
            return action == "move" ? std::min(a.count, 2) : a.count;
        });
        s.register_on_player_inventory_action([seen](Server&, Player& p, const std::string& action, const InventoryAction& a) {
            // Notes the count that really moved, after the limits were applied, and not the one
            // asked for.
            seen->push_back(action + " " + a.from_list + ">" + a.to_list + " " + std::to_string(a.count));
        });
    }, {"ptest"});
    testing::TestWorld tw({fixture_package(), hooks}, {}, {{"mg_name", "singlenode"}});
    prepare_ground(tw.server());
    tw.server().set_node({2, 1, 2}, Node("ptest:chest"));
    tw.run("join sam\ngive sam ptest:gem 5");
    EXPECT_TRUE(contains(tw.run("invmove sam current_player main 1 current_player main 2"), "invmove sam 2"));
    // Slot 1 has 3 gems left. The player hook allows all 3, since this is a take and not a move,
    // but the chest lets in 2, and the lower number wins.
    EXPECT_TRUE(contains(tw.run("invmove sam current_player main 1 nodemeta:2,1,2 main 1"), "invmove sam 2"));
    // Putting something into a chest is a take when seen from the player's inventory. In
    // "main>main" the first list is then the player's and the second the chest's.
    std::vector<std::string> expected = {"move main>main 2", "take main>main 2"};
    EXPECT_EQ(*seen, expected);
}

TEST(InventoryActions, CraftingThroughThePreviewLeavesReplacements) {
    World w;
    w.run("join sam\ngive sam ptest:bowl 2\ngive sam ptest:core 2");
    Player& sam = *w.s().get_player("sam");
    // Slots 5 and 9 are the middle and the last corner of the 3 by 3 grid. The recipe is
    // shapeless, so any two slots would do. One item goes into each, so one craft uses up the
    // core.
    w.run("invmove sam current_player main 1 current_player craft 5 1\n"
          "invmove sam current_player main 2 current_player craft 9 1");
    EXPECT_EQ(sam.inventory().get_stack("craftpreview", 1), ItemStack("ptest:gem", 1));
    // Taking from the preview is what crafts: the gem moves to main and the grid pays for it in
    // the same step.
    EXPECT_TRUE(contains(w.run("invmove sam current_player craftpreview 1 current_player main 10"), "invmove sam 1"));
    EXPECT_EQ(sam.inventory().get_stack("main", 10), ItemStack("ptest:gem", 1));
    // The bowl stays in the grid, the core is used; the preview follows the grid.
    EXPECT_EQ(sam.inventory().get_stack("craft", 5), ItemStack("ptest:bowl", 1));
    EXPECT_TRUE(sam.inventory().get_stack("craft", 9).empty());
    EXPECT_TRUE(sam.inventory().get_stack("craftpreview", 1).empty());
    // One bowl is in main and one in the grid, which makes 2 as before. Of the 2 cores, 1 is left
    // in main.
    EXPECT_EQ(count_of(sam.inventory(), "ptest:bowl"), 2);
    EXPECT_EQ(count_of(sam.inventory(), "ptest:core"), 1);
    // The grid holds only the bowl now, so no recipe matches. The core left in main is not drawn
    // in to complete one.
    EXPECT_TRUE(contains(w.run("craft sam"), "error: nothing to craft"));
}

TEST(InventoryActions, LocationsParseAndPrint) {
    struct Case { const char* text; bool ok; const char* printed; };
    // current_player turns into the acting player's name while parsing and prints as such. The bad
    // ones are a coordinate too few, text after the last number, a missing name and a kind that
    // does not exist.
    const Case cases[] = {
        {"current_player", true, "player:sam"},
        {"player:kim", true, "player:kim"},
        {"nodemeta:1,-2,3", true, "nodemeta:1,-2,3"},
        {"detached:armor_sam", true, "detached:armor_sam"},
        {"nodemeta:1,2", false, ""},
        {"nodemeta:1,2,3x", false, ""},
        {"player:", false, ""},
        {"detached:", false, ""},
        {"chest", false, ""},
    };
    for (auto& c : cases) {
        auto loc = InvLocation::parse(c.text, "sam");
        // This stops the test on a mismatch, because the next line reads the value of loc.
        ASSERT_EQ(loc.has_value(), c.ok) << c.text;
        if (c.ok) { EXPECT_EQ(loc->to_string(), c.printed); }
    }
    // With no acting player there is nobody current_player could stand for.
    EXPECT_FALSE(InvLocation::parse("current_player", "").has_value());
}

}  // namespace
}  // namespace tv::players_test
