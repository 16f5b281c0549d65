/*
 * Checks what one server step does and when. Tests build a TestWorld, create the map blocks they
 * need, place nodes, then advance the clock with step or run_for and look at the result. Callbacks
 * leave marks in Trace, a per-server state object, so their order can be compared as a list.
 * Delayed calls, node timers, node rules with interval, chance and neighbours, and the time of day
 * are covered in turn, and the last test fixes the form of output lines.
 */
#include <gtest/gtest.h>
#include <set>
#include "engine/players/player_area.h"
#include "fixture.h"

using namespace tv;
using namespace spine_fixture;

namespace {

// Every phase of a step leaves a mark; one step shows their order.
TEST(Step, PhasesRunInTheDocumentedOrder) {
    PackageDef p = tv::testing::test_package("order", [](Server& s) {
        NodeDef t;
        t.name = "order:timer";
        // Returning false ends the timer; true would start it again with the same timeout.
        t.on_timer = [](Server& s, Pos, double) { s.state<Trace>().events.push_back("timer"); return false; };
        s.registry().register_node(t);
        AbmDef abm;
        abm.label = "order:rule";
        abm.nodenames = {"order:timer"};
        abm.interval = 0.1;
        abm.action = [](Server& s, Pos, const Node&, int, int) { s.state<Trace>().events.push_back("rule"); };
        s.register_abm(abm);
        s.register_globalstep([](Server& s, double dtime) {
            // to_string gives "0.100000" and the first three characters are kept. The mark 0.1
            // shows that the uptime has already moved on when globalsteps run.
            s.state<Trace>().events.push_back("globalstep " + std::to_string(s.get_uptime()).substr(0, 3));
        });
        // Made during loading, at time zero, so it falls due in the first step.
        s.after(0.1, [](Server& s) { s.state<Trace>().events.push_back("after"); });
    });
    tv::testing::TestWorld w({p}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    make_blocks(w.server(), {0, 0, 0}, {0, 0, 0});
    w.server().set_node({0, 0, 0}, Node("order:timer"));
    w.server().get_node_timer({0, 0, 0}).start(0.1);
    // Timer, rule and delayed call are all set to 0.1, so this one step makes them due together
    // and their order comes from the phases alone.
    w.server().step(0.1);
    std::vector<std::string> want = {"globalstep 0.1", "after", "timer", "rule"};
    EXPECT_EQ(w.server().state<Trace>().events, want);
    EXPECT_NEAR(w.server().get_gametime(), 0.1, 1e-12);
}

TEST(DelayedCalls, DueOrderTiesAndCallsMadeDuringAStep) {
    tv::testing::TestWorld w({}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    Server& s = w.server();
    // Returns a callback that owns its text, because it runs long after the call to mark has
    // returned.
    auto mark = [](std::string m) { return [m](Server& s) { s.state<Trace>().events.push_back(m); }; };
    // c and d share a due time, and calls with equal due times run in the order they were made.
    s.after(0.3, mark("c 0.3"));
    s.after(0.1, mark("a 0.1"));
    s.after(0.3, mark("d 0.3 second"));
    s.after(0.2, [mark](Server& s) {
        s.state<Trace>().events.push_back("b 0.2");
        s.after(0, mark("e made at 0.2"));  // runs on the next step, not this one
    });
    // Made last but run first: its due time lies before the 0.1 of a.
    s.after(-5, mark("negative: as soon as possible"));
    s.step(0.1);
    s.step(0.1);
    EXPECT_EQ(s.state<Trace>().events, (std::vector<std::string>{"negative: as soon as possible", "a 0.1", "b 0.2"}));
    s.step(0.1);
    // e was due at 0.2 but made during that step: it runs in the next, ahead of later dues.
    std::vector<std::string> want = {"negative: as soon as possible", "a 0.1", "b 0.2", "e made at 0.2", "c 0.3", "d 0.3 second"};
    EXPECT_EQ(s.state<Trace>().events, want);
    // Ten steps of 0.1 reach a call due at 1.0, despite rounding in the sum.
    s.after(0.7, mark("f"));
    // The clock stands at 0.3, so f is due at 1.0. Adding 0.1 ten times in doubles gives
    // 0.9999999999999999, so a strict comparison would run f one step late.
    s.run_for(0.7);
    EXPECT_EQ(s.state<Trace>().events.back(), "f");
}

TEST(DelayedCalls, GlobalstepAfterZeroRunsNextStep) {
    PackageDef p = tv::testing::test_package("g", [](Server& s) {
        s.register_globalstep([](Server& s, double) {
            int n = int(s.state<Trace>().events.size());
            s.state<Trace>().events.push_back("step");
            // n is 0 in the first step alone, so just one delayed call is made. Globalsteps run
            // before delayed calls within a step, yet this call must still wait for the next one.
            if (n == 0) s.after(0, [](Server& s) { s.state<Trace>().events.push_back("after"); });
        });
    });
    tv::testing::TestWorld w({p}, {}, quiet_world());
    w.server().step(0.1);
    EXPECT_EQ(w.server().state<Trace>().events, std::vector<std::string>{"step"});
    w.server().step(0.1);
    EXPECT_EQ(w.server().state<Trace>().events, (std::vector<std::string>{"step", "step", "after"}));
}

TEST(NodeTimers, RestartWithSameTimeoutAndStopWhenFalse) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    make_blocks(s, {0, 0, 0}, {0, 0, 0});
    s.set_node({1, 0, 0}, Node("testpkg:ticker"));
    // With a timeout of 0.5 the ticks fall at 0.5, 1.0 and 1.5. The checks below look at 0.4, 0.5,
    // 1.5 and 2.5 seconds and expect 0, 1, 3 and 3 ticks.
    s.get_node_timer({1, 0, 0}).start(0.5);
    s.run_for(0.4);
    EXPECT_EQ(s.get_meta({1, 0, 0}).get_int("ticks"), 0);
    EXPECT_NEAR(s.get_node_timer({1, 0, 0}).get_elapsed(), 0.4, 1e-9);
    s.run_for(0.1);
    EXPECT_EQ(s.get_meta({1, 0, 0}).get_int("ticks"), 1);
    EXPECT_TRUE(s.get_node_timer({1, 0, 0}).is_started());
    // After a tick that returns true the elapsed time starts again from zero.
    EXPECT_NEAR(s.get_node_timer({1, 0, 0}).get_elapsed(), 0, 1e-9);
    s.run_for(1.0);
    EXPECT_EQ(s.get_meta({1, 0, 0}).get_int("ticks"), 3);
    EXPECT_FALSE(s.get_node_timer({1, 0, 0}).is_started());  // the third tick returned false
    s.run_for(1.0);
    EXPECT_EQ(s.get_meta({1, 0, 0}).get_int("ticks"), 3);
}

TEST(NodeTimers, SetNodeClearsTimerAndNodeWithoutOnTimerJustStops) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    make_blocks(s, {0, 0, 0}, {0, 0, 0});
    s.set_node({1, 0, 0}, Node("testpkg:ticker"));
    s.get_node_timer({1, 0, 0}).start(5);
    // Placing the same node again still counts as a new node and drops the timer.
    s.set_node({1, 0, 0}, Node("testpkg:ticker"));
    EXPECT_FALSE(s.get_node_timer({1, 0, 0}).is_started());
    s.get_node_timer({1, 0, 0}).start(5);
    s.swap_node({1, 0, 0}, Node("testpkg:stone"));
    EXPECT_TRUE(s.get_node_timer({1, 0, 0}).is_started());  // swap keeps it
    // The timer now sits on stone, which has no on_timer, so it runs out without a call and is not
    // started again.
    s.run_for(5);
    EXPECT_FALSE(s.get_node_timer({1, 0, 0}).is_started());
}

TEST(Abm, NeighboursInTheBoxAroundOnly) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    make_blocks(s, {-16, -16, -16}, {31, 31, 31});
    s.set_node({5, 5, 5}, Node("testpkg:water"));
    // The box reaches one node from the seed along each axis, diagonals included: (6,6,6) is off
    // by 1 on all three axes and grows, while (7,5,5) is off by 2 on one and does not.
    struct Case { Pos seed; bool grows; };
    const Case cases[] = {
        {{6, 6, 6}, true},    // corner of the box
        {{4, 5, 5}, true},    // face
        {{7, 5, 5}, false},   // two away
        {{5, 7, 5}, false},
        {{5, 5, 3}, false},
    };
    // The 2 is a value stored with the node, and the check below expects it to survive the change
    // from seed to plant.
    for (const auto& c : cases) s.set_node(c.seed, Node("testpkg:seed", 2));
    // Across a block edge: water at x=15, seed at x=16.
    s.set_node({15, 0, 0}, Node("testpkg:water"));
    // The seed is one across and one up from the water, but in the next block, since blocks are 16
    // nodes wide.
    s.set_node({16, 1, 0}, Node("testpkg:seed"));
    s.run_for(1.0);
    for (const auto& c : cases)
        EXPECT_EQ(s.get_node(c.seed), Node(c.grows ? "testpkg:plant" : "testpkg:seed", 2)) << pos_to_string(c.seed);
    EXPECT_EQ(s.get_node({16, 1, 0}).name, "testpkg:plant");
}

