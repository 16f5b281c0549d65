// Floor wires: their shapes as players lay them, their nodes, drops and recipes.
#include <gtest/gtest.h>
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using circuitplay::name_at;
using circuitplay::place_on_floor;
using tv::Pos;

namespace {

// The wire without any link. It is also the item that players hold and that recipes and drops
// give, so the tests use it both as a node name and as an item name.
const std::string WIRE = "duroruze:wire_00000000_off";

// Builds the name of an unpowered shape from its eight digits: "10100000" gives
// "duroruze:wire_10100000_off".
std::string off(const std::string& id) { return "duroruze:wire_" + id + "_off"; }

// A stone floor at y = 0 for x and z from -3 to 3, and a player holding wires.
std::unique_ptr<tv::testing::TestWorld> floor_world() {
    auto w = circuitplay::world();
    circuitplay::stone(*w, {-3, 0, -3}, {3, 0, 3});
    circuitplay::wield(*w, "sam", WIRE);
    return w;
}

}  // namespace

// Each case lays wires one by one in a world of its own and reads the shapes only at the end. A
// wire laid early must therefore have been reshaped by the later ones, which is what the two
// orders of the run along x compare.
TEST(Wires, ShapesAsTheyAreLaid) {
    struct Expect { Pos pos; std::string id; };
    struct Case {
        const char* what;
        std::vector<Pos> steps;       // stone blocks the wires climb
        std::vector<Pos> wires;       // laid in this order
        std::vector<Expect> expect;
    };
    // The first four digits are links towards +x, +z, -x and -z; the last four mark, in the same
    // order, the sides where the wire climbs to a higher neighbour. A step up towards +x gives
    // "10001000": link at +x, climb at +x. Only the lower wire has the climbing digit; the upper
    // one shows a plain link back, "00100000".
    const Case cases[] = {
        {"a lone wire is the straight plain wire", {}, {{0, 1, 0}}, {{{0, 1, 0}, "00000000"}}},
        {"a run along x", {}, {{-1, 1, 0}, {0, 1, 0}, {1, 1, 0}},
         {{{-1, 1, 0}, "10000000"}, {{0, 1, 0}, "10100000"}, {{1, 1, 0}, "00100000"}}},
        {"a run along x laid from the middle", {}, {{0, 1, 0}, {1, 1, 0}, {-1, 1, 0}},
         {{{-1, 1, 0}, "10000000"}, {{0, 1, 0}, "10100000"}, {{1, 1, 0}, "00100000"}}},
        {"a run along z", {}, {{0, 1, -1}, {0, 1, 0}, {0, 1, 1}},
         {{{0, 1, -1}, "01000000"}, {{0, 1, 0}, "01010000"}, {{0, 1, 1}, "00010000"}}},
        {"a corner", {}, {{1, 1, 0}, {0, 1, 0}, {0, 1, -1}}, {{{0, 1, 0}, "10010000"}}},
        {"a T junction", {}, {{-1, 1, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}}, {{{0, 1, 0}, "11100000"}}},
        {"a crossing", {}, {{-1, 1, 0}, {1, 1, 0}, {0, 1, 1}, {0, 1, -1}, {0, 1, 0}}, {{{0, 1, 0}, "11110000"}}},
        {"up a step towards +x", {{1, 1, 0}}, {{0, 1, 0}, {1, 2, 0}},
         {{{0, 1, 0}, "10001000"}, {{1, 2, 0}, "00100000"}}},
        {"down a step towards +x", {{0, 1, 0}}, {{0, 2, 0}, {1, 1, 0}},
         {{{0, 2, 0}, "10000000"}, {{1, 1, 0}, "00100010"}}},
        {"up a step towards -z", {{0, 1, -1}}, {{0, 1, 0}, {0, 2, -1}},
         {{{0, 1, 0}, "00010001"}, {{0, 2, -1}, "01000000"}}},
        {"two steps apart do not link", {{2, 1, 0}}, {{0, 1, 0}, {2, 2, 0}},
         {{{0, 1, 0}, "00000000"}, {{2, 2, 0}, "00000000"}}},
        {"diagonal neighbours do not link", {}, {{0, 1, 0}, {1, 1, 1}},
         {{{0, 1, 0}, "00000000"}, {{1, 1, 1}, "00000000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = floor_world();
        // The raised blocks have to exist first, because the wires of a step case are laid on top
        // of them.
        for (Pos p : c.steps) circuitplay::stone(*w, p, p);
        for (Pos p : c.wires) place_on_floor(*w, "sam", p);
        for (const Expect& e : c.expect) EXPECT_EQ(name_at(*w, e.pos), off(e.id)) << circuitplay::pos_text(e.pos);
    }
}

// The first two tiles change with the shape, while the four side tiles are the same for all
// shapes. Two links or fewer use the flat picture, three or four the bump.
TEST(Wires, TilesShowTheBumpOnlyWhereThreeOrFourSidesMeet) {
    auto w = circuitplay::world({"duroruze"});
    struct Case { std::string id; std::string top; };
    const Case cases[] = {
        {"00000000", "wires_off.png"}, {"10100000", "wires_off.png"}, {"10001000", "wires_off.png"},
        {"11100000", "wires_bump_off.png"}, {"11110000", "wires_bump_off.png"}, {"11111111", "wires_bump_off.png"},
    };
    for (const Case& c : cases) {
        const tv::NodeDef* d = w->server().registry().node(off(c.id));
        ASSERT_TRUE(d) << c.id;
        EXPECT_EQ(d->tiles, (std::vector<std::string>{c.top, c.top, "wires_vertical_off.png", "wires_vertical_off.png",
                                                      "wires_vertical_off.png", "wires_vertical_off.png"}));
        const tv::NodeDef* on = w->server().registry().node("duroruze:wire_" + c.id + "_on");
        ASSERT_TRUE(on);
        // Cuts the eight characters of "_off.png" and adds the powered ending, so
        // "wires_bump_off.png" becomes "wires_bump_on.png".
        std::string top_on = c.top.substr(0, c.top.size() - 8) + "_on.png";
        EXPECT_EQ(on->tiles.front(), top_on);
    }
}

// Each of the four sides is either unlinked, linked level or linked with a climb, which makes 3 x
// 3 x 3 x 3 = 81 shapes. With an off and an on node for each, 162 names are expected.
TEST(Wires, EightyOneShapesEachOffAndOn) {
    auto w = circuitplay::world({"duroruze"});
    int count = 0;
    std::string first, last;
    for (const auto& n : w->server().registry().node_names()) {
        // A search that may only match at position 0 works as a prefix test, so nodes of other
        // kinds are skipped.
        if (n.rfind("duroruze:wire_", 0) != 0) continue;
        if (first.empty()) first = n;
        last = n;
        ++count;
    }
    EXPECT_EQ(count, 162);
    EXPECT_EQ(first, WIRE);
    EXPECT_EQ(last, "duroruze:wire_11111111_on");
    // A climbing digit needs its side digit.
    EXPECT_FALSE(w->server().registry().node(off("00001000")));
    // The digits here are a level link at +x and a climb at +z. The climb has no link on its own
    // side, so a link elsewhere does not make the shape valid.
    EXPECT_FALSE(w->server().registry().node(off("10000100")));
    EXPECT_TRUE(w->server().registry().node(off("11001100")));
}

// Only the unlinked, unpowered wire belongs to the craftable group and shows up in the creative
// inventory. Every other shape is hidden there, and the powered ones carry the group "sparvel" in
// addition.
TEST(Wires, DescriptionsGroupsAndDrops) {
    auto w = circuitplay::world({"duroruze"});
    struct Case { std::string name, description; tv::Groups groups; };
    const Case cases[] = {
        {WIRE, "Sparvel", {{"dig_immediate", 3}, {"sparvel_conductor_craftable", 1}}},
        {off("10100000"), "Duroruze Wire (ID: 10100000)", {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}}},
        {"duroruze:wire_00000000_on", "Wire ID:00000000",
         {{"dig_immediate", 3}, {"sparvel", 2}, {"not_in_creative_inventory", 1}}},
        {"duroruze:wire_11110000_on", "Wire ID:11110000",
         {{"dig_immediate", 3}, {"sparvel", 2}, {"not_in_creative_inventory", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tv::NodeDef* d = w->server().registry().node(c.name);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->description, c.description);
        EXPECT_EQ(d->groups, c.groups);
        EXPECT_EQ(d->stack_max, 99);
        EXPECT_FALSE(d->walkable);
        EXPECT_EQ(d->inventory_image, "kervo_sparvel_off.png");
        auto drops = w->server().get_node_drops(tv::Node(c.name), "");
        ASSERT_EQ(drops.size(), 1u);
        // Whatever shape or state was dug, the drop is the plain wire. Otherwise a player would
        // collect separate stacks for separate shapes.
        EXPECT_EQ(drops[0].to_string(), WIRE);
        const auto* cond = sparvel::get_conductor(w->server(), c.name);
        ASSERT_TRUE(cond);
        EXPECT_TRUE(cond->rules.absent()) << "wires use the default rule set";
    }
}

// The strip is 1/16 high, from -0.5 to -7/16, and 1/8 wide across z. Boxes list the three lower
// coordinates first and then the three upper ones.
TEST(Wires, PlainWireIsOneStripAlongX) {
    auto w = circuitplay::world({"duroruze"});
    const tv::NodeDef* plain = w->server().registry().node(WIRE);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->node_box.fixed.size(), 1u);
    EXPECT_EQ(plain->node_box.fixed[0], (tv::Box{-0.5, -0.5, -1.0 / 16, 0.5, -7.0 / 16, 1.0 / 16}));
    const tv::NodeDef* climb = w->server().registry().node(off("10001000"));
    ASSERT_TRUE(climb);
    // strip to +x, the climb at +x, the centre
    ASSERT_EQ(climb->node_box.fixed.size(), 3u);
    // Index 4 is the upper y of the climbing box. At 0.4999 + 0.0625 = 0.5624 it rises above the
    // node's own top at 0.5, to the height of a wire lying on the next block. The sum is a rounded
    // fraction, hence the small tolerance.
    EXPECT_NEAR(climb->node_box.fixed[1][4], 0.4999 + 1.0 / 16, 1e-12);
    // The selection box covers the whole floor of the node and is 0.25 high, four times the height
    // of the strip, so the thin wire is easier to point at.
    EXPECT_EQ(plain->selection_box.fixed.at(0), (tv::Box{-0.5, -0.5, -0.5, 0.5, -0.25, 0.5}));
}

// The dug wire is the centre of a T, and each arm was linked to nothing else. All three must
// therefore fall back to the unlinked shape as soon as the centre is gone.
TEST(Wires, DiggingReshapesTheNeighbours) {
    auto w = floor_world();
    for (Pos p : {Pos{-1, 1, 0}, Pos{0, 1, 0}, Pos{1, 1, 0}, Pos{0, 1, 1}}) place_on_floor(*w, "sam", p);
    ASSERT_EQ(name_at(*w, {0, 1, 0}), off("11100000"));
    w->run("dig sam 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "air");
    for (Pos p : {Pos{-1, 1, 0}, Pos{1, 1, 0}, Pos{0, 1, 1}}) EXPECT_EQ(name_at(*w, p), WIRE);
    w->run("pinv sam main");
    // The stack starts at 99: four wires laid leave 95, and the dug one comes back as the plain
    // item, which makes 96.
    EXPECT_TRUE(w->has_line("pinv sam main 1 " + WIRE + " 96")) << "three laid, one dug back";
}

// Shape and power are both part of the node name, so a change of shape must carry the "_on" ending
// over. The middle wire goes from 00100000 to 10100000 when its second neighbour is laid and must
// stay powered throughout.
TEST(Wires, ReshapingKeepsPoweredWiresPowered) {
    auto w = floor_world();
    circuitplay::idle(*w);
    w->run("set -1 1 0 duroruze_switch:sparvel_switch_on");
    place_on_floor(*w, "sam", {0, 1, 0});
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "duroruze:wire_00100000_on") << "a wire laid beside a source takes the power";
    place_on_floor(*w, "sam", {1, 1, 0});
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "duroruze:wire_10100000_on");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), "duroruze:wire_00100000_on");
    // Digging the powered middle leaves the far end unfed.
    w->run("dig sam 0 1 0\nstep 0.2");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), WIRE);
}

