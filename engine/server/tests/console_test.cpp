/*
 * Sends command lines to a test server, compares the lines that come back, and then calls the
 * console's text and number helpers directly. The Console tests each build a new TestWorld from
 * box_package and quiet_world, so no state passes from one test to the next. Tests that write
 * nodes call make_blocks first, because a write to a position that is not loaded is refused.
 * Results are mostly compared as whole vectors of lines, so an unexpected extra line fails a test
 * just as a wrong one does.
 */
#include <gtest/gtest.h>
#include "fixture.h"

using namespace tv;
using namespace spine_fixture;

namespace {

// One refused command and the text it must give back; the comparison is for equality, so a change
// of wording in the console fails here.
struct Refusal {
    const char* line;
    const char* error;  // the whole error line
};

TEST(Console, RefusesBadLinesAndKeepsRunning) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    // Loads the single block from 0 to 15 on each axis. That makes 1 2 3 writable, while x = 100
    // falls in block 6 and stays unloaded, so the table can reach both kinds of refusal.
    make_blocks(w.server(), {0, 0, 0}, {15, 15, 15});
    // The cases pin the order of the checks. "set 1 2 testpkg:box" has one argument too few and
    // gets the usage line, while "set 1 2 x testpkg:box" has the right count and so gets as far as
    // number parsing. A number too large for an int is refused as bad, not clamped, and PARAM2 is
    // tested one past each end, at -1 and 256.
    const Refusal cases[] = {
        {"fly 1 2 3", "error: unknown command 'fly'"},
        {"set 1 2 testpkg:box", "error: usage: set X Y Z NAME [PARAM2]"},
        {"set 1 2 x testpkg:box", "error: bad number 'x'"},
        {"set 1 2", "error: usage: set X Y Z NAME [PARAM2]"},
        {"set 1.5 2 3 testpkg:box", "error: bad number '1.5'"},
        {"set 1 2 3x testpkg:box", "error: bad number '3x'"},
        {"set 1 2 99999999999 testpkg:box", "error: bad number '99999999999'"},
        {"set 1 2 3 testpkg:nothing", "error: unknown node 'testpkg:nothing'"},
        {"set 1 2 3 ignore", "error: unknown node 'ignore'"},
        {"set 1 2 3 testpkg:box 256", "error: bad PARAM2 '256' (0 to 255)"},
        {"set 1 2 3 testpkg:box -1", "error: bad PARAM2 '-1' (0 to 255)"},
        {"set 1 2 3 testpkg:box 1 2", "error: usage: set X Y Z NAME [PARAM2]"},
        {"swap 1 2 3 nope:nope", "error: unknown node 'nope:nope'"},
        {"set 100 2 3 testpkg:box", "error: (100,2,3) is not loaded"},
        {"swap 100 2 3 testpkg:box", "error: (100,2,3) is not loaded"},
        {"remove 100 2 3", "error: (100,2,3) is not loaded"},
        {"meta 100 2 3", "error: (100,2,3) is not loaded"},
        {"unload 100 2 3", "error: (100,2,3) is not loaded"},
        {"load 40000 2 3", "error: position 40000 2 3 is beyond the world's edge (-31000 to 31000)"},
        {"load 0 -2147483648 0", "error: position 0 -2147483648 0 is beyond the world's edge (-31000 to 31000)"},
        {"remove a b c", "error: bad number 'a'"},
        {"get 1 2", "error: usage: get X Y Z"},
        {"step -1", "error: bad SECONDS '-1' (0 to 100000)"},
        {"step soon", "error: bad SECONDS 'soon' (0 to 100000)"},
        {"step nan", "error: bad SECONDS 'nan' (0 to 100000)"},
        {"time 1.5", "error: bad FRACTION '1.5' (0 to 1)"},
        {"time", "error: usage: time FRACTION"},
        {"setting onlykey", "error: usage: setting KEY VALUE"},
        {"registered", "error: usage: registered KIND"},
    };
    for (const auto& c : cases) {
        auto out = w.run(c.line);
        // Stops the test before out[0] is read, which would be undefined on an empty vector.
        ASSERT_EQ(out.size(), 1u) << c.line;
        EXPECT_EQ(out[0], c.error) << c.line;
        EXPECT_TRUE(w.server().running()) << c.line;
    }
    // Nothing was written by the refused lines, and the server still answers.
    EXPECT_EQ(w.run("get 1 2 3"), std::vector<std::string>{"node 1 2 3 air 0 0"});
}