TEST(Abm, IntervalAndChanceWithAFixedSeed) {
    // Runs the rule in a new world with the given seed and returns the positions that grew. A set
    // makes two runs comparable whatever order the search finds them in.
    auto grown_after = [](const char* seed, double seconds) {
        PackageDef p = tv::testing::test_package("luck", [](Server& s) {
            NodeDef a, b;
            a.name = "luck:seed";
            b.name = "luck:plant";
            b.groups = {{"grown", 1}};
            s.registry().register_node(a);
            s.registry().register_node(b);
            AbmDef abm;
            abm.nodenames = {"luck:seed"};
            abm.interval = 2;
            abm.chance = 4;
            // A grown node no longer matches the rule, so a later run draws from the remaining
            // seeds.
            abm.action = [](Server& s, Pos p, const Node&, int, int) { s.set_node(p, Node("luck:plant")); };
            s.register_abm(abm);
        });
        tv::testing::TestWorld w({p}, {}, {{"seed", seed}});
        make_blocks(w.server(), {0, 0, 0}, {15, 15, 15});
        // One layer of 16 by 16 seeds gives 256 candidates.
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z) w.server().set_node({x, 0, z}, Node("luck:seed"));
        w.server().run_for(seconds);
        auto grown = w.server().find_nodes_in_area({0, 0, 0}, {15, 0, 15}, {"group:grown"});
        return std::set<Pos>(grown.begin(), grown.end());
    };
    EXPECT_TRUE(grown_after("7", 1.9).empty());  // the interval has not passed
    auto once = grown_after("7", 2.0);
    // 256 candidates at 1 in 4: about 64; a fair source stays well inside 30..100.
    EXPECT_GT(once.size(), 30u);
    EXPECT_LT(once.size(), 100u);
    EXPECT_EQ(grown_after("7", 2.0), once);   // same seed, same nodes
    EXPECT_NE(grown_after("8", 2.0), once);   // another seed, other nodes
    // By 4.0 seconds the rule has run twice. The second run has about 192 seeds left and should
    // turn about 48 more.
    EXPECT_GT(grown_after("7", 4.0).size(), once.size());  // a second run of the rule
}

