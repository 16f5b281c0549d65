// The delayer: its four delays, pulses, the queue file across a restart, digging it while
// an edge waits.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string SWITCH = "duroruze_switch:sparvel_switch_off";
const std::string WIRE = "duroruze:wire_00000000_off";
// The parts stand in a row along x, one above the floor: switch at -2, input wire at -1, delayer
// at 0, output wire at 1.
const Pos SW{-2, 1, 0}, IN{-1, 1, 0}, D{0, 1, 0}, OUT{1, 1, 0};

// delayer(4, true) gives duroruze_delayer:delayer_on_4.
std::string delayer(int n, bool on = false) { return "duroruze_delayer:delayer_" + std::string(on ? "on_" : "off_") + std::to_string(n); }

// Reads the power from the end of the node's name, so it suits the wires; a delayer's name ends in
// its delay number and cannot match.
bool powered(tv::testing::TestWorld& w, Pos p) { return name_at(w, p).ends_with("_on"); }

// A switch, a wire, a delayer of delay n (input -x, output +x) and a wire.
std::unique_ptr<tv::testing::TestWorld> delay_line(int n) {
    auto p = CIRCUIT_PACKAGES;
    p.push_back("duroruze_delayer");
    auto w = world(p);
    stone(*w, {-3, 0, -2}, {3, 0, 2});
    // Setting the node by name gives any of the four delays at once, without punching up to it.
    w->run("join sam\nset 0 1 0 " + delayer(n));
    wield(*w, "sam", WIRE);
    place_on_floor(*w, "sam", IN);
    place_on_floor(*w, "sam", OUT);
    wield(*w, "sam", SWITCH);
    place_on_floor(*w, "sam", SW);
    idle(*w);
    return w;
}

// Steps of 0.1 s until pred holds; the count, or -1 after max.
template <class F>
int steps_until(tv::testing::TestWorld& w, F pred, int max = 60) {
    // A step runs before each check, so a result of 2 means that pred first held after 0.2 s, and
    // a condition that already holds gives 1. The default limit is 6 s of world time.
    for (int i = 1; i <= max; ++i) {
        w.run("step 0.1");
        if (pred()) return i;
    }
    return -1;
}

}  // namespace

TEST(Delayer, EachDelayHoldsTheEdgeThatLong) {
    // The output edge runs on the first step after the wait has passed.
    const std::pair<int, int> cases[] = {{1, 2}, {2, 4}, {3, 6}, {4, 11}};
    for (const auto& c : cases) {
        const int n = c.first, steps = c.second;  // lambdas below capture them
        SCOPED_TRACE(n);
        auto w = delay_line(n);
        w->run("punch sam " + pos_text(SW));
        // The delayer's node changes first and its output later, so the count below starts at the
        // step on which the node showed on.
        ASSERT_GT(steps_until(*w, [&] { return name_at(*w, D) == delayer(n, true); }), 0);
        EXPECT_FALSE(powered(*w, OUT));
        EXPECT_EQ(steps_until(*w, [&] { return powered(*w, OUT); }), steps);
        // The falling edge has to wait as many steps as the rising one.
        w->run("punch sam " + pos_text(SW));
        ASSERT_GT(steps_until(*w, [&] { return name_at(*w, D) == delayer(n); }), 0);
        EXPECT_TRUE(powered(*w, OUT)) << "the output follows later";
        EXPECT_EQ(steps_until(*w, [&] { return !powered(*w, OUT); }), steps);
    }
}

TEST(Delayer, ShortPulsesComeOutWholeOneSecondLater) {
    for (int steps : {1, 2, 3}) {
        SCOPED_TRACE(steps);
        auto w = delay_line(4);
        w->run("punch sam " + pos_text(SW));
        ASSERT_EQ(steps_until(*w, [&] { return name_at(*w, D) == delayer(4, true); }), 2);
        // With steps 3 this waits 0.2 s before the second punch, and the delayer takes 2 more
        // steps to go off. It showed on for 4 steps, which is the steps + 1 expected at the
        // output.
        w->run("step " + std::to_string(0.1 * (steps - 1)) + "\npunch sam " + pos_text(SW));
        ASSERT_EQ(steps_until(*w, [&] { return name_at(*w, D) == delayer(4); }), 2);
        int on_at = steps_until(*w, [&] { return powered(*w, OUT); }, 30);
        ASSERT_GT(on_at, 0);
        EXPECT_EQ(steps_until(*w, [&] { return !powered(*w, OUT); }, 30), steps + 1) << "as long as the delayer showed on";
    }
}

