// The wall lever: a toggle hung on a wall, its outputs given by its facing.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {
const std::string OFF = "duroruze_walllever:wall_lever_off", ON = "duroruze_walllever:wall_lever_on";
const std::string WIRE = "duroruze:wire_00000000_off";
}  // namespace

TEST(Lever, PunchesToggleItWithItsFacingRules) {
    auto w = world();
    // Facing 0 puts the wall at +z, hence the stone at z = 1. The lever is set directly, so its
    // facing does not depend on where a player looks.
    w->run("set 0 1 1 default:stone\nset 0 1 0 " + OFF + " 0\njoin sam");
    idle(*w);
    size_t from = w->output().size();
    w->run("punch sam 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ON);
    EXPECT_EQ(param2_at(*w, {0, 1, 0}), 0);
    EXPECT_EQ(circuit_sounds(*w, from), std::vector<std::string>{sound_line("duroruze_lever", {0, 1, 0})});
    auto q = sparvel::get_queue(w->server()).actions();
    // The queue is read before any step, while the punch's single action is still waiting.
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].func, "receptor_on");
    // The action carries its rule set as a stored value in the first parameter. It has to be
    // turned back into rules before it can be compared with what the facing gives.
    auto rules = sparvel::ruleset_from_value(q[0].params.at(0));
    ASSERT_TRUE(rules);
    EXPECT_EQ(*rules, sparvel::rules::buttonlike_get(tv::Node(OFF, 0)));
    // The step lets the on action run first, so this punch is an ordinary switch-off and not one
    // that overtakes a waiting action.
    w->run("step 0.1\npunch sam 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), OFF);
}

// With explicit rules the second action takes the place of the first, so the circuit never sees
// the short on. The switch, which sends no rules, keeps both in its queue.
TEST(Lever, OnAndOffBeforeTheQueueRunsLeavesOnlyTheOff) {
    auto w = world();
    w->run("set 0 1 0 " + OFF + " 1\njoin sam\npunch sam 0 1 0\npunch sam 0 1 0");
    auto q = sparvel::get_queue(w->server()).actions();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].func, "receptor_off");
}

TEST(Lever, NodesDropsAndRecipe) {
    auto w = world();
    struct Case { std::string node, drop; tv::Groups groups; int light; std::string front, inventory_image; };
    const Case cases[] = {
        {OFF, OFF, {{"dig_immediate", 2}, {"sparvel_needs_receiver", 1}}, 0, "kervo_wall_lever_off.png", "kervo_wall_lever_off.png"},
        {ON, OFF, {{"dig_immediate", 2}, {"not_in_creative_inventory", 1}, {"sparvel_needs_receiver", 1}}, 7,
         "kervo_wall_lever_on.png", "kervo_wall_lever_on.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const tv::NodeDef* d = w->server().registry().node(c.node);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->description, "Lever");
        EXPECT_EQ(d->groups, c.groups);
        // The on form's 7 is LIGHT_MAX - 7, which fixes LIGHT_MAX at 14.
        EXPECT_EQ(d->light_source, c.light);
        EXPECT_EQ(drop_of(*w, c.node), c.drop);
        EXPECT_EQ(d->tiles.at(5), c.front);
        EXPECT_EQ(d->inventory_image, c.inventory_image);
        EXPECT_FALSE(d->walkable);
        EXPECT_EQ(d->drawtype, "nodebox");
        // the handle points down when off, up when on
        ASSERT_EQ(d->node_box.fixed.size(), 5u);
        // Index 4 is the handle and [1] its lower y: -0.5 when off, 0 when on.
        EXPECT_EQ(d->node_box.fixed[4][1] < 0, c.node == OFF);
    }
    EXPECT_EQ(craft(*w, {WIRE, "", "", "default:stone", "", "", "default:stick", "", ""}), OFF + " 2");
    // The same three items in reverse order must not match, so the recipe depends on the order
    // within the column.
    EXPECT_EQ(craft(*w, {"default:stick", "", "", "default:stone", "", "", WIRE, "", ""}), "");
}
