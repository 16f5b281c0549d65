// The switch: toggled by punches, feeding its neighbours through the default rule set.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string OFF = "duroruze_switch:sparvel_switch_off", ON = "duroruze_switch:sparvel_switch_on";
const std::string WIRE = "duroruze:wire_00000000_off";

// A switch at the origin's top, a wire beside it at +x and a lamp beyond.
std::unique_ptr<tv::testing::TestWorld> switch_world(const std::string& switch_item = OFF) {
    // The order of placing matters. The wire and lamp go down first and the queue is left to
    // settle, so the switch is the last thing to act on the circuit and a switch placed in its on
    // state has something to power.
    auto w = world();
    stone(*w, {-2, 0, -2}, {4, 0, 2});
    wield(*w, "sam", WIRE);
    place_on_floor(*w, "sam", {1, 1, 0});
    wield(*w, "sam", "duroruze_lamp:lamp_off");
    place_on_floor(*w, "sam", {2, 1, 0});
    // Without this pause the 0.1 s steps in the tests would fall into the queue's first seconds
    // after start, and their exact timing would not hold.
    idle(*w);
    wield(*w, "sam", switch_item);
    place_on_floor(*w, "sam", {0, 1, 0});
    return w;
}

}  // namespace

// Follows one full on and off cycle and pins its timing: the node changes within the punch, the
// wire one step later and the lamp one step after that.
TEST(Switch, PunchesToggleItAndItsCircuit) {
    auto w = switch_world();
    ASSERT_EQ(name_at(*w, {0, 1, 0}), OFF);
    EXPECT_EQ(name_at(*w, {1, 1, 0}), "duroruze:wire_10100000_off") << "the wire turns towards the switch and the lamp";
    // Taking the mark just before the punch keeps the sounds of placing the circuit out of the
    // comparison, so exactly one switch sound has to appear.
    size_t from = w->output().size();
    w->run("punch sam 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ON);
    EXPECT_EQ(circuit_sounds(*w, from), std::vector<std::string>{sound_line("duroruze_switch", {0, 1, 0})});
    // The first step runs the switch's queued action, which changes the wire and queues the lamp's
    // own activation. That one runs in the next step, hence the two separate steps.
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), "duroruze:wire_10100000_on");
    EXPECT_EQ(name_at(*w, {2, 1, 0}), "duroruze_lamp:lamp_off") << "the lamp waits for its queued activation";
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {2, 1, 0}), "duroruze_lamp:lamp_on");

    from = w->output().size();
    w->run("punch sam 0 1 0\nstep 0.1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), OFF);
    EXPECT_EQ(circuit_sounds(*w, from), std::vector<std::string>{sound_line("duroruze_switch", {0, 1, 0})});
    EXPECT_EQ(name_at(*w, {1, 1, 0}), "duroruze:wire_10100000_off");
    // Switching off takes the same two steps as switching on: the wire went dark in the step after
    // the punch, the lamp follows here.
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {2, 1, 0}), "duroruze_lamp:lamp_off");
}

TEST(Switch, KeepsItsStateByteWhenToggled) {
    auto w = world();
    stone(*w, {0, 0, 0}, {0, 0, 0});
    wield(*w, "sam", OFF, 90);   // looking along -x
    place_on_floor(*w, "sam", {0, 1, 0});
    // A facing other than 0 is needed here, since a toggle that lost the state byte would fall
    // back to 0 and go unnoticed.
    ASSERT_EQ(param2_at(*w, {0, 1, 0}), 3);
    w->run("punch sam 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ON);
    EXPECT_EQ(param2_at(*w, {0, 1, 0}), 3);
}

// The switch sends no rule set of its own, and its on and off actions are both kept, in the order
// of the punches. The wall lever passes explicit rules and behaves differently: there the off
// replaces the waiting on.
TEST(Switch, TwoPunchesBeforeTheQueueRunsBothStayQueued) {
    auto w = world();
    // Nothing steps the world between the punches or before the queue is read, so no action has
    // had a chance to run.
    w->run("set 0 1 0 " + OFF + "\njoin sam\npunch sam 0 1 0\npunch sam 0 1 0");
    auto q = sparvel::get_queue(w->server()).actions();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].func, "receptor_on");
    EXPECT_EQ(q[1].func, "receptor_off");
}

