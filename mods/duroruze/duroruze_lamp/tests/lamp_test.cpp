// The lamp, and the whole road from a punched wall button through its relay and a wire
// to a lamp, played through the console.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string LAMP = "duroruze_lamp:lamp_off", LAMP_ON = "duroruze_lamp:lamp_on";
const std::string BUTTON = "duroruze_button:button_off", BUTTON_ON = "duroruze_button:button_on";
// The wire with no connections, which is also the form a player holds and crafts with.
const std::string WIRE = "duroruze:wire_00000000_off";
const std::string RELAY = "duroruze_receiver:receiver_off", RELAY_ON = "duroruze_receiver:receiver_on";

// A button at (0,1,0) on the wall (0,1,1), facing +z; its relay at (0,1,2), wires at
// (0,1,3) and (0,1,4), the lamp at (0,1,5). Everything laid by a player.
std::unique_ptr<tv::testing::TestWorld> button_circuit() {
    // Laying the parts through a player, instead of setting finished nodes, lets the wires join up
    // and lets the button turn the wire behind its stone into the relay.
    auto w = world();
    // The order of the gives fixes the slots that the later wield commands use: 1 wires, 2 lamp, 3
    // button, 4 stone.
    w->run(R"(
        join sam
        give sam duroruze:wire_00000000_off 3
        give sam duroruze_lamp:lamp_off
        give sam duroruze_button:button_off
        give sam default:stone 20
        look sam 0 0
    )");
    std::string lines = "wield sam 4\n";
    // A stone floor of 5 by 8 nodes at y = 0, wide enough to also carry the extra switches that
    // some tests put at x = 1 and x = -1.
    for (int x = -2; x <= 2; ++x)
        for (int z = -1; z <= 6; ++z) lines += "set " + pos_text({x, 0, z}) + " default:stone\n";
    w->run(lines);
    // A place command names the node clicked and the face, so "0 0 1 +y" fills (0,1,1) and "0 1 1
    // -z" hangs the button at (0,1,0). Three wires go down at z = 2, 3 and 4; the one at z = 2 is
    // the relay by the time the circuit is finished.
    w->run(R"(
        place sam 0 0 1 +y
        wield sam 1
        place sam 0 0 2 +y
        place sam 0 0 3 +y
        place sam 0 0 4 +y
        wield sam 2
        place sam 0 0 5 +y
        wield sam 3
        place sam 0 1 1 -z
    )");
    return w;
}

}  // namespace

// A signal needs two queue rounds to reach the lamp: the first swaps relay and wires together, the
// second runs the lamp's own action. The release takes the same two rounds, so the checks after
// the 0.1 steps pin down which part changes in which round.
TEST(Lamp, ButtonRelayWireLampEndToEnd) {
    auto w = button_circuit();
    ASSERT_EQ(name_at(*w, {0, 1, 0}), BUTTON);
    ASSERT_EQ(name_at(*w, {0, 1, 2}), RELAY);
    // The digits show where a wire is joined. Both wires have neighbours at -z and +z, which gives
    // 0101 in front; a switch at +x would turn that into 1101.
    EXPECT_EQ(name_at(*w, {0, 1, 3}), "duroruze:wire_01010000_off");
    EXPECT_EQ(name_at(*w, {0, 1, 4}), "duroruze:wire_01010000_off");
    ASSERT_EQ(name_at(*w, {0, 1, 5}), LAMP);
    idle(*w);

    // Remembers how much output exists already, so that the sound check below looks just at what
    // the punch adds.
    size_t from = w->output().size();
    w->run("punch sam 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), BUTTON_ON);
    EXPECT_EQ(circuit_sounds(*w, from), std::vector<std::string>{sound_line("duroruze_button_push", {0, 1, 0})});
    EXPECT_EQ(name_at(*w, {0, 1, 2}), RELAY) << "nothing switches before the queue runs";

    w->run("step 0.1");   // the queue runs "receptor_on": the conductors swap at once
    EXPECT_EQ(name_at(*w, {0, 1, 2}), RELAY_ON);
    EXPECT_EQ(name_at(*w, {0, 1, 3}), "duroruze:wire_01010000_on");
    EXPECT_EQ(name_at(*w, {0, 1, 4}), "duroruze:wire_01010000_on");
    EXPECT_EQ(name_at(*w, {0, 1, 5}), LAMP) << "the lamp's activation is queued";
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {0, 1, 5}), LAMP_ON);
    EXPECT_EQ(w->server().get_node_light({0, 1, 5}, 0.0), 14) << "by night, its own light";

    from = w->output().size();
    // The button pops out by itself. The count of steps is checked as a range of 7 to 9, so the
    // test does not hang on the exact step in which the timer runs out.
    int release = steps_until_not(*w, {0, 1, 0}, BUTTON_ON);
    ASSERT_GE(release, 7);
    ASSERT_LE(release, 9);
    EXPECT_EQ(circuit_sounds(*w, from), std::vector<std::string>{sound_line("duroruze_button_pop", {0, 1, 0})});
    EXPECT_EQ(name_at(*w, {0, 1, 4}), "duroruze:wire_01010000_on") << "the release only queues the off";
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {0, 1, 2}), RELAY);
    EXPECT_EQ(name_at(*w, {0, 1, 4}), "duroruze:wire_01010000_off");
    EXPECT_EQ(name_at(*w, {0, 1, 5}), LAMP_ON);
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {0, 1, 5}), LAMP);
}

