// Propagation through chains, rings, meshes, crossovers and unloaded blocks.
#include <gtest/gtest.h>
#include "mods/duroruze/duroruze/tests/fixture.h"

using namespace sparvel;
using circuittest::World;
using namespace circuittest::names;

namespace {

// Builds small worlds of sources, wires, lamps and crossovers, switches the sources, and checks
// node names and the actions left in the queue. A scenario places its nodes, calls idle(), then
// uses switch_on or switch_off; both swap the source node first and then announce it, so that a
// search for power already sees the new state. steps(n) is used where the queue between two steps
// matters, and settle() where only the end state does. Scenarios with an unloaded block call
// make_far_block, place nodes, then call unload_far_block, and read what is waiting with
// records_at.
void switch_on(World& w, tv::Pos p) {
    w.s().swap_node(p, tv::Node(SRC_ON));
    receptor_on(w.s(), p);
}
void switch_off(World& w, tv::Pos p) {
    w.s().swap_node(p, tv::Node(SRC_OFF));
    receptor_off(w.s(), p);
}

// Both corners are included, so {1,0,0} to {5,0,0} covers five nodes. `a` must not exceed `b` on
// any axis: a reversed pair skips the loop and counts 0.
int count_named(World& w, tv::Pos a, tv::Pos b, const std::string& name) {
    int n = 0;
    for (int z = a.z; z <= b.z; ++z)
        for (int y = a.y; y <= b.y; ++y)
            for (int x = a.x; x <= b.x; ++x) n += w.name({x, y, z}) == name;
    return n;
}

// The block x 32..47, y 0..15, z 0..15 holds `far`; it is saved and unloaded. The block
// below it stays loaded, so only positions in this one wait.
void unload_far_block(World& w) { ASSERT_TRUE(w.s().unload_block({32, 0, 0})); }
// Must run before nodes are placed at x 32 and beyond, and unload_far_block after that. The block
// at y -1 is loaded as well because a wire at y 0 also links one node down.
void make_far_block(World& w) {
    w.load({32, -1, 0});
    w.load({32, 0, 0});
}

// Returns copies, so a result taken before a step can be compared with the queue after it.
std::vector<Action> records_at(World& w, tv::Pos p) {
    std::vector<Action> out;
    for (auto& a : w.queue())
        if (a.pos == p) out.push_back(a);
    return out;
}

}  // namespace

TEST(Network, SourceBesideLampLightsOnTheStepAfter) {
    World w;
    w.set({1, 0, 0}, LAMP_OFF);
    w.set({0, 0, 0}, SRC_OFF);
    w.idle();
    switch_on(w, {0, 0, 0});
    // The first step runs the queued source action, which only queues work for the lamp; the
    // second step runs that work. This is why the lamp is still off in between.
    w.steps(1);
    auto q = w.queue();
    ASSERT_EQ(q.size(), 1u);   // the "activate" replaced the "change"
    EXPECT_EQ(q[0].func, "activate");
    EXPECT_EQ(q[0].pos, (tv::Pos{1, 0, 0}));
    // The priority is one over the depth. The node beside the source is reached at depth 2, hence
    // 1/2.
    EXPECT_DOUBLE_EQ(q[0].priority, 0.5);
    EXPECT_EQ(w.name({1, 0, 0}), LAMP_OFF);
    w.steps(1);
    EXPECT_EQ(w.name({1, 0, 0}), LAMP_ON);
}

