// The insulated wire: only its two ends link.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_insulated/insulated.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string SWITCH = "duroruze_switch:sparvel_switch_off", LAMP = "duroruze_lamp:lamp_off", LAMP_ON = "duroruze_lamp:lamp_on";

std::unique_ptr<tv::testing::TestWorld> insulated_world() {
    // The shared list is copied, so the added package reaches only this test's world.
    auto p = CIRCUIT_PACKAGES;
    p.push_back("duroruze_insulated");
    auto w = world(p);
    stone(*w, {-3, 0, -3}, {3, 0, 3});
    w->run("join sam");
    return w;
}

}  // namespace

TEST(InsulatedWire, SideBySideWiresCarrySeparateSignals) {
    auto w = insulated_world();
    // Two rows along x: switch, insulated wire, lamp; a floor wire beside the first row's middle.
    for (int z : {0, 1}) {
        // No state byte is given, so both insulated wires run along x, from the switch at x = -1
        // to the lamp at x = 1.
        w->run("set -1 1 " + std::to_string(z) + " " + SWITCH + "\nset 0 1 " + std::to_string(z) + " " +
               duroruze_insulated::OFF);
        wield(*w, "sam", LAMP);
        place_on_floor(*w, "sam", {1, 1, z});
    }
    wield(*w, "sam", sparvel::PLAIN_WIRE);
    place_on_floor(*w, "sam", {0, 1, -1});
    EXPECT_EQ(name_at(*w, {0, 1, -1}), sparvel::PLAIN_WIRE) << "the wire does not turn towards its side";
    idle(*w);
    w->run("punch sam -1 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), duroruze_insulated::ON);
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP_ON);
    // The second row touches the first along its whole length, yet it must stay off while the
    // first one is on.
    EXPECT_EQ(name_at(*w, {0, 1, 1}), duroruze_insulated::OFF);
    EXPECT_EQ(name_at(*w, {1, 1, 1}), LAMP);
    EXPECT_EQ(name_at(*w, {0, 1, -1}), sparvel::PLAIN_WIRE);
    // Both switches are flipped, so the rows trade states. This shows that the second row works
    // and was not merely dead before.
    w->run("punch sam -1 1 1\npunch sam -1 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP);
    EXPECT_EQ(name_at(*w, {1, 1, 1}), LAMP_ON);
    // A floor wire at an end links and turns towards it; one beside it does not.
    w->run("set 0 1 3 " + duroruze_insulated::OFF);
    wield(*w, "sam", sparvel::PLAIN_WIRE);
    place_on_floor(*w, "sam", {1, 1, 3});
    place_on_floor(*w, "sam", {0, 1, 2});
    // The one digit set in the name shows a single link, to the insulated wire.
    EXPECT_EQ(name_at(*w, {1, 1, 3}), "duroruze:wire_00100000_off");
    EXPECT_EQ(name_at(*w, {0, 1, 2}), sparvel::PLAIN_WIRE);
}

TEST(InsulatedWire, StateBytesOneAndThreeRunAlongZ) {
    auto w = insulated_world();
    // Bytes 4 and 5 are tried too, to show that they leave the wire along x.
    for (int p2 = 0; p2 < 6; ++p2) {
        SCOPED_TRACE(p2);
        const auto& rules = sparvel::conductor_get_rules(w->server(), tv::Node(duroruze_insulated::OFF, uint8_t(p2)));
        ASSERT_EQ(rules.rules.size(), 2u);
        bool along_z = p2 == 1 || p2 == 3;
        // The order counts as well: the positive end comes first, both along x and after the turn.
        EXPECT_EQ(rules.rules[0].pos(), along_z ? (Pos{0, 0, 1}) : (Pos{1, 0, 0}));
        EXPECT_EQ(rules.rules[1].pos(), along_z ? (Pos{0, 0, -1}) : (Pos{-1, 0, 0}));
    }
    // Through the network: a z-running wire passes a signal from z - 1 to z + 1 only.
    w->run("set 0 1 -1 " + SWITCH + "\nset 0 1 0 " + duroruze_insulated::OFF + " 1\nset 1 1 0 " + LAMP + "\nset 0 1 1 " + LAMP);
    idle(*w);
    w->run("punch sam 0 1 -1\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 1}), LAMP_ON);
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP);
    ASSERT_TRUE(sparvel::get_rules(w->server(), "insulated"));
    // The named set exists apart from the nodes' own rules and also lists two ends.
    EXPECT_EQ(sparvel::get_rules(w->server(), "insulated")->rules.size(), 2u);
}

TEST(InsulatedWire, NodesAndRecipe) {
    auto w = insulated_world();
    const tv::NodeDef* off = w->server().registry().node(duroruze_insulated::OFF);
    const tv::NodeDef* on = w->server().registry().node(duroruze_insulated::ON);
    EXPECT_EQ(off->description, "insulated sparvels");
    EXPECT_EQ(on->description, "Insulated Sparvel");
    EXPECT_EQ(drop_of(*w, duroruze_insulated::ON), duroruze_insulated::OFF);
    EXPECT_EQ(on->tiles[2], "kervo_insulated_wire_ends_on.png");
    const std::string f = "duroruze_materials:fiber", g = sparvel::PLAIN_WIRE;
    // Fiber fills the rows above and below a row of plain wire, and one craft gives three pieces.
    EXPECT_EQ(craft(*w, {f, f, f, g, g, g, f, f, f}), duroruze_insulated::OFF + " 3");
}
