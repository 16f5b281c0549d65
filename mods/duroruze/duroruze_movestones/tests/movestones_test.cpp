// Moving stones travelling along powered wires.
#include <cmath>
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_movestones/movestones.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string STONE = "duroruze_movestones:movestone", STICKY = "duroruze_movestones:sticky_movestone";

// A stone at (0,1,0) beside a wire along x = 1 from z = 0 down to z = -len + 1, fed by a
// switch at (1,1,1) that is still off.
std::unique_ptr<tv::testing::TestWorld> track(const std::string& stone_name, int len) {
    // A copy, so the packages added here do not leak into the shared list.
    auto p = CIRCUIT_PACKAGES;
    p.push_back("duroruze_mvps");
    p.push_back("duroruze_movestones");
    auto w = world(p);
    stone(*w, {-3, 0, -14}, {3, 0, 3});
    std::string lines = "join sam\nset 1 1 1 duroruze_switch:sparvel_switch_off\nset 0 1 0 " + stone_name + "\n";
    for (int z = 0; z > -len; --z) lines += "set 1 1 " + std::to_string(z) + " " + sparvel::PLAIN_WIRE + "\n";
    w->run(lines);
    // Sam stands well away from the track, so the stone does not carry him along.
    w->server().get_player("sam")->set_pos({-3, 1, 3});
    idle(*w);
    return w;
}

// A radius of 40 around the starting place reaches far past the longest track used here, which has
// 8 wires.
int entities_named(tv::testing::TestWorld& w, const std::string& name) {
    int n = 0;
    for (tv::Object* o : w.server().objects_inside_radius({0, 1, 0}, 40))
        if (tv::Entity* e = o->as_entity(); e && e->name() == name) ++n;
    return n;
}

}  // namespace

