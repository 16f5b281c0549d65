// The solar panel, by light level and time of day.
#include "mods/duroruze/duroruze_powerplant/tests/sources.h"

using namespace sourcetest;

TEST(SolarPanel, FollowsTheLightLevelAtItsPosition) {
    auto w = sources_world();
    w->run("time 0");
    // A wire shows its output: a lamp beside it would light the panel itself.
    place(*w, "duroruze:wire_00000000_off", {1, 1, 0});
    idle(*w);
    place(*w, PANEL, {0, 1, 0});
    // A lit lamp two nodes away gives exactly 12 at the panel, three away 11.
    struct Case { Pos light; int level; bool on; };
    for (const Case c : {Case{{0, 1, 2}, 12, true}, Case{{0, 1, 3}, 11, false}, Case{{-2, 1, 0}, 12, true}}) {
        w->run("remove 0 1 2\nremove 0 1 3\nremove -2 1 0\nset " + pos_text(c.light) + " " + LAMP_ON + "\nstep 1.2");
        SCOPED_TRACE(c.level);
        ASSERT_EQ(w->server().get_node_light({0, 1, 0}).value_or(-1), c.level);
        EXPECT_EQ(name_at(*w, {0, 1, 0}), c.on ? PANEL_ON : PANEL);
        w->run("step 0.3");
        EXPECT_EQ(name_at(*w, {1, 1, 0}).ends_with("_on"), c.on);
    }
    // By day in the open it is on; at midnight off again.
    w->run("remove -2 1 0\ntime 0.5\nstep 1.2");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), PANEL_ON);
    w->run("time 0\nstep 1.2");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), PANEL);
    EXPECT_EQ(drop_of(*w, PANEL_ON), PANEL);
}

TEST(SolarPanel, KeepsItsMountingSide) {
    auto w = sources_world();
    w->run("time 0.5\nset 0 2 0 " + PANEL + " 0\nstep 1.2");
    EXPECT_EQ(name_at(*w, {0, 2, 0}), PANEL_ON);
    EXPECT_EQ(param2_at(*w, {0, 2, 0}), 0);
}
