// The wall button: a one-second pulse on every press.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_button/button.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string OFF = "duroruze_button:button_off", ON = "duroruze_button:button_on";
const std::string WIRE = "duroruze:wire_00000000_off";

// The stone stands at z = 1 and the button at z = 0 with param2 0, so the button hangs on the wall
// towards +z, as its node box expects.
std::unique_ptr<tv::testing::TestWorld> button_world() {
    auto w = world();
    w->run("set 0 1 1 default:stone\nset 0 1 0 " + OFF + " 0\njoin sam");
    idle(*w);
    return w;
}

}  // namespace

TEST(Button, PressLastsOneSecond) {
    auto w = button_world();
    // Remembering the output's length keeps sounds from the setup out of the comparison.
    size_t from = w->output().size();
    w->run("punch sam 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ON);
    // The facing must survive the swap, because the output rules are worked out from the node
    // again on release.
    EXPECT_EQ(param2_at(*w, {0, 1, 0}), 0);
    EXPECT_EQ(circuit_sounds(*w, from), std::vector<std::string>{sound_line("duroruze_button_push", {0, 1, 0})});
    from = w->output().size();
    // The bounds fit steps of a tenth of a second: ten for the one-second wait, and one more for
    // the step in which the release is carried out.
    int steps = steps_until_not(*w, {0, 1, 0}, ON);
    EXPECT_GE(steps, 10);
    EXPECT_LE(steps, 11);
    EXPECT_EQ(name_at(*w, {0, 1, 0}), OFF);
    EXPECT_EQ(circuit_sounds(*w, from), std::vector<std::string>{sound_line("duroruze_button_pop", {0, 1, 0})});
    // The release itself has left the queue; what remains is the receptor_off that switching the
    // source off has just added, still to be worked through.
    auto q = sparvel::get_queue(w->server()).actions();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].func, "receptor_off");
}

TEST(Button, PunchingAPressedButtonNeitherRepeatsNorLengthens) {
    auto w = button_world();
    // Half of the second is used up before the second punch. Five or six further steps show that
    // the first release still counts; a restarted wait would take ten or more.
    w->run("punch sam 0 1 0\nstep 0.5");
    size_t from = w->output().size();
    w->run("punch sam 0 1 0");
    EXPECT_TRUE(circuit_sounds(*w, from).empty());
    int steps = steps_until_not(*w, {0, 1, 0}, ON);
    EXPECT_GE(steps, 5);
    EXPECT_LE(steps, 6);
}

TEST(Button, ReleaseTestsOnlyTheNodeName) {
    // The lines run 0.3 s after the first press, and after is the node name expected once that
    // press's release has come due.
    struct Case { const char* what; std::string lines; std::string after; };
    const Case cases[] = {
        {"dug while pressed: the release finds nothing", "dig sam 0 1 0", "air"},
        {"replaced by a pressed button: the first press releases it", "dig sam 0 1 0\nset 0 1 0 " + OFF + "\npunch sam 0 1 0", OFF},
        {"replaced by a stone: left alone", "dig sam 0 1 0\nset 0 1 0 default:stone", "default:stone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = button_world();
        w->run("punch sam 0 1 0\nstep 0.3\n" + c.lines);
        // This brings the time since the first press to 1.1 s, past its release at 1.0 s. In the
        // second case the new button was pressed at 0.3 s, so its own release would come at 1.3 s;
        // finding it OFF already shows that the first release did it.
        w->run("step 0.8");
        EXPECT_EQ(name_at(*w, {0, 1, 0}), c.after);
    }
}

TEST(Button, DugWhilePressedSwitchesItsOutputsOff) {
    auto w = button_world();
    // The short step leaves about 0.9 s of the wait, so the release is certain to be in the queue
    // when the button is dug.
    w->run("punch sam 0 1 0\nstep 0.1\ndig sam 0 1 0\npinv sam main");
    EXPECT_TRUE(w->has_line("pinv sam main 1 " + OFF));
    auto q = sparvel::get_queue(w->server()).actions();
    // One action comes from the press and one from the digging. Without the second, the wires
    // behind the wall would stay powered, as the release will find air and return.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].func, "button_turnoff") << "the release still waits, and will find nothing";
    EXPECT_EQ(q[1].func, "receptor_off");
}

TEST(Button, ReleaseOfAnythingElseDoesNothing) {
    auto w = button_world();
    size_t from = w->output().size();
    // The first call meets a button that is already released, the second a place where this test
    // has put nothing. Neither may swap, sound or queue a receptor_off.
    sparvel::button_turnoff(w->server(), {0, 1, 0});
    sparvel::button_turnoff(w->server(), {5, 1, 5});
    EXPECT_EQ(name_at(*w, {0, 1, 0}), OFF);
    EXPECT_TRUE(circuit_sounds(*w, from).empty());
    EXPECT_TRUE(sparvel::get_queue(w->server()).actions().empty());
}

TEST(Button, NodesDropsAndRecipe) {
    auto w = world();
    // The front is the sixth tile, index 5, the one tile that differs between the two states;
    // punchable says whether the node has a punch handler.
    struct Case { std::string node, drop; tv::Groups groups; int light; std::string front; bool punchable; };
    const Case cases[] = {
        {OFF, OFF, {{"dig_immediate", 2}, {"sparvel_needs_receiver", 1}}, 0, "kervo_wall_button_off.png", true},
        {ON, OFF, {{"dig_immediate", 2}, {"not_in_creative_inventory", 1}, {"sparvel_needs_receiver", 1}}, 7,
         "kervo_wall_button_on.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const tv::NodeDef* d = w->server().registry().node(c.node);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->description, "Button");
        EXPECT_EQ(d->groups, c.groups);
        EXPECT_EQ(d->light_source, c.light);
        EXPECT_EQ(drop_of(*w, c.node), c.drop);
        EXPECT_EQ(d->tiles.at(5), c.front);
        EXPECT_TRUE(d->legacy_wallmounted);
        EXPECT_EQ(bool(d->on_punch), c.punchable);
    }
    // The nine slots are filled row by row, so this is the wire with the stone to its right. The
    // next line swaps the two and expects nothing, as a shaped recipe keeps its order.
    EXPECT_EQ(craft(*w, {WIRE, "default:stone", "", "", "", "", "", "", ""}), OFF + " 2");
    EXPECT_EQ(craft(*w, {"default:stone", WIRE, "", "", "", "", "", "", ""}), "");
}