TEST(Delayer, PunchesCycleTheDelayKeepingStateAndFacing) {
    auto w = delay_line(1);
    // Facing 2 is not the default, so a punch that lost param2 would show up.
    w->run("swap 0 1 0 " + delayer(1) + " 2");
    // Three punches lead from 1 to 4, and the fourth wraps round to 1.
    for (int n : {2, 3, 4, 1}) {
        w->run("punch sam 0 1 0");
        EXPECT_EQ(name_at(*w, D), delayer(n));
        EXPECT_EQ(param2_at(*w, D), 2);
    }
    w->run("swap 0 1 0 " + delayer(3, true));
    w->run("punch sam 0 1 0");
    EXPECT_EQ(name_at(*w, D), delayer(4, true));
}

TEST(Delayer, WaitingEdgesSurviveARestart) {
    for (int n : {1, 2, 3, 4}) {
        SCOPED_TRACE(n);
        auto w = delay_line(n);
        w->run("punch sam " + pos_text(SW));
        ASSERT_GT(steps_until(*w, [&] { return name_at(*w, D) == delayer(n, true); }), 0);
        ASSERT_FALSE(powered(*w, OUT));
        w->run("restart");
        // The line spans x -2 to 1, so the places on both sides of zero must be loaded again
        // before the edge can run.
        for (int x : {-16, 0})
            for (int y : {-16, 0})
                for (int z : {-16, 0}) w->run("load " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
        auto q = sparvel::get_queue(w->server()).actions();
        ASSERT_FALSE(q.empty());
        EXPECT_EQ(q.front().func, "receptor_on");
        EXPECT_GT(q.front().time, 0);
        // The longest delay takes about 1 s, yet at 3 s the output is still off; by 5.5 s in all
        // it has to be on.
        w->run("step 3");
        EXPECT_FALSE(powered(*w, OUT)) << "the queue rests after a start";
        w->run("step 2.5");
        EXPECT_TRUE(powered(*w, OUT));
    }
}

TEST(Delayer, DugWhileAnEdgeWaitsLeavesNoPowerBehind) {
    auto w = delay_line(4);
    w->run("punch sam " + pos_text(SW));
    ASSERT_GT(steps_until(*w, [&] { return name_at(*w, D) == delayer(4, true); }), 0);
    // Two seconds outlast delay 4, so the waiting edge has come due at a place that now holds air.
    w->run("dig sam 0 1 0\nstep 2");
    EXPECT_EQ(name_at(*w, D), "air");
    EXPECT_FALSE(powered(*w, OUT));
    w->run("pinv sam main");
    EXPECT_TRUE(w->has_line("pinv sam main 2 " + delayer(1))) << "every delayer drops the shortest";
}

TEST(Delayer, PlacedWithItsInputPoweredSwitchesOn) {
    auto w = delay_line(1);
    // The wire is powered before the delayer exists, so the delayer must read its input when
    // placed and cannot rely on seeing an edge.
    w->run("remove 0 1 0\npunch sam " + pos_text(SW) + "\nstep 0.3");
    wield(*w, "sam", delayer(1), 90);   // looking along -x
    place_on_floor(*w, "sam", D);
    w->run("step 0.1");
    // Facing 0 has its input at -x, so the next check means something only if the facing differs
    // from 0.
    ASSERT_NE(param2_at(*w, D) % 4, 0);
    EXPECT_EQ(name_at(*w, D), delayer(1)) << "turned, it does not read the wire at -x";
    w->run("dig sam 0 1 0");
    wield(*w, "sam", delayer(1), 0);
    place_on_floor(*w, "sam", D);
    w->run("step 0.1");
    ASSERT_EQ(param2_at(*w, D), 0);
    EXPECT_EQ(name_at(*w, D), delayer(1, true));
    w->run("step 0.2");
    EXPECT_TRUE(powered(*w, OUT));
}

TEST(Delayer, NodesAndRecipe) {
    auto w = delay_line(1);
    for (int n = 1; n <= 4; ++n)
        for (bool on : {false, true}) {
            SCOPED_TRACE(delayer(n, on));
            const tv::NodeDef* d = w->server().registry().node(delayer(n, on));
            ASSERT_TRUE(d);
            EXPECT_EQ(d->description, on ? "You hacker you" : "Delayer");
            // Just the off delayer with delay 1 is offered; the other seven nodes are states
            // reached by punches or power.
            EXPECT_EQ(tv::get_group(d->groups, "not_in_creative_inventory"), on || n > 1 ? 1 : 0);
            EXPECT_EQ(drop_of(*w, delayer(n, on)), delayer(1));
            EXPECT_EQ(d->tiles[0], "duroruze_delayer_" + std::string(on ? "on_" : "off_") + std::to_string(n) + ".png");
        }
    const std::string t = "duroruze_torch:sparvel_torch_on", c = "default:cobble";
    EXPECT_EQ(craft(*w, {t, WIRE, t, c, c, c, "", "", ""}), delayer(1));
}