TEST(Network, PriorityFallsWithDepth) {
    World w;
    w.set({0, 0, 0}, SRC_OFF);
    for (int x = 1; x <= 5; ++x) w.set({x, 0, 0}, WIRE_OFF);
    w.set({6, 0, 0}, LAMP_OFF);
    w.idle();
    switch_on(w, {0, 0, 0});
    w.steps(1);
    // Wires swap inside the step that runs the source action, however long the run is. Only the
    // lamp at the end needs a queue entry of its own.
    EXPECT_EQ(count_named(w, {1, 0, 0}, {5, 0, 0}, WIRE_ON), 5);
    auto q = w.queue();
    ASSERT_EQ(q.size(), 1u);
    // Wire 1 is at depth 2 and wire 5 at depth 6, so the lamp at x 6 is reached at depth 7.
    EXPECT_DOUBLE_EQ(q[0].priority, 1.0 / 7);
    w.steps(1);
    EXPECT_EQ(w.name({6, 0, 0}), LAMP_ON);
    switch_off(w, {0, 0, 0});
    w.steps(1);
    EXPECT_EQ(count_named(w, {1, 0, 0}, {5, 0, 0}, WIRE_OFF), 5);
    q = w.queue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].func, "deactivate");
    // Switching off hands "deactivate" a depth one greater than the lamp's own: 7 + 1 gives 1/8.
    EXPECT_DOUBLE_EQ(q[0].priority, 1.0 / 8);
    w.steps(1);
    EXPECT_EQ(w.name({6, 0, 0}), LAMP_OFF);
}

TEST(Network, ProbeHearsEachNotification) {
    World w;
    w.set({0, 0, 0}, SRC_OFF);
    w.set({1, 0, 0}, "circuittest:probe");
    w.idle();
    switch_on(w, {0, 0, 0});
    w.settle();
    // The entry holds the event, the probe's position and the rule from the probe back to the
    // source. Comparing the whole list also catches a notification sent twice.
    EXPECT_EQ(w.probe(), (std::vector<std::string>{"on 1,0,0 -1,0,0"}));
    switch_off(w, {0, 0, 0});
    w.settle();
    EXPECT_EQ(w.probe(), (std::vector<std::string>{"on 1,0,0 -1,0,0", "off 1,0,0 -1,0,0"}));
}

