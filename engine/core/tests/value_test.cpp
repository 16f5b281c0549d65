/*
 * Checks the dynamic value type: reads that give nil or a fallback instead of failing, deep
 * copies, and equality by content. It also checks the log level names. Tables are held by shared
 * pointer, so the tests that build a cycle must break it again before they end.
 */
#include "engine/core/value.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/serialize.h"

namespace tv {
namespace {

TEST(Value, KindsAndLenientReads) {
    Value t = make_table();
    t.as_table()["n"] = 3;
    t.as_table().push("first");
    EXPECT_EQ(t["n"].number_or(0), 3);
    EXPECT_TRUE(t["missing"].is_nil());
    // Indexing something that is not a table gives nil, so chained reads need no kind check.
    EXPECT_TRUE(Value(5)["x"].is_nil());
    EXPECT_EQ(t.at(1).string_or(""), "first");
    EXPECT_TRUE(t.at(0).is_nil());
    EXPECT_TRUE(t.at(2).is_nil());
    EXPECT_EQ(Value("x").number_or(7), 7);
    struct Case { Value v; bool truthy; };
    // Only nil and false are not truthy; zero, empty text and an empty table all are.
    const Case cases[] = {{Value(), false}, {Value(false), false}, {Value(true), true}, {Value(0), true},
                          {Value(""), true}, {make_table(), true}};
    for (const auto& c : cases) EXPECT_EQ(c.v.truthy(), c.truthy);
}

TEST(Value, DeepCopyIsIndependentAndKeepsCycles) {
    Value t = make_table();
    t.as_table()["inner"] = make_table();
    t["inner"].as_table()["x"] = 1;
    t.as_table()["self"] = t;
    Value c = t.deep_copy();
    c["inner"].as_table()["x"] = 2;
    EXPECT_EQ(t["inner"]["x"].as_number(), 1);
    // The copy's self entry must lead to the copy and not back to the original table.
    EXPECT_EQ(c["self"].table_ptr(), c.table_ptr());
    EXPECT_FALSE(t == c);
    c["inner"].as_table()["x"] = 1;
    EXPECT_TRUE(t == c);
    // A table that holds a pointer to itself would never be freed.
    t.as_table().fields.erase("self");
    c.as_table().fields.erase("self");
}

TEST(Value, EqualityByContent) {
    Table a, b;
    a.push(1);
    b.push(1);
    struct Case { Value x, y; bool equal; };
    const Case cases[] = {{Value(1), Value(1.0), true},     {Value(1), Value("1"), false},
                          {Value(), Value(false), false},   {Value("a"), Value("a"), true},
                          {Value(a), Value(b), true},       {Value(true), Value(1), false}};
    for (const auto& c : cases) EXPECT_EQ(c.x == c.y, c.equal) << dump(c.x) << " vs " << dump(c.y);
    Value va(a), vb(b);
    // A nil at the end still counts as an element, so the lists now have sizes 1 and 2 and differ.
    vb.as_table().push(Value());
    EXPECT_FALSE(va == vb);
}

TEST(Log, LevelNames) {
    EXPECT_STREQ(log_level_name(LogLevel::action), "action");
    EXPECT_STREQ(log_level_name(LogLevel::error), "error");
    EXPECT_STREQ(log_level_name(LogLevel::warning), "warning");
}

}  // namespace
}  // namespace tv
