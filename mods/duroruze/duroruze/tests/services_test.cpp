// The place and dig services and the overheat guard.
#include <gtest/gtest.h>
#include "mods/duroruze/duroruze/tests/fixture.h"

using namespace sparvel;
using circuittest::World;
using namespace circuittest::names;

namespace {

// The node goes into the world before on_placenode runs, so the service finds the new node and its
// neighbours already in place. The same name and param2 are then handed over as the placed node.
void place(World& w, tv::Pos p, const std::string& name, uint8_t param2 = 0) {
    w.set(p, name, param2);
    on_placenode(w.s(), p, tv::Node(name, param2));
}

// The old node is read before remove_node, because afterwards the position no longer tells what
// stood there. on_dignode gets that saved copy as its only record of the dug node.
void dig(World& w, tv::Pos p) {
    tv::Node old = w.s().get_node(p);
    w.s().remove_node(p);
    on_dignode(w.s(), p, old);
}

// Reduces the waiting actions to their function names, in queue order, so a test can compare the
// whole queue with a short list.
std::vector<std::string> funcs(World& w) {
    std::vector<std::string> out;
    for (const auto& a : w.queue()) out.push_back(a.func);
    return out;
}

// A powered run: source at the origin, wires on at x = 1..n.
void powered_run(World& w, int n) {
    w.set({0, 0, 0}, SRC_ON);
    for (int x = 1; x <= n; ++x) w.set({x, 0, 0}, WIRE_ON);
}

}  // namespace

// The lamp at x = 2 touches the powered wire at x = 1. Its placement queues one "change" carrying
// the full list of 12 rules, then one "activate" for each of those rules, hence 1 + 12 = 13
// actions. The change has priority 1 and the activations 0.5.
TEST(Services, LampPlacedBesidePoweredWire) {
    World w;
    powered_run(w, 1);
    w.idle();
    place(w, {2, 0, 0}, LAMP_OFF);
    auto q = w.queue();
    ASSERT_EQ(q.size(), 13u);
    EXPECT_EQ(q[0].func, "change");
    EXPECT_EQ(q[0].params.at(1).as_string(), "on");
    EXPECT_EQ(q[0].priority, 1);
    auto list = ruleset_from_value(q[0].params.at(0));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rules.size(), 12u);
    for (size_t i = 1; i < q.size(); ++i) {
        EXPECT_EQ(q[i].func, "activate");
        EXPECT_DOUBLE_EQ(q[i].priority, 0.5);
    }
    // Nothing has run up to here, as placement only fills the queue. One step is enough to carry
    // out the actions and light the lamp.
    w.steps(1);
    EXPECT_EQ(w.name({2, 0, 0}), LAMP_ON);
}

// Looks at the same 13 actions from the receiving side: the probe logs what reaches it, so the
// text shows the order of delivery. The change comes first with its 12 rules, and the single-rule
// messages follow. Fed and unfed placement differ only in the state, "on" or "off".
TEST(Services, ProbePlacedHearsTheWholeList) {
    struct Case { bool fed; std::vector<std::string> first; };
    for (auto c : {Case{true, {"change 2,0,0 [12] on"}}, Case{false, {"change 2,0,0 [12] off"}}}) {
        World w;
        if (c.fed) powered_run(w, 1);
        w.idle();
        place(w, {2, 0, 0}, "circuittest:probe");
        w.steps(1);
        ASSERT_EQ(w.probe().size(), 13u);
        EXPECT_EQ(w.probe()[0], c.first[0]);
        EXPECT_EQ(w.probe()[1], std::string(c.fed ? "on" : "off") + " 2,0,0 1,0,0");
    }
}

// Without a source the lamp still gets 13 actions, but as one "change" to off and 12 "deactivate".
// A placed effector is thus told its state in both cases, and settling must leave it dark.
TEST(Services, LampPlacedUnfedStaysDark) {
    World w;
    w.idle();
    place(w, {2, 0, 0}, LAMP_OFF);
    auto f = funcs(w);
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(f[0], "change");
    EXPECT_EQ(w.queue()[0].params.at(1).as_string(), "off");
    for (size_t i = 1; i < f.size(); ++i) EXPECT_EQ(f[i], "deactivate");
    w.settle();
    EXPECT_EQ(w.name({2, 0, 0}), LAMP_OFF);
}

// A receptor placed in its off state queues nothing, while one placed in its on state queues a
// single "receptor_on". The wire at x = 1 turns on only once idle has let that action run.
TEST(Services, ReceptorPlacedOnSendsAtOnce) {
    World w;
    w.set({1, 0, 0}, WIRE_OFF);
    place(w, {0, 0, 0}, SRC_OFF);
    EXPECT_TRUE(w.queue().empty());
    place(w, {0, 0, 0}, SRC_ON);
    ASSERT_EQ(funcs(w), (std::vector<std::string>{"receptor_on"}));
    w.idle();
    EXPECT_EQ(w.name({1, 0, 0}), WIRE_ON);
    // Function rules are the placed node's: a lever facing -x.
    World l;
    place(l, {5, 0, 0}, "circuittest:lever_on", 3);
    auto q = l.queue();
    ASSERT_EQ(q.size(), 1u);
    auto rules = ruleset_from_value(q[0].params.at(0));
    ASSERT_TRUE(rules);
    // Rule positions are offsets from the sender, not world positions: the lever stands at x = 5,
    // yet the rule reads -2. It would fail if the rules were taken without the node's param2 of 3.
    EXPECT_EQ(rules->rules.at(1).pos(), (tv::Pos{-2, 0, 0}));
}