TEST(Network, ShapesSwitchOnAndOff) {
    // `wires` must hold no position twice, since the checks compare the number of lit wires with
    // its size.
    struct Case { const char* what; std::vector<tv::Pos> wires; };
    std::vector<tv::Pos> ring, mesh, stairs;
    // The two long sides take the corners, so the short sides below run only from z 1 to 4: 12 + 8
    // = 20 distinct wires.
    for (int x = 1; x <= 6; ++x) { ring.push_back({x, 0, 0}); ring.push_back({x, 0, 5}); }
    for (int z = 1; z <= 4; ++z) { ring.push_back({1, 0, z}); ring.push_back({6, 0, z}); }
    for (int x = 1; x <= 8; ++x)
        for (int z = 0; z < 8; ++z) mesh.push_back({x, 0, z});
    for (int x = 1; x <= 6; ++x) stairs.push_back({x, x - 1, 0});   // up one at each step
    const Case cases[] = {{"ring", ring}, {"mesh", mesh}, {"stairs", stairs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.set({0, 0, 0}, SRC_OFF);
        for (auto p : c.wires) w.set(p, WIRE_OFF);
        w.idle();
        switch_on(w, {0, 0, 0});
        w.settle();
        int on = 0;
        for (auto p : c.wires) on += w.name(p) == WIRE_ON;
        EXPECT_EQ(on, int(c.wires.size()));
        switch_off(w, {0, 0, 0});
        w.settle();
        int off = 0;
        for (auto p : c.wires) off += w.name(p) == WIRE_OFF;
        EXPECT_EQ(off, int(c.wires.size()));
    }
}

// The lamp at (3,0,1) touches both wire 3 and the source at (3,0,2), so it has to stay lit when
// the run beside it loses power.
TEST(Network, TwoSourcesFeedOneRun) {
    World w;
    w.set({0, 0, 0}, SRC_OFF);
    for (int x = 1; x <= 5; ++x) w.set({x, 0, 0}, WIRE_OFF);
    w.set({6, 0, 0}, SRC_OFF);
    w.set({3, 0, 1}, LAMP_OFF);
    w.set({3, 0, 2}, SRC_OFF);   // feeds the lamp directly
    w.idle();
    switch_on(w, {0, 0, 0});
    switch_on(w, {6, 0, 0});
    switch_on(w, {3, 0, 2});
    w.settle();
    EXPECT_EQ(w.name({3, 0, 1}), LAMP_ON);
    switch_off(w, {0, 0, 0});
    w.steps(1);
    // The search from wire 1 goes along the run and finds the source at x 6, so no wire is
    // swapped.
    EXPECT_EQ(count_named(w, {1, 0, 0}, {5, 0, 0}, WIRE_ON), 5);
    auto q = w.queue();
    ASSERT_EQ(q.size(), 1u);   // only a "change" for the wire it touches
    EXPECT_EQ(q[0].func, "change");
    EXPECT_EQ(q[0].pos, (tv::Pos{1, 0, 0}));
    switch_off(w, {6, 0, 0});
    w.steps(1);
    EXPECT_EQ(count_named(w, {1, 0, 0}, {5, 0, 0}, WIRE_OFF), 5);
    // The lamp is still fed by the third source: it hears only a "change" to off.
    for (const auto& a : w.queue()) EXPECT_NE(a.func, "deactivate");
    w.settle();
    EXPECT_EQ(w.name({3, 0, 1}), LAMP_ON);
}

TEST(Network, TurnonWithoutRuleNeedsAReachableSource) {
    World w;
    w.set({0, 0, 0}, WIRE_ON);   // powered, but fed by nothing
    w.set({1, 0, 0}, WIRE_OFF);
    w.set({2, 0, 0}, WIRE_OFF);
    // A call without a rule first looks for a powered source behind each of the wire's rules. The
    // lit wire at x 0 is only something to search through, not a source, so nothing changes.
    turnon(w.s(), {1, 0, 0});
    EXPECT_EQ(w.name({1, 0, 0}), WIRE_OFF);
    EXPECT_EQ(w.name({2, 0, 0}), WIRE_OFF);
    w.set({-1, 0, 0}, SRC_ON);
    // The search now passes through the lit wire at x 0 to the source at x -1. The direct call
    // swaps both wires at once, with no step needed.
    turnon(w.s(), {1, 0, 0});
    EXPECT_EQ(w.name({1, 0, 0}), WIRE_ON);
    EXPECT_EQ(w.name({2, 0, 0}), WIRE_ON);
}

TEST(Network, CrossoverKeepsItsPathsApart) {
    World w;
    w.set({0, 0, 0}, SRC_OFF);
    w.set({1, 0, 0}, WIRE_OFF);
    w.set({2, 0, 0}, "circuittest:cross_off");
    w.set({3, 0, 0}, WIRE_OFF);
    w.set({2, 0, 1}, WIRE_OFF);
    w.set({2, 0, -1}, WIRE_OFF);
    w.set({2, 0, -2}, SRC_OFF);
    w.idle();
    switch_on(w, {0, 0, 0});
    w.settle();
    // The crossover's name tells which paths carry power: 01 is the x path alone, 10 the z path
    // alone. The side wire at (2,0,1) must therefore stay off here.
    EXPECT_EQ(w.name({2, 0, 0}), "circuittest:cross_01");
    EXPECT_EQ(w.name({3, 0, 0}), WIRE_ON);
    EXPECT_EQ(w.name({2, 0, 1}), WIRE_OFF);
    switch_on(w, {2, 0, -2});
    w.settle();
    EXPECT_EQ(w.name({2, 0, 0}), "circuittest:cross_on");
    EXPECT_EQ(w.name({2, 0, 1}), WIRE_ON);
    switch_off(w, {0, 0, 0});
    w.settle();
    // Only the x path lost its source. The search has to keep to that path, or the z source would
    // keep it lit.
    EXPECT_EQ(w.name({2, 0, 0}), "circuittest:cross_10");
    EXPECT_EQ(w.name({3, 0, 0}), WIRE_OFF);
    EXPECT_EQ(w.name({2, 0, 1}), WIRE_ON);
}

TEST(Network, SourceWaitsForUnloadedTargets) {
    World w;
    w.set({30, 0, 0}, WIRE_OFF);
    w.set({31, 0, 0}, SRC_OFF);
    make_far_block(w);
    w.set({32, 0, 0}, WIRE_OFF);
    unload_far_block(w);
    w.idle();
    switch_on(w, {31, 0, 0});
    w.steps(5);
    // One unloaded target holds back the whole source action, so even the loaded wire at x 30
    // stays off. Five steps still leave a single entry, because it is put back and not multiplied.
    EXPECT_EQ(w.name({30, 0, 0}), WIRE_OFF);
    ASSERT_EQ(w.queue().size(), 1u);
    EXPECT_EQ(w.queue()[0].func, "receptor_on");
    w.load({32, 0, 0});
    w.steps(1);
    EXPECT_EQ(w.name({30, 0, 0}), WIRE_ON);
    EXPECT_EQ(w.name({32, 0, 0}), WIRE_ON);
}

TEST(Network, RetriesAcrossAnUnloadedBlock) {
    // `far_node` stands at (32,0,0), the first position past the loaded part, and `expect` lists
    // the names once the block is back.
    struct Case { const char* what; const char* far_node; std::vector<std::pair<tv::Pos, std::string>> expect; };
    const Case cases[] = {
        {"wire", WIRE_OFF.c_str(), {{{32, 0, 0}, WIRE_ON}, {{33, 0, 0}, WIRE_ON}, {{34, 0, 0}, LAMP_ON}}},
        // A crossover takes its own input rule back towards the sender: only the x path.
        {"crossover", "circuittest:cross_off",
         {{{32, 0, 0}, "circuittest:cross_01"}, {{33, 0, 0}, WIRE_ON}, {{32, 0, 1}, WIRE_OFF}, {{34, 0, 0}, LAMP_ON}}},
        // A node with no input rule back to the sender gets nothing.
        {"deaf", "circuittest:deaf", {{{32, 0, 0}, "circuittest:deaf"}, {{33, 0, 0}, WIRE_OFF}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world per case, since the case before has loaded the far block and changed its
        // nodes.
        World w;
        w.set({0, 0, 0}, SRC_OFF);
        for (int x = 1; x <= 31; ++x) w.set({x, 0, 0}, WIRE_OFF);
        make_far_block(w);
        w.set({32, 0, 0}, c.far_node);
        w.set({33, 0, 0}, WIRE_OFF);
        w.set({32, 0, 1}, WIRE_OFF);
        w.set({34, 0, 0}, LAMP_OFF);
        unload_far_block(w);
        w.idle();
        switch_on(w, {0, 0, 0});
        w.steps(1);
        EXPECT_EQ(count_named(w, {1, 0, 0}, {31, 0, 0}, WIRE_ON), 31);
        // Wire 31 links level, one up and one down towards x 32. The lower target lies in the
        // loaded block, so two positions wait.
        EXPECT_EQ(w.queue().size(), 2u);   // (32,0,0) and (32,1,0)
        auto q = records_at(w, {32, 0, 0});
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].func, "turnon");
        EXPECT_EQ(q[0].pos, (tv::Pos{32, 0, 0}));
        // Parameter 1 of a queued retry is its depth; parameter 0 is the rule.
        double depth = q[0].params.at(1).as_number();
        w.steps(3);   // retried once a step, one deeper each time
        q = records_at(w, {32, 0, 0});
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].params.at(1).as_number(), depth + 3);
        w.load({32, 0, 0});
        w.settle();
        for (const auto& [p, name] : c.expect) EXPECT_EQ(w.name(p), name) << p.x << "," << p.z;
        EXPECT_TRUE(w.probe().empty());
    }
}