// Two sources feed the lamp and the button's release takes one away. With the switch at (1,1,4)
// the wire run stays powered, while with the switch at (-1,1,5) the wire goes off and the lamp is
// held by the switch touching it. In both cases the lamp may go dark only after the second source
// stops too.
TEST(Lamp, StaysLitWhileASecondSourceFeedsIt) {
    struct Case { const char* what; Pos source; std::string wire_after_release; };
    const Case cases[] = {
        {"a switch on the wire run", {1, 1, 4}, "duroruze:wire_11010000_on"},
        {"a switch beside the lamp", {-1, 1, 5}, "duroruze:wire_01010000_off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = button_circuit();
        wield(*w, "sam", "duroruze_switch:sparvel_switch_off");
        place_on_floor(*w, "sam", c.source);
        ASSERT_EQ(name_at(*w, c.source), "duroruze_switch:sparvel_switch_off");
        idle(*w);
        // Both sources are switched on before the queue runs, and 0.2 seconds cover the two rounds
        // that the lamp needs.
        w->run("punch sam 0 1 0\npunch sam " + pos_text(c.source) + "\nstep 0.2");
        ASSERT_EQ(name_at(*w, {0, 1, 5}), LAMP_ON);
        ASSERT_GT(steps_until_not(*w, {0, 1, 0}, BUTTON_ON), 0);
        // Far longer than the two rounds an off signal takes, so a lamp that is still lit here is
        // being held and is not merely late.
        w->run("step 0.5");
        EXPECT_EQ(name_at(*w, {0, 1, 4}), c.wire_after_release);
        EXPECT_EQ(name_at(*w, {0, 1, 5}), LAMP_ON);
        // The switch was the last source. Its off signal is again a round ahead of the lamp, which
        // is why the lamp is still lit after the first 0.1 seconds.
        w->run("punch sam " + pos_text(c.source) + "\nstep 0.1");
        EXPECT_EQ(name_at(*w, {0, 1, 5}), LAMP_ON);
        w->run("step 0.1");
        EXPECT_EQ(name_at(*w, {0, 1, 5}), LAMP);
    }
}

// Checks that a queued signal is written out at shutdown and carried out after the restart. No
// idle() comes before the punch here, unlike in the other tests, because the signal has to be
// still waiting when the world stops.
TEST(Lamp, PendingActionSurvivesARestart) {
    auto w = button_circuit();
    wield(*w, "sam", "duroruze_switch:sparvel_switch_off");
    place_on_floor(*w, "sam", {-1, 1, 5});
    // Within the queue's first seconds: the "receptor_on" is only queued when the world stops.
    w->run("punch sam -1 1 5");
    auto before = sparvel::get_queue(w->server()).actions();
    ASSERT_FALSE(before.empty());
    // Laying the circuit may have queued other actions before this one, so the test looks at the
    // newest entry and compares the total count after the restart.
    ASSERT_EQ(before.back().func, "receptor_on");
    ASSERT_EQ(name_at(*w, {0, 1, 5}), LAMP);
    ASSERT_TRUE(w->restart());
    // The switch is at x = -1 and the lamp at x = 0, so the map on both sides of x = 0 has to be
    // loaded again.
    w->run("load 0 0 0\nload -16 0 0");
    EXPECT_EQ(name_at(*w, {-1, 1, 5}), "duroruze_switch:sparvel_switch_on");
    auto after = sparvel::get_queue(w->server()).actions();
    ASSERT_EQ(after.size(), before.size()) << "read back from the queue file";
    EXPECT_EQ(after.back().func, "receptor_on");
    EXPECT_EQ(after.back().pos, (Pos{-1, 1, 5}));
    // The queue holds its actions for about four seconds after a start: at 3.9 seconds the lamp is
    // still dark, and by 4.4 seconds it is lit.
    w->run("step 3.9");
    EXPECT_EQ(name_at(*w, {0, 1, 5}), LAMP) << "the queue waits after every start";
    w->run("step 0.5");
    EXPECT_EQ(name_at(*w, {0, 1, 5}), LAMP_ON);
}

// The lamp is lit before the restart, so its going dark at the end shows that the saved release
// really ran through relay and wire and did not just reset the button's look.
TEST(Lamp, ButtonPressedAtShutdownIsReleasedAfterTheNextStart) {
    auto w = button_circuit();
    idle(*w);
    w->run("punch sam 0 1 0\nstep 0.2");
    ASSERT_EQ(name_at(*w, {0, 1, 5}), LAMP_ON);
    ASSERT_TRUE(w->restart());
    w->run("load 0 0 0\nload -16 0 0\nstep 3.9");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), BUTTON_ON) << "the queue waits after every start";
    // Covers the rest of the waiting time and the button's own delay; the 0.3 seconds after it
    // give the off signal its two rounds.
    w->run("step 1.5");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), BUTTON) << "its release came back with the queue file";
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 5}), LAMP);
}

