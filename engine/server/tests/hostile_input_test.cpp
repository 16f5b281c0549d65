// Input at the limits: positions and numbers where they come in, settings out of range,
// stored records with impossible numbers, and output that must stay one line.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/map/storage.h"
#include "engine/players/tests/fixture.h"
#include "engine/server/internals.h"
#include "engine/testing/test_world.h"

namespace tv {
namespace {

using players_test::contains;
using players_test::fixture_package;
using players_test::prepare_ground;

TEST(HostileInput, BlockArithmeticHoldsAtTheIntLimits) {
    // Blocks must round down, while C++ division rounds toward zero. For -17 that would give -1 in
    // place of -2, and for INT_MIN + 1 it would give the block above the right one.
    const struct { int a; int block; } cases[] = {
        {INT_MIN, INT_MIN / 16}, {INT_MIN + 1, INT_MIN / 16}, {-17, -2}, {-16, -1}, {-1, -1},
        {0, 0}, {15, 0}, {16, 1}, {INT_MAX, INT_MAX / 16},
    };
    for (const auto& c : cases) EXPECT_EQ(floor_div(c.a, 16), c.block) << c.a;
    // Converting a double outside int's range, or a NaN, is undefined in C++, so the values have
    // to be clamped first; NaN becomes 0.
    EXPECT_EQ(round_to_node({1e308, -1e308, std::nan("")}), (Pos{INT_MAX, INT_MIN, 0}));
    // Halves round upward: -0.5 gives 0 and 2.5 gives 3. 3e9 is just an ordinary large number, yet
    // already beyond INT_MAX.
    EXPECT_EQ(round_to_node({3e9, -0.5, 2.5}), (Pos{INT_MAX, 0, 3}));
}

TEST(HostileInput, ConsolePositionsBeyondTheEdgeAreRefusedAndChangeNothing) {
    testing::TestWorld tw({fixture_package()}, {}, {{"mg_name", "singlenode"}, {"static_spawnpoint", "0,1,0"}});
    prepare_ground(tw.server());
    // Sam must be present and hold stones so that place and tp get as far as the position check.
    tw.run("join sam\ngive sam ptest:stone 3");
    // Commands taking node positions name the refused position, while addentity and tp, which
    // accept fractions, do not. 1e308 is a valid number that lies too far out, whereas nan is no
    // number at all. For protect it is the second corner that is beyond the edge.
    const struct { const char* line; const char* error; } cases[] = {
        {"meta -2147483648 0 0", "error: position -2147483648 0 0 is beyond the world's edge (-31000 to 31000)"},
        {"remove -2147483647 5 5", "error: position -2147483647 5 5 is beyond the world's edge"},
        {"set 31008 0 0 ptest:stone", "error: position 31008 0 0 is beyond the world's edge"},
        {"get 0 -31009 0", "error: position 0 -31009 0 is beyond the world's edge"},
        {"place sam 2147483647 0 0 +x", "error: position 2147483647 0 0 is beyond the world's edge"},
        {"protect 0 0 0 2147483647 1 1 sam", "error: position 2147483647 1 1 is beyond the world's edge"},
        {"addentity __builtin:item 1e308 0 0", "error: position beyond the world's edge"},
        {"addentity __builtin:item 0 nan 0", "error: bad number"},
        {"tp sam 3e9 0 0", "error: position beyond the world's edge"},
    };
    for (const auto& c : cases) {
        auto out = tw.run(c.line);
        ASSERT_EQ(out.size(), 1u) << c.line;
        // Compares the start of the line, so the expected text may leave out the range that
        // follows.
        EXPECT_EQ(out[0].rfind(c.error, 0), 0u) << c.line << ": " << out[0];
    }
    // The last node inside the edge block still answers.
    EXPECT_TRUE(contains(tw.run("get 31007 0 0"), "node 31007 0 0 ignore"));
    // Still three stones, so the refused place used none up.
    EXPECT_TRUE(contains(tw.run("pinv sam main"), "pinv sam main 1 ptest:stone 3"));
    // Asks for another name than sam's: had the protect line taken effect, ada would be shut out
    // at 0 0 0.
    EXPECT_FALSE(tw.server().is_protected({0, 0, 0}, "ada"));
}

TEST(HostileInput, SettingsOutOfRangeAreErrorsAndTheDefaultStands) {
    // Several of these are valid numbers that would ruin the loop: with a step of 1e-6, two
    // seconds would take two million steps, and 1e-300 is too small to move the clock at all. Text
    // that is no number, such as banana, is reported with the same range.
    const struct { const char* key; const char* value; const char* range; } cases[] = {
        {"active_block_range", "1e300", "(0 to 32)"},
        {"dedicated_server_step", "1e-300", "(0.01 to 10)"},
        {"dedicated_server_step", "1e-6", "(0.01 to 10)"},
        {"time_speed", "-5", "(0 to 1000000)"},
        {"server_map_save_interval", "0", "(0.1 to 86400)"},
        {"liquid_update", "banana", "(0.01 to 3600)"},
        {"movement_gravity", "1e9", "(-1000 to 1000)"},
    };
    // A periodic rule, so that the range of the rules is read.
    auto rule = testing::test_package("hrule", [](Server& s) {
        AbmDef d;
        d.nodenames = {"ptest:stone"};
        d.interval = 1;
        d.action = [](Server&, Pos, const Node&, int, int) {};
        s.register_abm(d);
    }, {"ptest"});
    for (const auto& c : cases) {
        // A new world for each case, so the count of reports below belongs to one setting.
        testing::TestWorld tw({fixture_package(), rule}, {}, {{"mg_name", "singlenode"}});
        prepare_ground(tw.server());
        tw.run("join sam\nsetting " + std::string(c.key) + " " + c.value);
        tw.server().add_item({1, 3, 1}, ItemStack("ptest:gem"));  // gravity is read for a falling object
        double before = tw.server().get_gametime();
        // Four seconds at the default step are 40 server steps, so a report on each step would
        // show up as dozens of lines.
        tw.run("step 2\nstep 2");
        EXPECT_NEAR(tw.server().get_gametime() - before, 4, 1e-9) << c.key;  // default steps of 0.1
        auto errors = tw.lines_with("log: error: setting " + std::string(c.key) + " = '" + c.value + "' is ");
        ASSERT_EQ(errors.size(), 1u) << c.key << " " << c.value;  // once, not every step
        EXPECT_NE(errors[0].find(c.range), std::string::npos) << errors[0];
    }
}

TEST(HostileInput, StoredPlayerRecordsWithImpossibleNumbersAreRefused) {
    // Each case spoils one field of a good record and names the reason expected. The pitch is in
    // radians, and straight down is about 1.571, so 2.0 is past it. Inventory and extra are stored
    // as text, so those cases replace the whole text.
    const struct { const char* what; std::function<void(PlayerRecord&)> damage; const char* reason; } cases[] = {
        {"a position at 1e300", [](PlayerRecord& r) { r.pos = {1e300, 0, 0}; }, "position beyond the world's edge"},
        {"an infinite yaw", [](PlayerRecord& r) { r.yaw = INFINITY; }, "yaw not a number"},
        {"a pitch past straight down", [](PlayerRecord& r) { r.pitch = 2.0; }, "pitch out of range"},
        {"a list width of 1e300", [](PlayerRecord& r) {
             r.inventory = "return {main = {\"\", width = 1e300}}"; }, "list main has a bad width"},
        {"a wield index of 1e300", [](PlayerRecord& r) {
             r.extra = "return {joined = true, wield_index = 1e300}"; }, "bad wield index"},
    };
    for (const auto& c : cases) {
        testing::TestWorld tw({fixture_package()}, {}, {{"mg_name", "singlenode"}, {"static_spawnpoint", "0,1,0"}});
        prepare_ground(tw.server());
        // Joining and leaving creates the stored record; sam must be gone again so that the next
        // join reads it back from storage.
        tw.run("join sam\nleave sam");
        auto rec = storage_load_player(tw.server(), "sam");
        ASSERT_TRUE(rec);
        c.damage(*rec);
        // Writes the spoiled record back as it is, so the refusal has to come from the join that
        // reads it.
        ASSERT_TRUE(save_point(tw.server(), {*rec}));
        auto out = tw.run("join sam");
        EXPECT_TRUE(contains(out, "error: the stored record of sam is damaged (" + std::string(c.reason) + ")"))
            << c.what << ": " << ::testing::PrintToString(out);
        EXPECT_FALSE(tw.server().get_player("sam"));
        // A refused join must not replace the record with a fresh one, or the player's stored
        // belongings would be lost.
        auto again = storage_load_player(tw.server(), "sam");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->inventory, rec->inventory) << c.what;
        EXPECT_EQ(again->extra, rec->extra) << c.what;
        // Infinity equals itself, so the comparison also works for the yaw case; with a NaN it
        // would fail.
        EXPECT_EQ(again->yaw, rec->yaw) << c.what;
    }
}

TEST(HostileInput, StoredObjectsBeyondTheEdgeMakeTheBlockDamaged) {
    Registry reg;
    // The first three cannot be turned into an int. -40000 can, but lies beyond the world's edge,
    // so a check for int range alone would let it through.
    for (Vec3 pos : {Vec3{1e308, 0, 0}, Vec3{std::nan(""), 1, 1}, Vec3{3e9, 1, 1}, Vec3{1, -40000, 1}}) {
        MapBlock b({0, 0, 0});
        b.static_objects.push_back({"nokt:tobbin", pos, "", 0});
        auto back = deserialize_block({0, 0, 0}, serialize_block(b, reg), reg);
        EXPECT_FALSE(back) << pos_to_string(pos);
        // EXPECT_FALSE does not end the test, and error() has a meaning only when the result holds
        // no block.
        if (!back) {
            EXPECT_NE(back.error().find("static object \"nokt:tobbin\""), std::string::npos);
        }
    }
    MapBlock ok({0, 0, 0});
    // The counterpart that must load, showing that the refusals above come from the positions. By
    // the rounding rule 15.5 belongs to node 16, one past this block, and it is still accepted.
    ok.static_objects.push_back({"nokt:tobbin", {15.5, 0, -0.5}, "x", 1});
    EXPECT_TRUE(deserialize_block({0, 0, 0}, serialize_block(ok, reg), reg));
}

TEST(HostileInput, EverythingPrintedIsOneLine) {
    testing::TestWorld tw({fixture_package()}, {}, {{"mg_name", "singlenode"}, {"static_spawnpoint", "0,1,0"}});
    Server& s = tw.server();
    prepare_ground(s);
    s.set_node({2, 1, 2}, Node("ptest:chest"));
    // A stored list name and key holding a line break must not forge a line.
    auto meta = s.get_meta({2, 1, 2});
    meta.inventory().set_size("x\nnode 9 9 9 ptest:stone 0 0", 1);
    meta.inventory().set_stack("x\nnode 9 9 9 ptest:stone 0 0", 1, ItemStack("ptest:gem"));
    meta.set_string("k\ny", "v");
    auto out = tw.run("meta 2 1 2");
    for (const auto& l : out) EXPECT_EQ(l.find('\n'), std::string::npos) << l;
    EXPECT_TRUE(contains(out, "inv 2 1 2 x\\nnode 9 9 9 ptest:stone 0 0 1 ptest:gem"));
    EXPECT_TRUE(contains(out, "meta 2 1 2 k\\ny=v"));
    // Escaped text may still contain the forged line, but no printed line may begin with it.
    for (const auto& l : out) EXPECT_NE(l.rfind("node 9 9 9", 0), 0u);

    tw.run("join sam");
    tw.clear_output();
    // The literals are split because a hex escape takes in each hex digit that follows: "\x01b"
    // would be one character. The NUL is added as a std::string, since a literal would end there.
    tw.run(std::string("chat sam a\x01" "b\x7f" "c\xff" "d\xc3\xa9 ok") + std::string(1, '\0') + "z");
    EXPECT_TRUE(tw.has_line("chat: *: <sam> a\\x01b\\x7fc\\xffd\xc3\xa9 ok\\x00z")) << ::testing::PrintToString(tw.output());
    EXPECT_EQ(one_line("a\tb\nc"), "a\tb\\nc");  // a tab keeps the line whole
    // Backslashes stay single here, while escape_line doubles them, so the output of one_line
    // cannot be turned back without doubt.
    EXPECT_EQ(one_line("plain text, é and \\ stay"), "plain text, é and \\ stay");
    // These look like UTF-8 but are not valid: a surrogate, a code point above U+10FFFF and an
    // overlong slash. Each byte is escaped by itself.
    EXPECT_EQ(one_line("\xed\xa0\x80 \xf4\x90\x80\x80 \xc0\xaf"), "\\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80 \\xc0\\xaf");
}

TEST(HostileInput, ASettingWithACarriageReturnReadsBackAsItWas) {
    Settings s;
    // A reader that split lines at a carriage return, or dropped it, would lose part of this
    // value.
    s.set("motd", "one\rtwo");
    auto back = Settings::parse(s.to_text());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get("motd"), "one\rtwo");
}

}  // namespace
}  // namespace tv
