/*
 * Pins the text form of values from both sides: what serialize writes, what deserialize accepts or
 * refuses, and that a value survives the trip through both. The refusal tests expect an error
 * result with a message for cycles, numbers that are not finite, excess nesting and text that is
 * more than plain data. The last tests cover dump and format_number, which write for people to
 * read and so may round or mark what serialize must keep exact or refuse.
 */
#include "engine/core/serialize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tv {
namespace {

// A failure in either step is recorded here and nil is returned. Callers therefore assert the kind
// before they read the content, since as_number() and as_string() throw on the wrong kind.
Value round_trip(const Value& v) {
    auto text = serialize(v);
    EXPECT_TRUE(text.ok()) << text.error();
    if (!text) return {};
    auto back = deserialize(*text);
    EXPECT_TRUE(back.ok()) << back.error() << " in " << *text;
    return back ? *back : Value();
}

TEST(Serialize, ScalarsRoundTripExactly) {
    // The list covers the edges of the double range, including the subnormals 5e-324 and 1e-310,
    // and fractions such as 1.0 / 3.0 that need up to 17 digits to come back as the same double.
    const double numbers[] = {0.0, 1.0, -1.0, 0.1, 1.0 / 3.0, 1e300, -1e300, 5e-324, 1e-310,
                              9007199254740993.0 /* 2^53+1 as a double */, 9007199254740991.0,
                              123456789012345678.0, 1e21, 1e22, 4.85, 2.5e-7,
                              std::numeric_limits<double>::max(), std::numeric_limits<double>::min()};
    for (double n : numbers) {
        Value back = round_trip(Value(n));
        ASSERT_TRUE(back.is_number()) << n;
        EXPECT_EQ(back.as_number(), n) << serialize(Value(n)).value();
    }
    // -0.0 == 0.0 holds, so an equality check would miss a lost sign; signbit sees it.
    Value neg_zero = round_trip(Value(-0.0));
    ASSERT_TRUE(neg_zero.is_number());
    EXPECT_TRUE(std::signbit(neg_zero.as_number()));

    EXPECT_TRUE(round_trip(Value()).is_nil());
    EXPECT_EQ(round_trip(Value(true)), Value(true));
    EXPECT_EQ(round_trip(Value(false)), Value(false));
}

TEST(Serialize, IntegersHaveNoPointOrExponent) {
    struct Case { double n; const char* text; };
    // Whole numbers are written out in full even where an exponent would be shorter, as with 1e15.
    const Case cases[] = {{7, "return 7"}, {-42, "return -42"}, {0, "return 0"},
                          {1e15, "return 1000000000000000"}, {9007199254740992.0, "return 9007199254740992"},
                          {0.5, "return 0.5"}};
    for (const auto& c : cases) EXPECT_EQ(serialize(Value(c.n)).value(), c.text);
}

TEST(Serialize, StringsWithAwkwardBytes) {
    // The explicit length of 8 keeps the zero byte and what follows it; a plain literal would end
    // at "nul".
    const std::string strings[] = {"", "plain", "quote \" and 'single'", "back\\slash", "line\nbreak\r\t",
                                   std::string("nul\0byte", 8), "\x01\x1f\x7f", "caf\xc3\xa9 \xff\x80",
                                   "]] [[ -- not a comment", "\\123", "return os.execute('x')"};
    for (const auto& s : strings) {
        Value back = round_trip(Value(s));
        ASSERT_TRUE(back.is_string());
        EXPECT_EQ(back.as_string(), s);
    }
    // Bytes of 0x80 and above stay as they are in the text.
    EXPECT_EQ(serialize(Value("\xc3\xa9")).value(), "return \"\xc3\xa9\"");
}

TEST(Serialize, NestedTablesAndHoles) {
    Table inner;
    inner["x"] = 1;
    inner["y"] = -2.5;
    inner["z"] = 1e300;
    Table t;
    // The list gets five elements with nil at 2 and 4. Both holes must be written, or the later
    // elements would move down and the size would not be 5.
    t.push(1);
    t.push(Value());
    t.push("a");
    t.push(Value());
    t.push(Value(inner));
    t["key"] = Value(inner);
    t["not an identifier"] = true;
    t["end"] = "keyword key";
    // The text key "1" must come back in the keyed part and not as list element 1, which already
    // holds a number.
    t["1"] = "text key that looks like a number";
    // A list may also start with holes: the 3 has to stay at position 3.
    t["list"] = Value(Table{{Value(), Value(), 3}, {}});
    Value v(t);
    Value back = round_trip(v);
    EXPECT_EQ(back, v);
    ASSERT_TRUE(back.is_table());
    EXPECT_EQ(back.as_table().list.size(), 5u);
    EXPECT_TRUE(back.at(2).is_nil());
    EXPECT_EQ(back["list"].at(3).as_number(), 3);
}

TEST(Serialize, SharedSubtableIsWrittenTwice) {
    Value shared = make_table();
    shared.as_table()["n"] = 5;
    Value t = make_table();
    // Copying a Value copies the table pointer, so both elements are the same table. That is
    // repetition and not a cycle, so serialize must accept it, and the equality below compares
    // content, not pointers.
    t.as_table().push(shared);
    t.as_table().push(shared);
    Value back = round_trip(t);
    EXPECT_EQ(back, t);
}

TEST(Serialize, RefusesWhatCannotBeWritten) {
    Value cyclic = make_table();
    // The stored copy points to the same table, so the table now contains itself.
    cyclic.as_table()["self"] = cyclic;
    Value indirect = make_table();
    Value child = make_table();
    indirect.as_table().push(child);
    child.as_table()["parent"] = indirect;
    Value deep = make_table();
    Value cur = deep;
    // Each round hangs a new table in the current one and steps into it. With the outer table that
    // makes 1001 levels, far past the limit of 256.
    for (int i = 0; i < 1000; ++i) {
        Value next = make_table();
        cur.as_table().push(next);
        cur = next;
    }
    Value nested_nan = make_table();
    // The bad number sits two levels down, so the refusal has to travel up from an inner table.
    nested_nan.as_table()["a"] = Value(Table{{1, 2, std::nan("")}, {}});
    const Value refused[] = {cyclic, indirect, deep, Value(std::nan("")),
                             Value(std::numeric_limits<double>::infinity()),
                             Value(-std::numeric_limits<double>::infinity()), nested_nan};
    for (const auto& v : refused) {
        auto r = serialize(v);
        EXPECT_FALSE(r.ok()) << r.value();
        EXPECT_FALSE(r.error().empty());
    }
    // Break the cycles so the test does not leak.
    cyclic.as_table().fields.clear();
    // Clearing one side is enough: indirect still holds child, but child no longer points back.
    child.as_table().fields.clear();
}

TEST(Deserialize, AcceptsReasonableHandWrittenText) {
    struct Case { const char* text; Value want; };
    Table keyed;
    keyed["x"] = 1;
    keyed["name"] = "n";
    Table listed;
    listed.push(1);
    listed.push(2);
    listed.push(3);
    Table mixed;
    // Expected for a table that sets [1] and also has positional elements: the positional 'a'
    // replaces 'x'.
    mixed.push("a");
    mixed.push("b");
    Table sparse;
    sparse.push(1);
    // With nothing at 2 to 4, the key [5] does not extend the list and ends up as the text key
    // "5".
    sparse["5"] = "five";
    // The word return is optional, and so is a closing semicolon. Keys [1] to [3] form a list in
    // whatever order they are written, but a positional element wins over an explicit key for the
    // same place: {1, [2] = 2, 3} reads as 1, 3. A field set to nil leaves no key. In strings, \65
    // and \066 are decimal and \x43 is hexadecimal, which gives "ABC".
    const Case cases[] = {
        {"return 5", Value(5)},
        {"5", Value(5)},
        {"  return\n\t-5.25  ", Value(-5.25)},
        {"return .5", Value(0.5)},
        {"return 1E3", Value(1000)},
        {"return 'single'", Value("single")},
        {"return \"\\65\\066\\x43\"", Value("ABC")},
        {"return {x=1,name='n'}", Value(keyed)},
        {"return { [\"x\"] = 1 ; name = \"n\" ; }", Value(keyed)},
        {"return {[1] = 1, [2] = 2, [3] = 3}", Value(listed)},
        {"return {[3] = 3, [1] = 1, [2] = 2}", Value(listed)},
        {"return {1, [2] = 2, 3}", Value(Table{{1, 3}, {}})},
        {"return {[1] = 'x', 'a', 'b'}", Value(mixed)},
        {"return {1, [5] = 'five'}", Value(sparse)},
        {"return {x = 1, name = 'n', gone = nil}", Value(keyed)},
        {"return {} -- trailing comment", make_table()},
        {"return nil", Value()},
        {"return true;", Value(true)},
    };
    for (const auto& c : cases) {
        auto r = deserialize(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(*r, c.want) << c.text << " read as " << dump(*r);
    }
}

TEST(Deserialize, RefusesBadAndHostileText) {
    // The parser has to stop at its nesting limit here; recursing once for each of the 100000
    // braces could exhaust the stack.
    std::string deep_open(100000, '{');
    // Well formed, so only the nesting limit of 256 can refuse it.
    std::string deep_balanced = std::string(300, '{') + std::string(300, '}');
    // A 1 with 400 zeros is valid syntax but too large for a double, so it must be an error and
    // not infinity.
    std::string long_digits = "return 1" + std::string(400, '0');
    // Only literals are data: calls, names, operators, parentheses and a second value are refused,
    // and so are table keys that are tables, booleans or nil. The final entry needs its length of
    // 11 to carry the zero byte inside a string that is never closed.
    const std::string bad[] = {
        "", "   ", "return", "return {", "return {1,", "return {1 2}", "return {,}", "return }",
        "return \"unterminated", "return 'a", "return \"a\\", "return \"bad \\q escape\"", "return \"\\999\"",
        "return \"line\nbreak\"", "return os.execute('rm -rf /')", "os.exit()", "return print",
        "return function() end", "return (1)", "return {f()}", "return {x = y}", "return {x == 1}",
        "return 1 + 1", "return 1, 2", "return 1 return 2", "return 1e999", "return -1e400",
        "return 0x10", "return 1.2.3", "return 1e", "return 5abc", "return --5", "return inf",
        "return nan", "return -", "return {[{}] = 1}", "return {[true] = 1}", "return {[nil] = 1}",
        "return {[1 = 2}", "return {[[long]]}", "return [[long]]", "return ...", "return \x80",
        "return {1}}", "return @", deep_open, deep_balanced, long_digits,
        std::string("return \"a\0b", 11),
    };
    for (const auto& text : bad) {
        auto r = deserialize(text);
        // Cuts the text to 60 bytes, as one of the inputs is 100000 bytes long.
        EXPECT_FALSE(r.ok()) << "accepted: " << text.substr(0, 60);
        if (!r.ok()) {
            EXPECT_FALSE(r.error().empty());
        }
    }
}

TEST(Serialize, NestingLimitIsTheSameBothWays) {
    // The depth counts the outer table too: the loop starts at 1, so nested(1) is a single empty
    // table and nested(256) is 256 tables.
    auto nested = [](int depth) {
        Value top = make_table();
        Value cur = top;
        for (int i = 1; i < depth; ++i) {
            Value next = make_table();
            cur.as_table().push(next);
            cur = next;
        }
        return top;
    };
    auto text = serialize(nested(256));
    ASSERT_TRUE(text.ok()) << text.error();
    // The innermost table is empty and each other one holds a single element, so the text is only
    // braces, with no separators.
    EXPECT_EQ(*text, "return " + std::string(256, '{') + std::string(256, '}'));
    EXPECT_TRUE(deserialize(*text).ok());
    EXPECT_FALSE(serialize(nested(257)).ok());
    EXPECT_FALSE(deserialize("return " + std::string(257, '{') + std::string(257, '}')).ok());
}

TEST(Dump, ReadableTextOfAnyValue) {
    EXPECT_EQ(dump(Value()), "nil");
    EXPECT_EQ(dump(Value(3)), "3");
    EXPECT_EQ(dump(Value(0.1)), "0.1");
    // The sum is really 0.30000000000000004; dump rounds it, while serialize has to keep it.
    EXPECT_EQ(dump(Value(0.1 + 0.2)), "0.3");
    EXPECT_EQ(dump(Value("a\"b")), "\"a\\\"b\"");
    EXPECT_EQ(dump(make_table()), "{}");
    EXPECT_EQ(dump(Value(std::nan(""))), "nan");
    Table t;
    t.push(1);
    t["x"] = Value(Table{{}, {{"y", Value(true)}}});
    // List elements come first without keys, then the keyed part. Each level adds one tab and each
    // element ends in a comma.
    EXPECT_EQ(dump(Value(t)), "{\n\t1,\n\tx = {\n\t\ty = true,\n\t},\n}");
    Value cyclic = make_table();
    cyclic.as_table()["self"] = cyclic;
    // A cycle is marked where the table meets itself, so dump ends and still shows the rest.
    EXPECT_EQ(dump(cyclic), "{\n\tself = <circular>,\n}");
    cyclic.as_table().fields.clear();
}

TEST(FormatNumber, ShortestFormUpTo14Digits) {
    struct Case { double n; const char* text; };
    // 14 significant digits are kept and trailing zeros dropped, so 2.0 / 3.0 ends in 67 by
    // rounding. Negative zero loses its sign here, unlike in serialize.
    const Case cases[] = {{4.85, "4.85"}, {7, "7"}, {0.5 + 7, "7.5"}, {1.0 / 3.0, "0.33333333333333"},
                          {-2, "-2"}, {0, "0"}, {-0.0, "0"}, {0.1 + 0.2, "0.3"}, {100, "100"},
                          {123456789012.5, "123456789012.5"}, {-0.25, "-0.25"}, {2.0 / 3.0, "0.66666666666667"}};
    for (const auto& c : cases) EXPECT_EQ(format_number(c.n), c.text) << c.n;
}

}  // namespace
}  // namespace tv
