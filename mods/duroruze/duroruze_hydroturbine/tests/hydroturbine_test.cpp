// The water turbine.
#include "mods/duroruze/duroruze_powerplant/tests/sources.h"

using namespace sourcetest;

TEST(WaterTurbine, OnlyFlowingWaterDirectlyAboveTurnsIt) {
    auto w = sources_world();
    w->run("time 0.5");
    // The lamp touches the turbine at z + 1, so it shows directly whether power comes out.
    place(*w, LAMP, {0, 1, 1});
    idle(*w);
    place(*w, TURBINE, {0, 1, 0});
    struct Case { std::string above; bool on; };
    for (const Case& c : {Case{"default:water_source", false}, Case{"default:lava_source", false}, Case{"air", false}}) {
        SCOPED_TRACE(c.above);
        // A wait of 1.2 s outlasts the turbine's one-second check, so an unchanged node means it
        // looked and stayed off.
        w->run("set 0 2 0 " + c.above + "\nstep 1.2");
        EXPECT_EQ(name_at(*w, {0, 1, 0}), TURBINE);
        w->run("set 0 2 0 air\nstep 2");
    }
    // Water flowing past beside it is not enough.
    w->run("set 0 2 0 default:stone\nset 1 2 0 default:water_flowing\nstep 1.2");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), TURBINE);
    // Flowing water over the top from a source beside it.
    w->run("set 1 2 0 air\nset 0 2 0 air\nstep 1");
    // The stones form a bed beside the turbine, so water from the source at x = 2 spreads sideways
    // over it and does not fall.
    for (int x = 1; x <= 3; ++x) w->run("set " + std::to_string(x) + " 1 0 default:stone");
    w->run("set 2 2 0 default:water_source");
    EXPECT_GT(steps_until_not(*w, {0, 1, 0}, TURBINE, 40), 0);
    ASSERT_EQ(name_at(*w, {0, 2, 0}), "default:water_flowing");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), TURBINE_ON);
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 1}), LAMP_ON);
    w->run("set 2 2 0 air");
    // The flow has to drain away before the turbine can stop, hence the larger limit of 100 steps
    // against 40.
    EXPECT_GT(steps_until_not(*w, {0, 1, 0}, TURBINE_ON, 100), 0);
    // The turbine must have stopped because the flow above it was gone.
    EXPECT_NE(name_at(*w, {0, 2, 0}), "default:water_flowing");
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), TURBINE);
    EXPECT_EQ(name_at(*w, {0, 1, 1}), LAMP);
    EXPECT_EQ(drop_of(*w, TURBINE_ON), TURBINE);
}