// The new wire at x = 3 closes the gap between the powered run 0 to 2 and the dark wires 4 to 6.
// The wires are checked before any step, so they must switch inside the placement call itself. The
// lamp at x = 7 is reached through the queue and needs the settle.
TEST(Services, WirePlacedBesidePoweredWireTakesPowerAtOnce) {
    World w;
    powered_run(w, 2);
    for (int x = 4; x <= 6; ++x) w.set({x, 0, 0}, WIRE_OFF);
    w.set({7, 0, 0}, LAMP_OFF);
    w.idle();
    place(w, {3, 0, 0}, WIRE_OFF);
    for (int x = 3; x <= 6; ++x) EXPECT_EQ(w.name({x, 0, 0}), WIRE_ON) << x;
    auto f = funcs(w);
    EXPECT_NE(std::find(f.begin(), f.end(), "receptor_on"), f.end());
    w.settle();
    EXPECT_EQ(w.name({7, 0, 0}), LAMP_ON);
}

// A neighbour whose name says "on" is not proof of power. No source stands behind the wire at x =
// 1, so the wire placed at x = 2 must stay off and pass nothing on to x = 3.
TEST(Services, WirePlacedBesideStalePowerStaysOff) {
    World w;
    w.set({1, 0, 0}, WIRE_ON);   // on, but fed by nothing
    w.set({3, 0, 0}, WIRE_OFF);
    w.idle();
    place(w, {2, 0, 0}, WIRE_OFF);
    EXPECT_EQ(w.name({2, 0, 0}), WIRE_OFF);
    w.settle();
    EXPECT_EQ(w.name({3, 0, 0}), WIRE_OFF);
}

// The crossing has separate paths along x and z. Power arrives from x = 1, so it turns into
// cross_01 and lights x = 3, while the wires at z = 1 and z = -1 stay off.
TEST(Services, MultiStateConductorPlacedPowersOnlyFedPaths) {
    World w;
    powered_run(w, 1);
    w.set({3, 0, 0}, WIRE_OFF);
    w.set({2, 0, 1}, WIRE_OFF);
    w.set({2, 0, -1}, WIRE_OFF);
    w.idle();
    place(w, {2, 0, 0}, "circuittest:cross_off");
    EXPECT_EQ(w.name({2, 0, 0}), "circuittest:cross_01");
    EXPECT_EQ(w.name({3, 0, 0}), WIRE_ON);
    auto q = w.queue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].func, "receptor_on");
    auto rules = ruleset_from_value(q[0].params.at(0));
    ASSERT_TRUE(rules);
    std::vector<tv::Pos> got;
    for (const auto& r : rules->rules) got.push_back(r.pos());
    // The queued action must carry the two rules of the fed path alone; a rule along z here would
    // power the other path. The vectors are compared element by element, so the order of the rules
    // counts too.
    EXPECT_EQ(got, (std::vector<tv::Pos>{{1, 0, 0}, {-1, 0, 0}}));
    w.settle();
    EXPECT_EQ(w.name({2, 0, 1}), WIRE_OFF);
    EXPECT_EQ(w.name({2, 0, -1}), WIRE_OFF);
    EXPECT_EQ(w.name({2, 0, 0}), "circuittest:cross_01");
}

// Removing x = 3 splits the run. Wires 1 and 2 still reach the source at x = 0 and stay on,
// whereas 4 to 6 and the lamp at 7 have lost it and go off when the queued "receptor_off" runs.
TEST(Services, DiggingPoweredWireSwitchesOffWhatNothingElseFeeds) {
    World w;
    powered_run(w, 6);
    w.set({7, 0, 0}, LAMP_ON);
    w.idle();
    dig(w, {3, 0, 0});
    ASSERT_EQ(funcs(w), (std::vector<std::string>{"receptor_off"}));
    w.settle();
    EXPECT_EQ(w.name({1, 0, 0}), WIRE_ON);
    EXPECT_EQ(w.name({2, 0, 0}), WIRE_ON);
    for (int x = 4; x <= 6; ++x) EXPECT_EQ(w.name({x, 0, 0}), WIRE_OFF) << x;
    EXPECT_EQ(w.name({7, 0, 0}), LAMP_OFF);
}

// By the time the service runs, the source is gone from the world, so its output rules can only
// come from the old node passed in.
TEST(Services, DiggingAPoweredSourceUsesTheDugRules) {
    World w;
    powered_run(w, 3);
    w.idle();
    dig(w, {0, 0, 0});
    w.settle();
    for (int x = 1; x <= 3; ++x) EXPECT_EQ(w.name({x, 0, 0}), WIRE_OFF) << x;
}