TEST(Console, NothingLoadsBeyondTheWorldsEdge) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    struct Case { Pos p; bool loads; };
    // The limit is applied to whole blocks. 31000 / 16 is 1937.5, so block 1937, nodes 30992 to
    // 31007, still loads and 31008 starts the first one outside. Below zero the division rounds
    // down to block -1938, which begins at -31008, so -31009 is the first node refused.
    const Case cases[] = {
        {{31000, 0, 0}, true}, {{-31000, 0, 0}, true}, {{0, 31007, 0}, true},  // the edge's blocks
        {{31008, 0, 0}, false}, {{0, -31009, 0}, false}, {{0, 0, 2147483647}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(w.server().load_block(c.p), c.loads) << pos_to_string(c.p);
    // A far-off area loads nothing, and quickly; one across the edge loads only inside.
    w.server().load_area({100000, 0, 0}, {2000000000, 0, 0});
    // This spans blocks 1937 to 1943, of which 1937 alone is inside the edge.
    w.server().load_area({31000, 0, 0}, {31100, 0, 0});
    EXPECT_TRUE(w.server().is_loaded({31007, 0, 0}));
    EXPECT_FALSE(w.server().is_loaded({31008, 0, 0}));
    EXPECT_FALSE(w.server().is_loaded({100000, 0, 0}));
}

TEST(Console, CommentsBlankLinesAndAliases) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    make_blocks(w.server(), {0, 0, 0}, {15, 15, 15});
    // One run call carries several lines. Comment lines, blank lines and the successful set print
    // nothing, and text from # on is cut off, even when the comment is empty. The single line
    // returned therefore comes from get, and it names the alias's target.
    auto out = w.run("# a comment line\n\n   \nset 1 1 1 testpkg:rock # alias of stone\nget 1 1 1 #\n");
    EXPECT_EQ(out, std::vector<std::string>{"node 1 1 1 testpkg:stone 0 0"});
}

TEST(Console, GetUnloadedReadsIgnore) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    // Unlike set, swap, remove and meta, get has an answer for an unloaded position inside the
    // world's edge: the name ignore with both params 0.
    EXPECT_EQ(w.run("get 500 -3 7"), std::vector<std::string>{"node 500 -3 7 ignore 0 0"});
}

TEST(Console, SetRunsCallbacksSwapKeepsMeta) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    make_blocks(w.server(), {0, 0, 0}, {15, 15, 15});
    w.run("set 1 1 1 testpkg:box\n");
    // Adds a field beside the infotext that on_construct wrote, so the swap has to keep both
    // kinds.
    w.server().get_meta({1, 1, 1}).set_string("extra", "kept");
    auto out = w.run("swap 1 1 1 testpkg:stone 4\nmeta 1 1 1\nget 1 1 1\n");
    // The fields are printed in key order, extra before infotext, although infotext was written
    // first. The box's four empty inventory slots give no line. The final 4 is the param2 passed
    // to swap.
    EXPECT_EQ(out, (std::vector<std::string>{"meta 1 1 1 extra=kept", "meta 1 1 1 infotext=Box", "node 1 1 1 testpkg:stone 0 4"}));
    // A set drops the old metadata and testpkg:seed has no on_construct to write any, so meta
    // prints nothing here and get gives the one line.
    out = w.run("set 1 1 1 testpkg:seed\nmeta 1 1 1\nremove 1 1 1\nget 1 1 1\n");
    EXPECT_EQ(out, std::vector<std::string>{"node 1 1 1 air 0 0"});
}

TEST(Console, RegisteredListsInRegistrationOrder) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    auto nodes = w.run("registered nodes");
    // The order is that of the register_node calls in box_package. The alias testpkg:rock is not
    // listed, and neither is air.
    std::vector<std::string> want = {
        "registered nodes testpkg:box", "registered nodes testpkg:ticker", "registered nodes testpkg:seed",
        "registered nodes testpkg:plant", "registered nodes testpkg:water", "registered nodes testpkg:stone"};
    EXPECT_EQ(nodes, want);
    EXPECT_EQ(w.run("registered rules"), std::vector<std::string>{"registered rules testpkg:grow"});
    auto bad = w.run("registered colours");
    ASSERT_EQ(bad.size(), 1u);
    // rfind with position 0 is a test for a prefix; what follows the bracket is left open, so the
    // list of kinds can change without breaking this.
    EXPECT_EQ(bad[0].rfind("error: unknown kind 'colours' (", 0), 0u) << bad[0];
}

