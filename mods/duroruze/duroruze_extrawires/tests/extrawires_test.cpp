// Wire fittings: corners, T-junctions, crossovers, vertical pieces and the mese block.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string SWITCH = "duroruze_switch:sparvel_switch_off";
const std::string LAMP = "duroruze_lamp:lamp_off", LAMP_ON = "duroruze_lamp:lamp_on";

std::string ew(const std::string& n) { return "duroruze_extrawires:" + n; }

// The stone floor lies at y = 0, so the tests build from y = 1 up. `p` is a copy, which leaves the
// shared package list unchanged.
std::unique_ptr<tv::testing::TestWorld> fittings_world() {
    auto p = CIRCUIT_PACKAGES;
    p.push_back("duroruze_insulated");
    p.push_back("duroruze_extrawires");
    auto w = world(p);
    stone(*w, {-3, 0, -3}, {3, 0, 3});
    w->run("join sam");
    return w;
}

}  // namespace

// At param2 0 the corner joins -x and -z, where the switch and one lamp stand. The lamp at +x and
// the wire at +z touch the closed sides and must stay unpowered.
TEST(Fittings, CornerLinksItsTwoEndsOnly) {
    auto w = fittings_world();
    w->run("set 0 1 0 " + ew("corner_off") + " 0\nset -1 1 0 " + SWITCH + "\nset 0 1 -1 " + LAMP + "\nset 1 1 0 " + LAMP);
    wield(*w, "sam", sparvel::PLAIN_WIRE);
    place_on_floor(*w, "sam", {0, 1, 1});
    EXPECT_EQ(name_at(*w, {0, 1, 1}), sparvel::PLAIN_WIRE) << "a wire at its side does not turn towards it";
    idle(*w);
    w->run("punch sam -1 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ew("corner_on"));
    EXPECT_EQ(name_at(*w, {0, 1, -1}), LAMP_ON);
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP);
    EXPECT_EQ(name_at(*w, {0, 1, 1}), sparvel::PLAIN_WIRE);
    // Each state byte turns it a quarter.
    struct Case { int p2; Pos a, b; };
    // The base rules +x and -z get p2 + 1 quarter turns. For p2 = 1 that is two: +x goes by -z to
    // -x, and -z goes by -x to +z. For p2 = 3 four turns give the base pair back. The order within
    // the list is checked too.
    for (const Case& c : {Case{0, {0, 0, -1}, {-1, 0, 0}}, Case{1, {-1, 0, 0}, {0, 0, 1}}, Case{2, {0, 0, 1}, {1, 0, 0}},
                          Case{3, {1, 0, 0}, {0, 0, -1}}}) {
        const auto& r = sparvel::conductor_get_rules(w->server(), tv::Node(ew("corner_off"), uint8_t(c.p2)));
        ASSERT_EQ(r.rules.size(), 2u);
        EXPECT_EQ(r.rules[0].pos(), c.a);
        EXPECT_EQ(r.rules[1].pos(), c.b);
        // Only the number of sides is checked for the T-junction here; the next test covers its
        // directions at state byte 0.
        const auto& t = sparvel::conductor_get_rules(w->server(), tv::Node(ew("tjunction_off"), uint8_t(c.p2)));
        ASSERT_EQ(t.rules.size(), 3u);
    }
}