TEST(Movestone, TravelsAlongThePoweredWireAndStopsWhereItEnds) {
    auto w = track(STONE, 6);
    w->run("punch sam 1 1 1\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "air");
    EXPECT_EQ(entities_named(*w, STONE + "_entity"), 1);
    // Six places at a speed of 2 take about 3 seconds, so 5 leave time to stop.
    w->run("step 5");
    EXPECT_EQ(entities_named(*w, STONE + "_entity"), 0);
    EXPECT_EQ(name_at(*w, {0, 1, -6}), STONE) << "the first place with no powered side neighbour";
    for (int z = 0; z >= -5; --z) EXPECT_EQ(name_at(*w, {0, 1, z}), "air");
}

TEST(Movestone, DirectionFromTheFirstPoweredSide) {
    auto w = track(STONE, 1);
    auto& s = w->server();
    EXPECT_FALSE(sparvel::get_movestone_direction(s, {0, 1, 0})) << "an unpowered wire gives none";
    // The direction depends only on the four neighbours, so the checks below hold whether or not
    // the stone's node is still in its place. This first one covers a power source in place of a
    // wire.
    w->run("set 0 1 -1 duroruze_switch:sparvel_switch_on");
    EXPECT_EQ(sparvel::get_movestone_direction(s, {0, 1, 0}), (Pos{1, 0, 0}));
    w->run("swap 1 1 0 duroruze:wire_00000000_on");
    EXPECT_EQ(sparvel::get_movestone_direction(s, {0, 1, 0}), (Pos{0, 0, -1})) << "x + 1 is looked at first";
    // Both earlier sources have to go, since x + 1 would otherwise keep winning over x - 1.
    w->run("remove 1 1 0\nremove 0 1 -1\nset -1 1 0 duroruze:wire_00000000_on");
    EXPECT_EQ(sparvel::get_movestone_direction(s, {0, 1, 0}), (Pos{0, 0, 1}));
    w->run("remove -1 1 0\nset 0 1 1 duroruze:wire_00000000_on");
    EXPECT_EQ(sparvel::get_movestone_direction(s, {0, 1, 0}), (Pos{-1, 0, 0}));
}

TEST(Movestone, PushesTheRowAheadAndStopsAtAStopper) {
    // A short row, the longest row that still moves, and one node too many.
    for (int n : {3, 100, 101}) {
        SCOPED_TRACE(n);
        auto w = track(STONE, 2);
        // An unloaded place refuses a push, so the blocks under the long rows and the room beyond
        // them are loaded first.
        w->run("load 0 0 -32\nload 0 0 -48\nload 0 0 -64\nload 0 0 -80\nload 0 0 -96\nload 0 0 -112\nload 0 0 -128");
        std::string lines;
        for (int i = 1; i <= n; ++i) lines += "set 0 1 " + std::to_string(-i) + " default:cobble\n";
        w->run(lines);
        w->run("punch sam 1 1 1\nstep 2");
        if (n <= 100) {
            // Two wires, at z = 0 and -1, carry the stone to z = -2. With n = 3 the cobble goes
            // from -1..-3 to -3..-5, so -n - 2 is its last place and -n - 3 is free.
            EXPECT_EQ(name_at(*w, {0, 1, -2}), STONE) << "it moved two places and stopped";
            EXPECT_EQ(name_at(*w, {0, 1, -3}), "default:cobble");
            EXPECT_EQ(name_at(*w, {0, 1, -n - 2}), "default:cobble");
            EXPECT_EQ(name_at(*w, {0, 1, -n - 3}), "air");
        } else {
            // The switch does turn the stone into an entity, but its first push is refused and
            // come_to_rest puts the node back in the same place.
            EXPECT_EQ(name_at(*w, {0, 1, 0}), STONE) << "too many nodes: it stays a node";
            EXPECT_EQ(name_at(*w, {0, 1, -n - 1}), "air");
        }
    }
    auto w = track(STONE, 4);
    // The wire would carry the stone to z = -4. The push from z = -1 meets the locked chest, a
    // stopper, so the stone rests there although it still has power.
    w->run("set 0 1 -2 default:chest_locked\npunch sam 1 1 1\nstep 3");
    EXPECT_EQ(name_at(*w, {0, 1, -1}), STONE);
    EXPECT_EQ(name_at(*w, {0, 1, -2}), "default:chest_locked");
}

TEST(Movestone, CarriesAPlayerInFrontOfIt) {
    auto w = track(STONE, 4);
    tv::Player* bob = nullptr;
    w->run("join bob");
    bob = w->server().get_player("bob");
    bob->set_pos({0, 1, -1});
    w->run("punch sam 1 1 1\nstep 3");
    EXPECT_EQ(name_at(*w, {0, 1, -4}), STONE);
    // Pushed a whole node at a time, and kept ahead of the stone.
    EXPECT_LE(bob->pos().z, -5);
    // The last push starts at z = -3 and has its tip at -4. Objects within 1 of the tip move one
    // node, so -5 is the farthest place bob can be moved from and -6 the farthest he can end.
    EXPECT_GE(bob->pos().z, -6);
    EXPECT_DOUBLE_EQ(bob->pos().z, std::round(bob->pos().z));
    EXPECT_NEAR(bob->pos().x, 0, 0.01);
}

TEST(Movestone, StickyStoneDragsTheRunBehindIt) {
    auto w = track(STICKY, 4);
    // The cobble touches the stone, so nothing is pulled at z = 0. From z = -1 the place behind is
    // free and the run goes from 1, 2 to 0, 1; from -2 it goes to -1, 0 and from -3 to -2, -1. At
    // -4 the power ends and no further pull follows, which leaves the gap at -3.
    w->run("set 0 1 1 default:cobble\nset 0 1 2 default:chest");
    w->server().get_meta({0, 1, 2}).set_string("infotext", "dragged");
    w->run("punch sam 1 1 1\nstep 3");
    // The run follows one place behind the stone.
    EXPECT_EQ(name_at(*w, {0, 1, -4}), STICKY);
    EXPECT_EQ(name_at(*w, {0, 1, -3}), "air");
    EXPECT_EQ(name_at(*w, {0, 1, -2}), "default:cobble");
    EXPECT_EQ(name_at(*w, {0, 1, -1}), "default:chest");
    EXPECT_EQ(w->server().get_meta({0, 1, -1}).get_string("infotext"), "dragged");
    for (int z = 0; z <= 2; ++z) EXPECT_EQ(name_at(*w, {0, 1, z}), "air");
}

TEST(Movestone, PunchedWhileTravellingItBecomesAnItem) {
    auto w = track(STICKY, 8);
    // Half a second is about one place, so on a track of 8 wires the stone is still travelling
    // when it is punched.
    w->run("punch sam 1 1 1\nstep 0.5");
    int id = 0;
    for (tv::Object* o : w->server().objects_inside_radius({0, 1, 0}, 10))
        if (tv::Entity* e = o->as_entity(); e && e->name() == STICKY + "_entity") id = e->id();
    // 0 stands for not found; without a real id the punch below would test nothing.
    ASSERT_NE(id, 0);
    // Four more seconds would bring a surviving stone to the end of its track, so the checks below
    // would find it as an entity or as a node.
    w->run("punchobj sam " + std::to_string(id) + "\npinv sam main\nstep 4");
    EXPECT_TRUE(w->has_line("pinv sam main 1 " + STICKY));
    EXPECT_EQ(entities_named(*w, STICKY + "_entity"), 0);
    for (int z = 0; z >= -9; --z) EXPECT_NE(name_at(*w, {0, 1, z}), STICKY);
}

TEST(Movestone, Recipes) {
    auto w = track(STONE, 1);
    const std::string st = "default:stone", g = sparvel::PLAIN_WIRE, glue = "duroruze_materials:glue";
    // The slots go row by row through a 3 by 3 grid, and a plain wire stands in for the craftable
    // conductor group.
    EXPECT_EQ(craft(*w, {st, st, st, g, g, g, st, st, st}), STONE + " 2");
    EXPECT_EQ(craft(*w, {glue, STONE, glue, "", "", "", "", "", ""}), STICKY + " 2");
}

TEST(Movestone, StoppingWhereANodeStandsGivesAnItemAndKeepsTheNode) {
    auto w = track(STONE, 1);
    auto& s = w->server();
    // A stone entity that never moved (no last direction) over a locked chest, nothing powered.
    w->run("set 0 1 -5 default:chest_locked");
    s.get_meta({0, 1, -5}).set_string("infotext", "kept");
    // Added directly and not through the effector, so lastdir is still zero when the first step
    // finds no power.
    ASSERT_TRUE(s.add_entity({0, 1, -5}, STONE + "_entity"));
    w->run("step 0.1");
    EXPECT_EQ(entities_named(*w, STONE + "_entity"), 0);
    EXPECT_EQ(name_at(*w, {0, 1, -5}), "default:chest_locked") << "not pushed along no direction, not replaced";
    EXPECT_EQ(s.get_meta({0, 1, -5}).get_string("infotext"), "kept");
    EXPECT_EQ(name_at(*w, {0, 1, -6}), "air");
    int items = 0;
    for (tv::Object* o : s.objects_inside_radius({0, 1, -5}, 1.5)) {
        tv::Entity* e = o->as_entity();
        // A dropped item is a builtin entity that keeps its stack as text in its static data, so
        // the text is parsed to learn which item it is.
        if (e && e->name() == "__builtin:item" && tv::ItemStack::from_string(e->logic().get_staticdata(s, *e)).name == STONE) ++items;
    }
    EXPECT_EQ(items, 1) << "the stone comes back as an item";
}