// Placing the on form has to start the circuit by itself, without a punch, in the same two steps
// that a toggle takes.
TEST(Switch, PlacedOnPowersAtOnce) {
    auto w = switch_world(ON);
    ASSERT_EQ(name_at(*w, {0, 1, 0}), ON);
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), "duroruze:wire_10100000_on");
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {2, 1, 0}), "duroruze_lamp:lamp_on");
    // Digging it switches the circuit off, and gives the off switch back.
    w->run("dig sam 0 1 0\nstep 0.2\npinv sam main");
    EXPECT_EQ(name_at(*w, {2, 1, 0}), "duroruze_lamp:lamp_off");
    // Slot 1 still holds the rest of the 99 on switches that were wielded, and the dropped off
    // switch is a different item, so it lands in slot 2.
    EXPECT_TRUE(w->has_line("pinv sam main 2 " + OFF)) << "the on switch drops the off one";
}

TEST(Switch, NodesDropsAndRecipe) {
    auto w = world();
    struct Case { std::string node, description, drop; tv::Groups groups; std::string front; };
    // The on form has no description because its definition leaves that field unset.
    const Case cases[] = {
        {OFF, "Switch", OFF, {{"dig_immediate", 2}}, "kervo_sparvel_switch_off.png"},
        {ON, "", OFF, {{"dig_immediate", 2}, {"not_in_creative_inventory", 1}}, "kervo_sparvel_switch_on.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const tv::NodeDef* d = w->server().registry().node(c.node);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->description, c.description);
        EXPECT_EQ(d->groups, c.groups);
        EXPECT_EQ(drop_of(*w, c.node), c.drop);
        ASSERT_EQ(d->tiles.size(), 6u);
        EXPECT_EQ(d->tiles[0], "kervo_sparvel_switch_side.png");
        EXPECT_EQ(d->tiles[5], c.front);
        EXPECT_EQ(d->drawtype, "normal");
        EXPECT_EQ(d->paramtype2, "facedir");
        const auto* r = sparvel::get_receptor(w->server(), c.node);
        ASSERT_TRUE(r);
        // Absent rules are what make the network use the default set for this node, so an explicit
        // list here would be a change of behaviour.
        EXPECT_TRUE(r->rules.absent());
    }
    const std::string S = "default:steel_ingot", C = "default:cobble";
    EXPECT_EQ(craft(*w, {S, C, S, WIRE, "", WIRE, "", "", ""}), OFF + " 2");
    // The same grid with the middle cell of the second row filled must not match.
    EXPECT_EQ(craft(*w, {S, C, S, WIRE, WIRE, WIRE, "", "", ""}), "");
}

TEST(Switch, ActionsReachingBeyondTheWorldsEdgeAreDropped) {
    // Blocks are 16 nodes wide and 1937 x 16 = 30992, so loading x = 30999 brings in x = 30992 to
    // 31007, which covers both the switch and the lamp.
    auto w = world();
    // The block of x = 31007 lies partly inside the edge; x = 31008 is beyond it.
    w->run("load 30999 1 0\nset 31007 1 0 " + OFF + "\nset 31006 1 0 duroruze_lamp:lamp_off\njoin sam\n"
           "setting reach_margin 3\ntp sam 31000 1 0");  // players stand inside the edge
    idle(*w);
    size_t from = w->output().size();
    // The switch's neighbours include x = 31008, which has to be dropped with one warning, and the
    // lamp at x = 31006, which must still be reached.
    w->run("punch sam 31007 1 0\nstep 1");
    EXPECT_EQ(name_at(*w, {31006, 1, 0}), "duroruze_lamp:lamp_on") << "the rest of the action ran";
    EXPECT_TRUE(sparvel::get_queue(w->server()).actions().empty());
    auto logs = lines_since(*w, from, "log: warning: duroruze:");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("beyond the world's edge (31008,"), std::string::npos) << logs[0];
    // A retry aimed past the edge is dropped too.
    from = w->output().size();
    sparvel::Rule r(1, 0, 0);
    // This calls the network directly with a target already past the edge, so no switch is
    // involved; it has to end in one more warning and an empty queue.
    sparvel::turnon(w->server(), {31008, 1, 0}, &r);
    w->run("step 1");
    EXPECT_TRUE(sparvel::get_queue(w->server()).actions().empty());
    EXPECT_EQ(lines_since(*w, from, "log: warning: duroruze:").size(), 1u);
    // The restart reloads what was saved, so an action that had only left the memory copy would
    // show up again here.
    ASSERT_TRUE(w->restart());
    EXPECT_TRUE(sparvel::get_queue(w->server()).actions().empty()) << "nothing kept in the queue file";
}