TEST(Fittings, TJunctionFeedsThreeSides) {
    auto w = fittings_world();
    // State byte 0: x + 1, z - 1, x - 1.
    w->run("set 0 1 0 " + ew("tjunction_off") + " 0\nset -1 1 0 " + SWITCH + "\nset 1 1 0 " + LAMP + "\nset 0 1 -1 " + LAMP +
           "\nset 0 1 1 " + LAMP);
    idle(*w);
    w->run("punch sam -1 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP_ON);
    EXPECT_EQ(name_at(*w, {0, 1, -1}), LAMP_ON);
    EXPECT_EQ(name_at(*w, {0, 1, 1}), LAMP);
    w->run("punch sam -1 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ew("tjunction_off"));
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP);
}

// Four punches walk through the four states: x on gives 01, z on gives on, x off gives 10, z off
// gives off. Both lamps are checked after the first and third punch, when just one path is
// powered, so a leak between the paths would show.
TEST(Fittings, CrossoverKeepsItsPathsApart) {
    auto w = fittings_world();
    // x path: switch at -x, lamp at +x. z path: switch at -z, lamp at +z.
    w->run("set 0 1 0 " + ew("crossover_off") + "\nset -1 1 0 " + SWITCH + "\nset 1 1 0 " + LAMP + "\nset 0 1 -1 " + SWITCH +
           "\nset 0 1 1 " + LAMP);
    idle(*w);
    w->run("punch sam -1 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ew("crossover_01"));
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP_ON);
    EXPECT_EQ(name_at(*w, {0, 1, 1}), LAMP) << "the z path stays dark";
    w->run("punch sam 0 1 -1\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ew("crossover_on"));
    EXPECT_EQ(name_at(*w, {0, 1, 1}), LAMP_ON);
    w->run("punch sam -1 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ew("crossover_10"));
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP);
    EXPECT_EQ(name_at(*w, {0, 1, 1}), LAMP_ON);
    w->run("punch sam 0 1 -1\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ew("crossover_off"));
    // A half-powered form drops the off item as well.
    EXPECT_EQ(drop_of(*w, ew("crossover_10")), ew("crossover_off"));
}

TEST(Fittings, VerticalPiecesStackAndReshape) {
    auto w = fittings_world();
    wield(*w, "sam", ew("vertical_off"));
    place_on_floor(*w, "sam", {0, 1, 0});
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ew("vertical_off")) << "a single piece";
    // Each command places on the top face of the named node, which fills y = 2 and then y = 3. The
    // piece at y = 2 is first the top and turns into the middle when the third arrives.
    w->run("place sam 0 1 0 +y\nplace sam 0 2 0 +y");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ew("vertical_bottom_off"));
    EXPECT_EQ(name_at(*w, {0, 2, 0}), ew("vertical_off"));
    EXPECT_EQ(name_at(*w, {0, 3, 0}), ew("vertical_top_off"));
    // A switch beside the bottom powers the column; a lamp beside the top lights.
    w->run("set 1 1 0 " + SWITCH + "\nset 1 2 0 default:stone\nset 1 3 0 " + LAMP);
    idle(*w);
    w->run("punch sam 1 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ew("vertical_bottom_on"));
    EXPECT_EQ(name_at(*w, {0, 2, 0}), ew("vertical_on"));
    EXPECT_EQ(name_at(*w, {0, 3, 0}), ew("vertical_top_on"));
    EXPECT_EQ(name_at(*w, {1, 3, 0}), LAMP_ON);
    // Reshaped while powered, a piece keeps its powered name.
    w->run("place sam 0 3 0 +y");
    EXPECT_EQ(name_at(*w, {0, 3, 0}), ew("vertical_on"));
    EXPECT_EQ(name_at(*w, {0, 4, 0}), ew("vertical_top_on")) << "the new top joins the powered column";
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ew("vertical_bottom_on"));
    // Digging the middle leaves single pieces.
    w->run("punch sam 1 1 0\nstep 0.3");
    // Digging y = 4 makes y = 3 the top again. Digging y = 2 then leaves y = 1 and y = 3 without
    // vertical neighbours, which gives both the lone shape.
    w->run("dig sam 0 4 0\ndig sam 0 2 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ew("vertical_off"));
    EXPECT_EQ(name_at(*w, {0, 3, 0}), ew("vertical_off"));
    w->run("pinv sam main");
    // Four pieces were placed and two dug, so 97 is two short of 99. One of the two was dug as a
    // top piece and still came back as vertical_off.
    EXPECT_TRUE(w->has_line("pinv sam main 1 " + ew("vertical_off") + " 97"));
}

TEST(Fittings, MeseBlockConductsOnAllSixFaces) {
    auto w = fittings_world();
    const tv::NodeDef* mese = w->server().registry().node("default:mese");
    ASSERT_TRUE(mese);
    EXPECT_EQ(mese->light_source, 0);
    EXPECT_EQ(mese->groups, (tv::Groups{{"cracky", 1}}));
    EXPECT_EQ(mese->tiles, std::vector<std::string>{"default_mese_block.png"});
    w->run("set 0 2 0 default:mese\nset -1 2 0 " + SWITCH);
    // Five blocks sit on the faces that the switch leaves free, so the signal enters the centre
    // block through one face and leaves through the other five.
    for (Pos p : {Pos{1, 2, 0}, Pos{0, 3, 0}, Pos{0, 1, 0}, Pos{0, 2, 1}, Pos{0, 2, -1}}) w->run("set " + pos_text(p) + " default:mese");
    idle(*w);
    w->run("punch sam -1 2 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 2, 0}), ew("mese_powered"));
    for (Pos p : {Pos{1, 2, 0}, Pos{0, 3, 0}, Pos{0, 1, 0}, Pos{0, 2, 1}, Pos{0, 2, -1}})
        EXPECT_EQ(name_at(*w, p), ew("mese_powered")) << pos_text(p);
    EXPECT_EQ(w->server().registry().node(ew("mese_powered"))->tiles[0], "default_mese_block.png^[brighten");
    EXPECT_EQ(drop_of(*w, ew("mese_powered")), "default:mese");
    wield(*w, "sam", "default:pick_diamond");
    // The switch is still on, so the block is dug in its powered form and has to arrive as the
    // plain one.
    w->run("dig sam 0 3 0\nstep 0.3\npinv sam main");
    EXPECT_TRUE(w->has_line("pinv sam main 2 default:mese"));
}

TEST(Fittings, Recipes) {
    auto w = fittings_world();
    const std::string i = "duroruze_insulated:insulated_off", g = sparvel::PLAIN_WIRE;
    // The nine cells run row by row through a three by three grid.
    EXPECT_EQ(craft(*w, {"", "", "", i, i, "", "", i, ""}), ew("corner_off") + " 3");
    EXPECT_EQ(craft(*w, {"", "", "", i, i, i, "", i, ""}), ew("tjunction_off") + " 3");
    // The wires lie in opposite corners because a shapeless recipe does not depend on their
    // places.
    EXPECT_EQ(craft(*w, {i, "", "", "", "", "", "", "", i}), ew("crossover_off"));
    EXPECT_EQ(craft(*w, {"", "", "", "", ew("crossover_off"), "", "", "", ""}), i + " 2");
    EXPECT_EQ(craft(*w, {g, "", "", g, "", "", g, "", ""}), ew("vertical_off") + " 3");
    EXPECT_EQ(craft(*w, {ew("vertical_off"), "", "", "", "", "", "", "", ""}), g);
    const tv::NodeDef* t = w->server().registry().node(ew("tjunction_off"));
    EXPECT_EQ(t->description, "T-junction");
    EXPECT_EQ(w->server().registry().node(ew("corner_off"))->description, "Sparvel Corner");
    EXPECT_EQ(w->server().registry().node(ew("crossover_off"))->description, "Insulated Crossover");
}
