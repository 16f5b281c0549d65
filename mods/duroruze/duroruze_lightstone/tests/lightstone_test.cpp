// Lightstones: six colours that glow while fed, never from the node above.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string RED = "duroruze_lightstone:lightstone_red_off", RED_ON = "duroruze_lightstone:lightstone_red_on";

// Sources that are always on and point only straight down or straight up.
void point_source(tv::Server& s) {
    // Each source gets a single output offset, so it can reach exactly one neighbour and the
    // direction under test is not blurred by others.
    for (const auto& [name, offset] : std::vector<std::pair<std::string, Pos>>{{"lstest:down", {0, -1, 0}}, {"lstest:up", {0, 1, 0}}}) {
        tv::NodeDef d;
        d.name = name;
        sparvel::set_device(d, {.receptor = sparvel::Receptor{sparvel::state::on, sparvel::RuleSet{{offset.x, offset.y, offset.z}}},
                                .effector = {}, .conductor = {}});
        s.registry().register_node(std::move(d));
    }
}

// Builds a world with one red lightstone at (0,1,0) and lets the queue settle, so the tests start
// from an idle circuit. The test package has to appear twice, in the catalogue so that it can be
// found and in the list of names so that it is loaded.
std::unique_ptr<tv::testing::TestWorld> lightstone_world() {
    auto pkgs = CIRCUIT_PACKAGES;
    pkgs.push_back("lstest");
    auto cat = terravox::catalogue();
    cat.push_back(tv::testing::test_package("lstest", point_source, {"duroruze"}));
    auto w = std::make_unique<tv::testing::TestWorld>(cat, pkgs, std::vector<std::pair<std::string, std::string>>{{"mg_name", "singlenode"}});
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a world.
    EXPECT_TRUE(w->started());
    w->run("load 0 0 0\nload 0 -16 0\nset 0 1 0 " + RED + "\njoin sam");
    idle(*w);
    return w;
}

}  // namespace