// Digging sends a signal only for nodes that were giving or carrying power. A lit lamp qualifies
// for neither, since it only consumes. cross_10 below is powered on one path, and that is enough
// for one "receptor_off".
TEST(Services, DiggingQuietThingsQueuesNothing) {
    for (const char* name : {"circuittest:wire_off", "circuittest:lamp_on", "circuittest:source_off", "circuittest:probe",
                             "circuittest:cross_off", "circuittest:stone"}) {
        World w;
        w.set({0, 0, 0}, name);
        dig(w, {0, 0, 0});
        EXPECT_TRUE(w.queue().empty()) << name;
    }
    World w;
    w.set({0, 0, 0}, "circuittest:cross_10");
    dig(w, {0, 0, 0});
    EXPECT_EQ(funcs(w), (std::vector<std::string>{"receptor_off"}));
}

// Calls 1 to 19 each add one unit of heat, queue one "cooldown" with a delay of 1 and return
// false. Call 20 brings the heat to 20 and returns true without queuing another, so 19 actions
// wait.
TEST(Services, OverheatAtTheTwentiethUnitWithinASecond) {
    World w;
    w.set({0, 0, 0}, "circuittest:hot");
    w.idle();
    for (int i = 1; i <= 19; ++i) EXPECT_FALSE(do_overheat(w.s(), {0, 0, 0})) << i;
    EXPECT_TRUE(do_overheat(w.s(), {0, 0, 0}));
    EXPECT_EQ(w.s().get_meta({0, 0, 0}).get_int("heat"), 20);
    EXPECT_EQ(w.queue().size(), 19u);
    for (const auto& a : w.queue()) {
        EXPECT_EQ(a.func, "cooldown");
        EXPECT_EQ(a.priority, 0);
        EXPECT_EQ(a.time, 1);
    }
    // Twelve steps carry the clock past the delay of 1. Each of the 19 cooldowns takes off one
    // unit, so 20 - 19 leaves 1.
    w.steps(12);
    EXPECT_EQ(w.s().get_meta({0, 0, 0}).get_int("heat"), 1);
}

// The 12 steps after each call let its cooldown run, so the heat goes from 0 to 1 and back to 0
// every time. That is why 50 calls never add up to the limit of 20.
TEST(Services, SpacedCallsNeverTrip) {
    World w;
    w.set({0, 0, 0}, "circuittest:hot");
    w.idle();
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(do_overheat(w.s(), {0, 0, 0})) << i;
        w.steps(12);
    }
    EXPECT_EQ(w.s().get_meta({0, 0, 0}).get_int("heat"), 0);
}

// A cooldown must not touch a node that is not a heating one, even if its metadata happens to hold
// "heat": the stone keeps its 5. The hot node starts without heat and gets two cooldowns, so a
// count that slipped below zero would show.
TEST(Services, CooldownLeavesOtherNodesAndZeroHeatAlone) {
    World w;
    w.set({0, 0, 0}, "circuittest:stone");
    w.s().get_meta({0, 0, 0}).set_int("heat", 5);
    w.set({1, 0, 0}, "circuittest:hot");
    w.idle();
    queue::add_action(w.s(), {0, 0, 0}, "cooldown", {}, 0, std::nullopt, 0);
    queue::add_action(w.s(), {1, 0, 0}, "cooldown", {}, 0, std::nullopt, 0);
    queue::add_action(w.s(), {1, 0, 0}, "cooldown", {}, 0, std::nullopt, 0);
    w.steps(1);
    EXPECT_EQ(w.s().get_meta({0, 0, 0}).get_int("heat"), 5);
    EXPECT_EQ(w.s().get_meta({1, 0, 0}).get_int("heat"), 0);
    EXPECT_EQ(w.s().get_meta({1, 0, 0}).get_string("heat"), "");
}

// The line is there as soon as the world has been built, so the notice is printed while loading,
// before any step.
TEST(Services, LoadNotice) {
    World w;
    EXPECT_TRUE(w.world().has_line("console: [OK] Duroruze"));
}

// Goes through the engine's own place and dig calls instead of the helpers above, which call the
// services directly. This shows that the services are really hooked into the engine.
TEST(Services, EnginePlacementAndDigPassThroughTheServices) {
    World w;
    auto& s = w.s();
    powered_run(w, 3);
    w.set({4, -1, 0}, "circuittest:stone");
    w.idle();
    // Placing a wire beside the powered run: the place service powers it at once.
    s.item_place_node(tv::ItemStack("circuittest:wire_off"), nullptr, tv::PointedThing::node({4, -1, 0}, {4, 0, 0}));
    EXPECT_EQ(w.name({4, 0, 0}), WIRE_ON);
    w.settle();
    // The engine dig without a digger passes the dug node to the dig service.
    ASSERT_TRUE(s.dig_node({2, 0, 0}));
    EXPECT_EQ(funcs(w), (std::vector<std::string>{"receptor_off"}));
    w.settle();
    EXPECT_EQ(w.name({1, 0, 0}), WIRE_ON);
    EXPECT_EQ(w.name({3, 0, 0}), WIRE_OFF);
    EXPECT_EQ(w.name({4, 0, 0}), WIRE_OFF);
}