// The wire is laid first and the device put at +x afterwards, so placing the device must itself
// make the wire turn, giving the first digit. Both receivers and senders count as something to
// link to; cobble is neither.
TEST(Wires, TurnTowardsDevicesNotBlocks) {
    struct Case { const char* what; std::string item; std::string id; };
    const Case cases[] = {
        {"a lamp takes input from the wire", "duroruze_lamp:lamp_off", "10000000"},
        {"a switch feeds the wire", "duroruze_switch:sparvel_switch_off", "10000000"},
        {"a noteblock takes input from the wire", "duroruze_noteblock:noteblock", "10000000"},
        {"a plain block does not link", "default:cobble", "00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = floor_world();
        place_on_floor(*w, "sam", {0, 1, 0});
        circuitplay::wield(*w, "sam", c.item);
        place_on_floor(*w, "sam", {1, 1, 0});
        // Makes sure the device really stands there. If the placement had failed, the cobble case
        // would pass without testing anything.
        ASSERT_EQ(name_at(*w, {1, 1, 0}), c.item);
        EXPECT_EQ(name_at(*w, {0, 1, 0}), off(c.id));
    }
}

// The lamp between the two wires is a neighbour that each placement touches, but it has no shape
// to change and must keep its name. The wires still link to it: the one at x = 1 gets the digit
// for -x.
TEST(Wires, OnlyFloorWiresChangeShape) {
    auto w = floor_world();
    circuitplay::wield(*w, "sam", "duroruze_lamp:lamp_off");
    place_on_floor(*w, "sam", {0, 1, 0});
    circuitplay::wield(*w, "sam", WIRE);
    place_on_floor(*w, "sam", {1, 1, 0});
    place_on_floor(*w, "sam", {-1, 1, 0});
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "duroruze_lamp:lamp_off");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), off("00100000"));
}

