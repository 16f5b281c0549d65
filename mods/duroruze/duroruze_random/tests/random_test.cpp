// The removestone and the ghoststone.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

// The switch is named in its off state, so in these tests the first punch turns it on and the
// second turns it off.
const std::string SWITCH = "duroruze_switch:sparvel_switch_off";
const std::string REMOVESTONE = "duroruze_random:removestone";
const std::string GHOST = "duroruze_random:ghoststone", GHOST_ACTIVE = "duroruze_random:ghoststone_active";

// Builds a world with the usual circuit packages plus duroruze_random and a stone floor at y = 0,
// so the tests build at y = 1. The floor reaches x = 4 because the last ghoststone column stands
// there. Sam has to join before he can wield, place or punch.
std::unique_ptr<tv::testing::TestWorld> random_world() {
    auto p = CIRCUIT_PACKAGES;
    p.push_back("duroruze_random");
    auto w = world(p);
    stone(*w, {-3, 0, -3}, {4, 0, 3});
    w->run("join sam");
    return w;
}

}  // namespace

// Switch, removestone and wire stand in a row at x = -1, 0 and 1. The first punch must remove the
// stone; the later punches send further signals and must not bring it back.
TEST(Removestone, VanishesAtItsFirstSignalForGood) {
    auto w = random_world();
    wield(*w, "sam", SWITCH);
    place_on_floor(*w, "sam", {-1, 1, 0});
    wield(*w, "sam", REMOVESTONE);
    place_on_floor(*w, "sam", {0, 1, 0});
    wield(*w, "sam", sparvel::PLAIN_WIRE);
    place_on_floor(*w, "sam", {1, 1, 0});
    ASSERT_EQ(name_at(*w, {1, 1, 0}), "duroruze:wire_00100000_off") << "the wire turns towards the stone";
    idle(*w);
    w->run("punch sam -1 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "air");
    // With the stone gone the wire has no neighbour left to turn to, so it falls back to its
    // unlinked shape.
    EXPECT_EQ(name_at(*w, {1, 1, 0}), sparvel::PLAIN_WIRE) << "the wires around reshape";
    w->run("punch sam -1 1 0\nstep 0.5\npunch sam -1 1 0\nstep 0.5");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "air");
    int items = 0;
    // A dropped item would be an entity near the stone's old place, so none may be found within
    // two nodes.
    for (tv::Object* o : w->server().objects_inside_radius({0, 1, 0}, 2))
        if (o->as_entity()) ++items;
    EXPECT_EQ(items, 0) << "nothing is dropped";
    const tv::NodeDef* d = w->server().registry().node(REMOVESTONE);
    EXPECT_EQ(d->description, "Removestone");
    EXPECT_EQ(d->inventory_image, "[inventorycube{kervo_removestone_inv.png{kervo_removestone_inv.png{kervo_removestone_inv.png");
}

// The wire at x = 0 touches only the stone at (1,1,0). The other five can open only if each stone
// hands the signal on to its neighbours, sideways and upwards.
TEST(Ghoststone, WallOpensWhilePoweredAndCloses) {
    auto w = random_world();
    // A wall two wide and three high at x = 1..2, fed by a wire from a switch.
    std::string lines;
    for (int x = 1; x <= 2; ++x)
        for (int y = 1; y <= 3; ++y) lines += "set " + std::to_string(x) + " " + std::to_string(y) + " 0 " + GHOST + "\n";
    w->run(lines);
    wield(*w, "sam", sparvel::PLAIN_WIRE);
    place_on_floor(*w, "sam", {0, 1, 0});
    wield(*w, "sam", SWITCH);
    place_on_floor(*w, "sam", {-1, 1, 0});
    idle(*w);
    w->run("punch sam -1 1 0\nstep 0.3");
    for (int x = 1; x <= 2; ++x)
        for (int y = 1; y <= 3; ++y) EXPECT_EQ(name_at(*w, {x, y, 0}), GHOST_ACTIVE) << x << "," << y;
    const tv::NodeDef* a = w->server().registry().node(GHOST_ACTIVE);
    // An open ghoststone lets players through, cannot be pointed at and is not drawn.
    EXPECT_FALSE(a->walkable);
    EXPECT_FALSE(a->pointable);
    EXPECT_EQ(a->drawtype, "airlike");
    w->run("dig sam 1 1 0");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), GHOST_ACTIVE) << "cannot be dug while open";
    // The second punch turns the switch off, and the whole wall has to close again, including the
    // stone sam tried to dig.
    w->run("punch sam -1 1 0\nstep 0.3");
    for (int x = 1; x <= 2; ++x)
        for (int y = 1; y <= 3; ++y) EXPECT_EQ(name_at(*w, {x, y, 0}), GHOST) << x << "," << y;
    // Fed at its top, a column passes the signal down.
    w->run("set 4 1 0 " + GHOST + "\nset 4 2 0 " + GHOST + "\nset 4 3 0 " + GHOST + "\nset 3 3 0 " + SWITCH);
    // The switch at (3,3,0) touches only the top stone of the column at x = 4, so the bottom one
    // at y = 1 gets the signal through the two above it.
    w->run("punch sam 3 3 0\nstep 0.3");
    for (int y = 1; y <= 3; ++y) EXPECT_EQ(name_at(*w, {4, y, 0}), GHOST_ACTIVE) << y;
}

TEST(Ghoststone, Recipes) {
    auto w = random_world();
    const std::string c = "default:cobble", g = sparvel::PLAIN_WIRE, st = "default:steel_ingot";
    // The two recipes differ only in the corners: steel ingots there turn four removestones into
    // four ghoststones.
    EXPECT_EQ(craft(*w, {"", c, "", c, g, c, "", c, ""}), REMOVESTONE + " 4");
    EXPECT_EQ(craft(*w, {st, c, st, c, g, c, st, c, st}), GHOST + " 4");
    EXPECT_EQ(drop_of(*w, GHOST), GHOST);
}