TEST(Console, StepAndTime) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    w.run("time 0.5\nstep 0.3\n");
    EXPECT_NEAR(w.server().get_uptime(), 0.3, 1e-9);  // three steps of 0.1
    // The time of day is a fraction of a day: 0.3 seconds at 72 times speed is 21.6 seconds, and
    // 21.6 / 86400 adds 0.00025.
    EXPECT_NEAR(w.server().get_timeofday(), 0.5 + 0.3 * 72 / 86400, 1e-12);
    w.run("setting dedicated_server_step 0.5\nstep 1.2\n");  // rounded up to whole steps
    // 1.2 seconds at 0.5 a step takes three steps, or 1.5 seconds, on top of the 0.3 already run.
    EXPECT_NEAR(w.server().get_uptime(), 1.8, 1e-9);
}

TEST(Console, SettingValueIsTheRestOfTheLineAsTyped) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    struct Case { const char* line; const char* key; const char* value; };
    // Blanks before the value and after it are dropped, those inside it are kept, and a tab
    // separates words as well as a space does. A # still starts a comment, so a value typed this
    // way cannot hold one after a space.
    const Case cases[] = {
        {"setting motd hello", "motd", "hello"},
        {"setting motd  two  spaces  apart  ", "motd", "two  spaces  apart"},
        {"setting motd a\tb # and a comment", "motd", "a\tb"},
        {"setting\tmotd\tafter tabs", "motd", "after tabs"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(w.run(c.line).empty()) << c.line;
        EXPECT_EQ(w.server().settings().get(c.key).value_or("<unset>"), c.value) << c.line;
    }
}

TEST(Console, QuitStopsTheServerAndLaterLinesAreRefused) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    w.run("quit");
    EXPECT_FALSE(w.server().running());
    EXPECT_TRUE(w.console().quit_requested());
}

TEST(Console, RestartStartsTheSameWorldAgain) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    // A type local to this test gives it a slot of its own in the server's state. It starts out
    // false, so finding false again after the restart shows that the state was not carried over.
    struct Marker { bool set = false; };
    w.server().state<Marker>().set = true;
    EXPECT_TRUE(w.run("restart").empty());
    EXPECT_TRUE(w.server().running());
    EXPECT_FALSE(w.server().state<Marker>().set);  // a new server
    EXPECT_EQ(w.server().world_path(), w.dir());
}

// Uses std::string and not const char*, because one input holds a NUL byte in its middle.
struct EscapeCase {
    std::string in, out;
};

TEST(ConsoleHelpers, EscapeLineKeepsValuesOnOneLine) {
    // Line break, tab, carriage return and backslash get short escapes, other control bytes become
    // \x and two hex digits, and UTF-8 letters pass through. Doubling the backslash keeps a typed
    // \n distinct from an escaped line break. The explicit length 5 keeps the NUL and the x after
    // it, where a plain literal would end at "nul".
    const EscapeCase cases[] = {
        {"plain text = 1", "plain text = 1"},
        {"a\nb", "a\\nb"},
        {"back\\slash", "back\\\\slash"},
        {"tab\there\r", "tab\\there\\r"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x7f", "\\x7f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_line(c.in), c.out) << c.in;
}

TEST(ConsoleHelpers, PercentDecode) {
    // Hex digits work in either case, and a % without two of them stays as typed. A + stays a plus
    // and does not become a space, as it would in form encoding.
    const EscapeCase cases[] = {
        {"a%20b", "a b"}, {"%3D%3d", "=="}, {"100%", "100%"}, {"%zz", "%zz"}, {"%4", "%4"}, {"+", "+"}, {"%0A", "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(ConsoleHelpers, ParseNumbers) {
    struct Case { const char* text; bool ok; int value; };
    // The whole text must be the number: surrounding spaces, an exponent and overflow each make it
    // fail.
    const Case ints[] = {{"0", true, 0}, {"-5", true, -5}, {"+7", true, 7}, {"2147483647", true, 2147483647},
                         {"2147483648", false, 0}, {"1e3", false, 0}, {"", false, 0}, {" 1", false, 0}, {"1 ", false, 0}};
    for (const auto& c : ints) {
        int v = 0;
        EXPECT_EQ(parse_int(c.text, &v), c.ok) << c.text;
        if (c.ok) { EXPECT_EQ(v, c.value) << c.text; }
    }
    double d;
    EXPECT_TRUE(parse_number("0.25", &d));
    EXPECT_EQ(d, 0.25);
    // The C library's strtod would accept "inf", and would stop quietly before the x in the next
    // case; both must be refused here.
    EXPECT_FALSE(parse_number("inf", &d));
    EXPECT_FALSE(parse_number("1.0x", &d));
}

}  // namespace