TEST(Abm, RunsOnlyNearPlayersWhenSomeoneIsOn) {
    // Without players every loaded block is active; the test package's rule grows a far seed.
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    // Both nodes lie in the block covering x 288 to 303, far from the origin, and nobody has
    // joined.
    make_blocks(s, {300, 0, 0}, {301, 1, 1});
    s.set_node({300, 0, 0}, Node("testpkg:water"));
    s.set_node({301, 0, 0}, Node("testpkg:seed"));
    s.run_for(1);
    EXPECT_EQ(s.get_node({301, 0, 0}).name, "testpkg:plant");
}

TEST(Abm, WithPlayersOnlyBlocksInRangeOfThemRun) {
    // range counts blocks and includes the last one, and far_block is used for both x and z. Block
    // (2,0,2) grows at range 2 although the straight line to it is about 2.83 blocks, so the range
    // is not a straight-line distance.
    struct Case { const char* range; int far_block; bool grows; };
    const Case cases[] = {
        {"2", 2, true}, {"2", 3, false}, {"2", -2, true}, {"2", -3, false}, {"0", 0, true}, {"0", 1, false}, {"5", 5, true},
    };
    for (const auto& c : cases) {
        auto settings = quiet_world();
        settings.push_back({"active_block_range", c.range});
        tv::testing::TestWorld w({box_package()}, {}, settings);
        Server& s = w.server();
        Pos origin = block_origin({c.far_block, 0, c.far_block});
        make_blocks(s, origin, origin + Pos{1, 1, 1});
        s.set_node(origin, Node("testpkg:water"));
        // Water and seed share a block, so the outcome depends on that block alone.
        s.set_node(origin + Pos{1, 0, 0}, Node("testpkg:seed"));
        Player* p = join_player(s, "near");
        ASSERT_NE(p, nullptr);
        // Set after joining, so the result does not depend on where the player spawned.
        p->set_pos({8, 8, 8});  // in block (0,0,0)
        s.run_for(1);
        EXPECT_EQ(s.get_node(origin + Pos{1, 0, 0}).name, c.grows ? "testpkg:plant" : "testpkg:seed")
            << "range " << c.range << " block " << c.far_block;
    }
}

TEST(TimeOfDay, ADayIs1200SecondsAtTheDefaultSpeed) {
    tv::testing::TestWorld w({}, {}, quiet_world());
    Server& s = w.server();
    s.set_timeofday(0.25);
    // 300 of 1200 seconds is a quarter of a day, from 0.25 to 0.5. The next 600 seconds add half a
    // day and reach the wrap at 1.
    s.run_for(300);
    EXPECT_NEAR(s.get_timeofday(), 0.5, 1e-9);
    s.run_for(600);
    double t = s.get_timeofday();
    EXPECT_NEAR(std::min(t, 1 - t), 0.0, 1e-9);  // midnight, from either side
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 1);
    // Values beyond one day keep just their fraction, so 1.25 becomes 0.25.
    s.set_timeofday(1.25);
    EXPECT_NEAR(s.get_timeofday(), 0.25, 1e-12);
}

TEST(Log, FormatOfLogAndConsoleEvents) {
    tv::testing::TestWorld w({}, {}, quiet_world());
    // Drops the lines printed during the start, so that the whole output can be compared.
    w.clear_output();
    w.server().log(LogLevel::action, "player digs at " + pos_to_string(Pos{1, -2, 3}));
    w.server().log(LogLevel::error, "oops");
    w.server().console("[OK] loaded");
    // emit takes the kind from the caller, and the recorded line is the kind, a colon and the
    // text.
    w.server().emit("sound", "x");
    std::vector<std::string> want = {"log: action: player digs at (1,-2,3)", "log: error: oops", "console: [OK] loaded", "sound: x"};
    EXPECT_EQ(w.output(), want);
}

}  // namespace