// The three placements click different stones but put the lamp into the same cell (0,1,1), next to
// the switch at (0,1,0). Only the surface it hangs on differs, recorded in param2 as 1 for the
// floor, 4 for the wall at +z and 0 for the ceiling.
TEST(Lamp, TakesSignalsWhateverSideItHangsOn) {
    struct Case { const char* what; std::string place; Pos lamp; int param2; };
    const Case cases[] = {
        {"on the floor", "place sam 0 0 1 +y", {0, 1, 1}, 1},
        {"on a wall", "place sam 0 1 2 -z", {0, 1, 1}, 4},
        {"under a ceiling", "place sam 0 2 1 -y", {0, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = world();
        stone(*w, {-1, 0, -1}, {1, 0, 2});
        // Wall and ceiling stones are present in each case, so the clicked face alone decides how
        // the lamp is mounted.
        w->run("set 0 1 2 default:stone\nset 0 2 1 default:stone\nset 0 1 0 duroruze_switch:sparvel_switch_off");
        wield(*w, "sam", LAMP);
        w->run(c.place);
        ASSERT_EQ(name_at(*w, c.lamp), LAMP);
        EXPECT_EQ(param2_at(*w, c.lamp), c.param2);
        idle(*w);
        w->run("punch sam 0 1 0\nstep 0.2");
        EXPECT_EQ(name_at(*w, c.lamp), LAMP_ON);
        // Lighting swaps the node for another one. Had the swap lost param2, the lamp would turn
        // to a different surface.
        EXPECT_EQ(param2_at(*w, c.lamp), c.param2);
    }
}

// The lit lamp has no description, stays out of the creative inventory and drops the unlit one, so
// digging it gives back the same item whatever its state.
TEST(Lamp, NodesDropsAndRecipe) {
    auto w = world();
    struct Case { std::string node, description, tile; int light; std::string drop; tv::Groups groups; };
    const Case cases[] = {
        {LAMP, "Meselamp", "kervo_meselamp_off.png", 0, LAMP,
         {{"dig_immediate", 3}, {"sparvel_receptor_off", 1}, {"sparvel_effector_off", 1}}},
        {LAMP_ON, "", "kervo_meselamp_on.png", 14, LAMP,
         {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}, {"sparvel_effector_on", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const tv::NodeDef* d = w->server().registry().node(c.node);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->description, c.description);
        EXPECT_EQ(d->tiles, std::vector<std::string>{c.tile});
        EXPECT_EQ(d->light_source, c.light);
        EXPECT_EQ(drop_of(*w, c.node), c.drop);
        EXPECT_EQ(d->groups, c.groups);
        EXPECT_EQ(d->paramtype2, "wallmounted");
        EXPECT_EQ(d->node_box.type, "wallmounted");
        EXPECT_EQ(d->selection_box.type, "wallmounted");
        EXPECT_TRUE(d->walkable);
    }
    const std::string G = "default:glass", I = "default:steel_ingot";
    EXPECT_EQ(craft(*w, {"", G, "", WIRE, I, WIRE, "", G, ""}), LAMP);
    // Without the right-hand wire the shape no longer matches, and the grid yields nothing.
    EXPECT_EQ(craft(*w, {"", G, "", WIRE, I, "", "", G, ""}), "");
}
