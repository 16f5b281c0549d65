/*
 * Pins down the text form of item stacks and the arithmetic of merging, taking and wearing them.
 * Most tests run a table of cases through one loop and print the inputs on failure, so a new case
 * usually means one more row. Stack limits come either from FakeItems or, where the lookup is
 * null, from the default, which the first merge case shows to be 99.
 */
#include "engine/core/item.h"

#include <gtest/gtest.h>

#include <map>

namespace tv {
namespace {

// A lookup with fixed stack sizes and one alias, standing in for the registry.
class FakeItems : public ItemLookup {
public:
    int stack_max_of(const std::string& name) const override {
        // The alias is resolved before the limit is looked up, so an old name gets the limit of
        // its target. Names not in the map get the default.
        auto it = max.find(resolve_alias(name));
        return it == max.end() ? DEFAULT_STACK_MAX : it->second;
    }
    std::string resolve_alias(const std::string& name) const override {
        return name == "old:wood" ? "default:wood" : name;
    }
    std::map<std::string, int> max{{"default:pick", 1}, {"default:dirt", 10}};
};

// Any malformed part empties the whole stack; nothing is kept from the part that did parse. The
// rows cover counts of zero or less, wear outside 0..65535, trailing text, and metadata that is a
// list, holds a nested table or contains a call.
TEST(ItemString, Parses) {
    struct Case { const char* text; ItemStack want; };
    const Case cases[] = {
        {"default:wood", ItemStack("default:wood", 1)},
        {"default:wood 4", ItemStack("default:wood", 4)},
        {"  default:wood   4  ", ItemStack("default:wood", 4)},
        {"default:pick_steel 1 32768", ItemStack("default:pick_steel", 1, 32768)},
        {"default:pick_steel 1 65535", ItemStack("default:pick_steel", 1, 65535)},
        {"", ItemStack()},
        {"   ", ItemStack()},
        {"default:wood 0", ItemStack()},
        {"default:wood -3", ItemStack()},
        {"default:wood x", ItemStack()},
        {"default:wood 4x", ItemStack()},
        {"default:wood 99999999999999999999", ItemStack()},
        {"default:pick 1 65536", ItemStack()},
        {"default:pick 1 -1", ItemStack()},
        {"default:pick 1 2 junk", ItemStack()},
        {"default:pick 1 2 {unterminated", ItemStack()},
        {"default:pick 1 2 {1, 2}", ItemStack()},
        {"default:pick 1 2 {a = {}}", ItemStack()},
        {"default:pick 1 2 {a = os.exit()}", ItemStack()},
    };
    for (const auto& c : cases) EXPECT_EQ(ItemStack::from_string(c.text), c.want) << '"' << c.text << '"';
}

// Trailing parts with default values are left out, so a count of 1 is missing from a plain item
// but written when wear follows it. The book's quotes, line break, backslash and braces must come
// back unchanged.
TEST(ItemString, WritesAndReadsBack) {
    ItemStack book("default:book_written", 1);
    book.meta["title"] = "A \"quoted\" title";
    book.meta["text"] = "line one\nline two\\ {} = , 1 2 3";
    ItemStack worn_meta("default:pick", 1, 500);
    worn_meta.meta["owner"] = "sam";
    struct Case { ItemStack stack; const char* text; };  // text nullptr: only read back
    const Case cases[] = {
        {ItemStack("default:wood", 1), "default:wood"},
        {ItemStack("default:wood", 4), "default:wood 4"},
        {ItemStack("default:pick", 1, 32768), "default:pick 1 32768"},
        {ItemStack(), ""},
        {worn_meta, "default:pick 1 500 {owner = \"sam\"}"},
        {book, nullptr},
    };
    for (const auto& c : cases) {
        std::string text = c.stack.to_string();
        // The null check matters because streaming or comparing needs a real text; a row without
        // one still goes through the read-back below.
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(ItemStack::from_string(text), c.stack) << text;
    }
}

// What does not fit comes back as the remainder: 5 dirt plus 20 with a limit of 10 leaves 10 in
// place and 15 over. An empty target takes on the added item under the same limit, and a different
// item returns in full.
TEST(ItemStack, AddRespectsStackMax) {
    FakeItems items;
    struct Case {
        ItemStack into, add;
        const ItemLookup* lookup;
        int count_after, left;
    };
    const Case cases[] = {
        {ItemStack("default:stone", 90), ItemStack("default:stone", 20), nullptr, 99, 11},
        {ItemStack("default:dirt", 5), ItemStack("default:dirt", 20), &items, 10, 15},
        {ItemStack(), ItemStack("default:dirt", 20), &items, 10, 10},
        {ItemStack(), ItemStack("default:pick", 1), &items, 1, 0},
        {ItemStack("default:pick", 1), ItemStack("default:pick", 1), &items, 1, 1},
        {ItemStack("default:stone", 5), ItemStack("default:dirt", 2), &items, 5, 2},
        {ItemStack("default:wood", 5), ItemStack("old:wood", 2), &items, 7, 0},
        {ItemStack("default:stone", 5), ItemStack(), &items, 5, 0},
    };
    for (const auto& c : cases) {
        // Works on a copy because add_item changes its target. The item_fits check below needs the
        // original stack, and must agree with whether anything was left over.
        ItemStack into = c.into;
        ItemStack left = into.add_item(c.add, c.lookup);
        EXPECT_EQ(into.count, c.count_after) << c.into.to_string() << " + " << c.add.to_string();
        EXPECT_EQ(left.count, c.left) << c.into.to_string() << " + " << c.add.to_string();
        EXPECT_EQ(c.into.item_fits(c.add, c.lookup), c.left == 0);
    }
}

// A returned count of 1 means the whole added stack was refused, although there is room by number.
TEST(ItemStack, DifferentWearOrMetaDoNotMerge) {
    ItemStack a("default:stone", 1);
    ItemStack b("default:stone", 1);
    b.meta["x"] = "1";
    EXPECT_EQ(a.add_item(b, nullptr).count, 1);
    ItemStack worn("default:pick", 1, 10);
    ItemStack fresh("default:pick", 1, 0);
    EXPECT_EQ(worn.add_item(fresh, nullptr).count, 1);
}

// Peeking leaves the stack alone, while taking reduces it. Asking for too many yields what is
// there, and asking for zero or fewer yields an empty stack and changes nothing.
TEST(ItemStack, TakeAndPeek) {
    ItemStack s("default:stone", 5);
    EXPECT_EQ(s.peek_item(3), ItemStack("default:stone", 3));
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.take_item(3), ItemStack("default:stone", 3));
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.take_item(10), ItemStack("default:stone", 2));
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.take_item(1).empty());
    ItemStack t("default:stone", 5);
    EXPECT_TRUE(t.take_item(0).empty());
    EXPECT_TRUE(t.take_item(-1).empty());
    EXPECT_EQ(t.count, 5);
}

// Wear of 65535 is the last value that survives: 65000 + 535 is kept, and one more point breaks
// the tool, leaving an empty stack with wear 0. Repairing below zero stops at 0, so 100 - 500
// gives 0 and the tool stays.
TEST(ItemStack, WearBreaksPastTheEnd) {
    struct Case { int wear, add; bool kept; int after; };
    const Case cases[] = {{0, 100, true, 100}, {65000, 535, true, 65535}, {65535, 1, false, 0},
                          {60000, 10000, false, 0}, {100, -500, true, 0}, {0, 2147483647, false, 0}};
    for (const auto& c : cases) {
        ItemStack s("default:pick", 1, c.wear);
        EXPECT_EQ(s.add_wear(c.add), c.kept) << c.wear << "+" << c.add;
        EXPECT_EQ(s.empty(), !c.kept);
        EXPECT_EQ(s.wear, c.after);
    }
}

}  // namespace
}  // namespace tv
