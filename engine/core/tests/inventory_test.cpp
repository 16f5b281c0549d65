/*
 * Exercises Inventory through its public calls: slot numbering, filling, searching, removing,
 * whole lists and copies. Each test builds its own inventory, and the steps within a test build on
 * one another, so the expected counts depend on the order of the calls. Tests that need small
 * stacks or an alias pass a SmallStacks lookup to the constructor; the others use an inventory
 * without one.
 */
#include "engine/core/inventory.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// A limit of 10 lets a few slots fill up with small numbers, and a pick is limited to 1.
class SmallStacks : public ItemLookup {
public:
    int stack_max_of(const std::string& name) const override { return name == "default:pick" ? 1 : 10; }
    std::string resolve_alias(const std::string& name) const override {
        return name == "old:stone" ? "default:stone" : name;
    }
};

TEST(Inventory, SlotsAreOneBased) {
    Inventory inv;
    inv.set_size("main", 3);
    EXPECT_EQ(inv.get_size("main"), 3);
    EXPECT_EQ(inv.get_size("missing"), 0);
    EXPECT_TRUE(inv.set_stack("main", 1, ItemStack("default:stone", 2)));
    EXPECT_TRUE(inv.set_stack("main", 3, ItemStack("default:dirt", 1)));
    // Covers zero, a negative index, the first one past the end and one far past it. Writing must
    // report false and reading must give an empty stack.
    const int refused[] = {0, -1, 4, 1000};
    for (int i : refused) {
        EXPECT_FALSE(inv.set_stack("main", i, ItemStack("default:dirt", 1))) << i;
        EXPECT_TRUE(inv.get_stack("main", i).empty()) << i;
    }
    EXPECT_FALSE(inv.set_stack("missing", 1, ItemStack("default:dirt", 1)));
    EXPECT_EQ(inv.get_stack("main", 1), ItemStack("default:stone", 2));
    EXPECT_EQ(inv.get_stack("main", 3), ItemStack("default:dirt", 1));
    // Shrinking the list drops the stack that was in slot 3.
    inv.set_size("main", 2);
    EXPECT_TRUE(inv.get_stack("main", 3).empty());
    EXPECT_EQ(inv.get_list("main").size(), 2u);
}

TEST(Inventory, AddFillsMatchingStacksFirst) {
    SmallStacks items;
    Inventory inv(&items);
    inv.set_size("main", 4);
    inv.set_stack("main", 3, ItemStack("default:stone", 8));
    // Slot 3 holds 8 and takes 2 of the 15 although slot 1 is free. The other 13 go to empty
    // slots, 10 in slot 1 and 3 in slot 2.
    ItemStack left = inv.add_item("main", ItemStack("default:stone", 15));
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(inv.get_stack("main", 3).count, 10);
    EXPECT_EQ(inv.get_stack("main", 1).count, 10);
    EXPECT_EQ(inv.get_stack("main", 2).count, 3);
    // The alias has to merge with the stone already there: slot 2 takes 7, slot 4 takes 10 and 30
    // - 17 = 13 come back under the resolved name.
    left = inv.add_item("main", ItemStack("old:stone", 30));
    EXPECT_EQ(inv.get_stack("main", 2).count, 10);
    EXPECT_EQ(inv.get_stack("main", 4), ItemStack("default:stone", 10));
    EXPECT_EQ(left, ItemStack("default:stone", 13));
    EXPECT_FALSE(inv.room_for_item("main", ItemStack("default:stone", 1)));
    EXPECT_EQ(inv.add_item("missing", ItemStack("default:stone", 1)), ItemStack("default:stone", 1));
}

TEST(Inventory, ToolsTakeOneSlotEach) {
    SmallStacks items;
    Inventory inv(&items);
    inv.set_size("main", 2);
    EXPECT_TRUE(inv.add_item("main", ItemStack("default:pick", 1)).empty());
    // The check must not use up the free slot, as the next add still needs it.
    EXPECT_TRUE(inv.room_for_item("main", ItemStack("default:pick", 1)));
    EXPECT_TRUE(inv.add_item("main", ItemStack("default:pick", 1)).empty());
    EXPECT_EQ(inv.add_item("main", ItemStack("default:pick", 1)).count, 1);
}

TEST(Inventory, ContainsAndRemove) {
    Inventory inv;
    inv.set_size("main", 4);
    inv.set_stack("main", 1, ItemStack("default:stone", 5));
    ItemStack marked("default:stone", 3);
    marked.meta["mark"] = "x";
    inv.set_stack("main", 2, marked);
    inv.set_stack("main", 4, ItemStack("default:stone", 2));
    struct Case { ItemStack want; bool match_meta; bool have; };
    ItemStack marked3 = marked;
    ItemStack marked4 = marked;
    marked4.count = 4;
    // Without metadata matching all three stacks count, 5 + 3 + 2 = 10. With it, a plain request
    // sees only 5 + 2 = 7 and a marked one only the 3, so each pair of cases sits on either side
    // of its limit.
    const Case cases[] = {
        {ItemStack("default:stone", 10), false, true}, {ItemStack("default:stone", 11), false, false},
        {ItemStack("default:stone", 7), true, true},   {ItemStack("default:stone", 8), true, false},
        {marked3, true, true},                         {marked4, true, false},
        {ItemStack("default:dirt", 1), false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inv.contains_item("main", c.want, c.match_meta), c.have) << c.want.to_string() << " " << c.match_meta;

    // Taken from the end of the list.
    ItemStack removed = inv.remove_item("main", ItemStack("default:stone", 3));
    EXPECT_EQ(removed.count, 3);
    EXPECT_TRUE(inv.get_stack("main", 4).empty());
    EXPECT_EQ(inv.get_stack("main", 2).count, 2);
    EXPECT_EQ(inv.get_stack("main", 1).count, 5);
    // Asking for more than is left returns what there was, 2 + 5 = 7.
    removed = inv.remove_item("main", ItemStack("default:stone", 50));
    EXPECT_EQ(removed.count, 7);
    EXPECT_TRUE(inv.is_empty("main"));
    EXPECT_TRUE(inv.remove_item("main", ItemStack("default:stone", 1)).empty());
}

TEST(Inventory, SetListAndWidth) {
    Inventory inv;
    inv.set_list("craft", {ItemStack("a:b", 1), ItemStack(), ItemStack("a:c", 2)});
    inv.set_width("craft", 3);
    EXPECT_EQ(inv.get_size("craft"), 3);
    EXPECT_EQ(inv.get_width("craft"), 3);
    EXPECT_EQ(inv.get_stack("craft", 3), ItemStack("a:c", 2));
    Inventory other = inv;
    EXPECT_TRUE(other == inv);
    // A copy has its own slots. If the two shared storage, this write would leave them equal and
    // the next check would fail.
    other.set_stack("craft", 2, ItemStack("a:d", 1));
    EXPECT_FALSE(other == inv);
    EXPECT_TRUE(inv.is_empty("missing"));
}

}  // namespace
}  // namespace tv