// The two blocks load different sets of mods, because the recipes offered depend on whether
// "default" is there. With it, a mese block is cooked into 162 wires; without it, the block is
// crafted by hand into 18 and has no cooking result.
TEST(Wires, RecipesFollowTheMeseOre) {
    struct Cook { std::string input; std::string output; double time; };
    {
        SCOPED_TRACE("with the base game's mese ore");
        auto w = circuitplay::world({"default", "duroruze"});
        const Cook cooks[] = {
            {"default:mese_crystal_fragment", WIRE + " 2", 3},
            {"default:mese_crystal", WIRE + " 16", 3},   // the later of its two recipes wins
            {"default:mese", WIRE + " 162", 30},
        };
        for (const Cook& c : cooks) {
            auto r = w->server().registry().get_cooking_result(tv::ItemStack(c.input));
            EXPECT_EQ(r.item.to_string(), c.output) << c.input;
            EXPECT_DOUBLE_EQ(r.time, c.time) << c.input;
        }
        int crystal_recipes = 0;
        for (const auto& r : w->server().registry().recipes())
            if (r.type == tv::CraftRecipe::Type::cooking && r.items.at(0) == "default:mese_crystal") {
                ++crystal_recipes;
                // The counter has already been raised for this recipe, so the first one listed
                // must give 18 and the second 16. Both stay registered, although a lookup returns
                // only the second.
                EXPECT_EQ(r.output, crystal_recipes == 1 ? WIRE + " 18" : WIRE + " 16");
            }
        EXPECT_EQ(crystal_recipes, 2);
        // A grid one cell wide with a single mese block. The hand recipe must not apply here, as
        // it belongs only to the setup without the base game.
        auto grid = w->server().registry().get_craft_result({tv::ItemStack("default:mese")}, 1);
        EXPECT_NE(grid.item.to_string(), WIRE + " 18");
    }
    {
        SCOPED_TRACE("without the mese ore");
        auto w = circuitplay::world({"duroruze"});
        auto grid = w->server().registry().get_craft_result({tv::ItemStack("default:mese")}, 1);
        EXPECT_EQ(grid.item.to_string(), WIRE + " 18");
        auto r = w->server().registry().get_cooking_result(tv::ItemStack("default:mese_crystal"));
        EXPECT_EQ(r.item.to_string(), WIRE + " 16");
        EXPECT_TRUE(w->server().registry().get_cooking_result(tv::ItemStack("default:mese")).item.empty());
    }
}