TEST(Network, TurnoffRetryReplacesTurnonRetry) {
    World w;
    w.set({0, 0, 0}, SRC_OFF);
    for (int x = 1; x <= 31; ++x) w.set({x, 0, 0}, WIRE_OFF);
    make_far_block(w);
    w.set({32, 0, 0}, WIRE_OFF);
    unload_far_block(w);
    w.idle();
    switch_on(w, {0, 0, 0});
    w.steps(1);
    switch_off(w, {0, 0, 0});
    w.steps(1);
    // The same two positions wait as after switching on. Had the "turnoff" entries been added
    // beside the "turnon" ones there would be four, and a stale "turnon" could light the wire at x
    // 32 after loading.
    auto q = w.queue();
    ASSERT_EQ(q.size(), 2u);
    for (const auto& a : q) EXPECT_EQ(a.func, "turnoff");
    w.load({32, 0, 0});
    w.settle();
    EXPECT_EQ(w.name({32, 0, 0}), WIRE_OFF);
    EXPECT_EQ(count_named(w, {1, 0, 0}, {31, 0, 0}, WIRE_OFF), 31);
}

TEST(Network, DepthLimitOf3000) {
    World w;
    // Longer than the limit, so that wires 3000 to 3005 show where the walk stops.
    const int len = 3005;
    w.load_area({0, 0, 0}, {len + 1, 0, 0});
    w.set({0, 0, 0}, SRC_OFF);
    for (int x = 1; x <= len; ++x) w.set({x, 0, 0}, WIRE_OFF);
    w.idle();
    switch_on(w, {0, 0, 0});
    w.steps(1);
    // wire k is reached at depth k + 1: up to wire 2999
    EXPECT_EQ(w.name({2999, 0, 0}), WIRE_ON);
    EXPECT_EQ(w.name({3000, 0, 0}), WIRE_OFF);
    EXPECT_EQ(count_named(w, {1, 0, 0}, {len, 0, 0}, WIRE_ON), 2999);
    // A branch cut off by the limit is dropped and not queued for a retry, unlike one that meets
    // an unloaded block.
    EXPECT_TRUE(w.queue().empty());
    // The search for another source runs past the limit and counts the chain as fed.
    switch_off(w, {0, 0, 0});
    w.steps(1);
    EXPECT_EQ(count_named(w, {1, 0, 0}, {len, 0, 0}, WIRE_ON), 2999);
    // A chain within the limit switches off whole.
    w.s().remove_node({3000, 0, 0});
    // The wires are still lit from before; this only puts the source back in line with them. With
    // wire 3000 gone, the search from wire 1 ends at wire 2999, at depth 3000, and no longer runs
    // past the limit.
    switch_on(w, {0, 0, 0});
    w.steps(1);
    switch_off(w, {0, 0, 0});
    w.steps(1);
    EXPECT_EQ(count_named(w, {1, 0, 0}, {2999, 0, 0}, WIRE_OFF), 2999);
}

TEST(Network, WireLoopsEnd) {
    World w;
    // A square loop with the source at a corner's side; both ways round meet.
    w.set({0, 0, 0}, SRC_OFF);
    for (auto p : std::vector<tv::Pos>{{1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2}, {0, 0, 2}, {0, 0, 1}})
        w.set(p, WIRE_OFF);
    w.idle();
    switch_on(w, {0, 0, 0});
    w.settle();
    // The box spans nine positions: seven wires, the source, which has another name, and the empty
    // centre.
    EXPECT_EQ(count_named(w, {0, 0, 0}, {2, 0, 2}, WIRE_ON), 7);
    // The search starts at the corner farthest from the source. Once the source is off it must
    // come back with false and not circle the loop for ever.
    EXPECT_TRUE(find_receptor_on(w.s(), {2, 0, 2}, Rule(-1, 0, 0)));
    switch_off(w, {0, 0, 0});
    w.settle();
    EXPECT_EQ(count_named(w, {0, 0, 0}, {2, 0, 2}, WIRE_OFF), 7);
    EXPECT_FALSE(find_receptor_on(w.s(), {2, 0, 2}, Rule(-1, 0, 0)));
    EXPECT_FALSE(connected_to_receptor(w.s(), {1, 0, 0}));
}