// Subtracting (0,1,0) from a source gives the offset to look up. The switch at (-1,2,0) is at
// offset (-1,1,0), which is one of the thirteen, while (2,1,0) gives (2,0,0) and (1,1,1) gives
// (1,0,1), which are not.
TEST(Lightstone, LitOnlyFromItsThirteenNeighbours) {
    struct Case { const char* what; Pos source; bool lit; };
    const Case cases[] = {
        {"a switch at -z", {0, 1, -1}, true},
        {"a switch at +x", {1, 1, 0}, true},
        {"a switch one up at -x", {-1, 2, 0}, true},
        {"a switch one down at +z", {0, 0, 1}, true},
        {"a switch two away", {2, 1, 0}, false},
        {"a switch at a diagonal", {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case keeps the switch of an earlier case from feeding the stone.
        auto w = lightstone_world();
        w->run("set " + pos_text(c.source) + " duroruze_switch:sparvel_switch_off\npunch sam " + pos_text(c.source) +
               "\nstep 0.2");
        EXPECT_EQ(name_at(*w, {0, 1, 0}), c.lit ? RED_ON : RED);
    }
}

// A link needs both ends: the source has to point at the stone and the stone has to listen in that
// direction. The source above fails on the second half. The one below is the counter-check that
// these test sources do light a stone.
TEST(Lightstone, NeverLitFromAbove) {
    struct Case { const char* what; std::string source; Pos at; bool lit; };
    const Case cases[] = {
        {"a source above pointing down at it", "lstest:down", {0, 2, 0}, false},
        {"a source below pointing up at it", "lstest:up", {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = lightstone_world();
        w->run("set " + pos_text(c.at) + " " + c.source);
        // A source that is on from the beginning has no moment of switching, so the test sends the
        // signal itself, along the offsets the source declares.
        sparvel::receptor_on(w->server(), c.at, sparvel::receptor_get_rules(w->server(), tv::Node(c.source)));
        w->run("step 0.2");
        EXPECT_EQ(name_at(*w, {0, 1, 0}), c.lit ? RED_ON : RED);
    }
    {
        SCOPED_TRACE("a powered wire above");
        auto w = lightstone_world();
        // The switch at (1,3,0) is at offset (1,2,0) from the stone, out of its reach, but is
        // diagonal to the wire at (0,2,0). The wire is thus the only thing that could light the
        // stone.
        w->run("set 0 2 0 duroruze:wire_00000000_off\nset 1 3 0 duroruze_switch:sparvel_switch_off\npunch sam 1 3 0\nstep 0.2");
        // Without a powered wire the dark stone below would prove nothing, so this has to hold
        // first.
        ASSERT_EQ(name_at(*w, {0, 2, 0}), "duroruze:wire_00000000_on");
        EXPECT_EQ(name_at(*w, {0, 1, 0}), RED);
    }
}

TEST(Lightstone, GoesDarkWhenItsSourceStops) {
    auto w = lightstone_world();
    w->run("set 1 1 0 duroruze_switch:sparvel_switch_off\npunch sam 1 1 0\nstep 0.2");
    ASSERT_EQ(name_at(*w, {0, 1, 0}), RED_ON);
    // The stone's own cell has its full light of 12 and the cell beside it one less. A light that
    // cannot be read becomes -1 and fails the comparison.
    EXPECT_EQ(w->server().get_node_light({0, 1, 0}, 0.0).value_or(-1), 12);
    EXPECT_EQ(w->server().get_node_light({0, 1, 1}, 0.0).value_or(-1), 11);
    // The second punch turns the same switch off again.
    w->run("punch sam 1 1 0\nstep 0.2");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), RED);
}

// The table repeats the colours and base items in full, so a change to the registered list shows
// up here as a failure.
TEST(Lightstone, SixColours) {
    auto w = world();
    struct Case { std::string colour, base; };
    const Case cases[] = {
        {"red", "default:clay_brick"},      {"green", "default:cactus"}, {"blue", "duroruze_materials:fiber"},
        {"gray", "default:cobble"},         {"darkgray", "default:gravel"}, {"yellow", "default:mese_crystal_fragment"},
    };
    const std::string WIRE = "duroruze:wire_00000000_off";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        const std::string off = "duroruze_lightstone:lightstone_" + c.colour + "_off";
        const std::string on = "duroruze_lightstone:lightstone_" + c.colour + "_on";
        const tv::NodeDef* d_off = w->server().registry().node(off);
        const tv::NodeDef* d_on = w->server().registry().node(on);
        ASSERT_TRUE(d_off && d_on);
        EXPECT_EQ(d_off->description, c.colour + " Lightstone");
        EXPECT_EQ(d_on->description, "");
        EXPECT_EQ(d_off->tiles, std::vector<std::string>{"kervo_lightstone_" + c.colour + "_off.png"});
        EXPECT_EQ(d_on->tiles, std::vector<std::string>{"kervo_lightstone_" + c.colour + "_on.png"});
        EXPECT_EQ(d_off->groups, (tv::Groups{{"cracky", 2}, {"sparvel_effector_off", 1}, {"sparvel", 2}}));
        EXPECT_EQ(d_on->groups, (tv::Groups{{"cracky", 2}, {"not_in_creative_inventory", 1}, {"sparvel", 2}}));
        EXPECT_EQ(d_off->light_source, 0);
        EXPECT_EQ(d_on->light_source, 12);
        EXPECT_EQ(drop_of(*w, off), off);
        // Both states drop the dark stone.
        EXPECT_EQ(drop_of(*w, on), off);
        EXPECT_EQ(craft(*w, {"", c.base, "", c.base, "default:torch", c.base, "", WIRE, ""}), off);
        // Counts the listening offsets; a fourteenth would most likely be the node above, which
        // has to stay out.
        EXPECT_EQ(sparvel::effector_get_rules(w->server(), tv::Node(off)).rules.size(), 13u);
    }
}
