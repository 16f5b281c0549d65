// The blinking plant.
#include "mods/duroruze/duroruze_powerplant/tests/sources.h"

using namespace sourcetest;

// Runs 130 steps of 0.1, or 13 seconds, and counts the changes of name. The bounds are minimums,
// since the first blink may come at any point within an interval.
TEST(BlinkyPlant, BlinksUntilDeactivated) {
    auto w = sources_world();
    place(*w, LAMP, {1, 1, 0});
    idle(*w);
    place(*w, PLANT, {0, 1, 0});
    int ons = 0, offs = 0;
    std::string last = name_at(*w, {0, 1, 0});
    for (int i = 0; i < 130; ++i) {
        w->run("step 0.1");
        std::string now = name_at(*w, {0, 1, 0});
        if (now != last) (now == PLANT_ON ? ons : offs) += 1;
        last = now;
    }
    EXPECT_GE(ons, 2);
    EXPECT_GE(offs, 1);
    // Right-clicking the lit plant deactivates it and cuts its outputs at once.
    while (name_at(*w, {0, 1, 0}) != PLANT_ON) w->run("step 0.1");
    // Gives the queued signal time to reach the lamp, which lights a little after the plant.
    w->run("step 0.3");
    ASSERT_EQ(name_at(*w, {1, 1, 0}), LAMP_ON);
    w->run("rightclick sam 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), PLANT_DEACTIVATED);
    // Read before any further step, so the action queued by the right-click is still waiting as
    // the last entry.
    auto q = sparvel::get_queue(w->server()).actions();
    ASSERT_FALSE(q.empty());
    EXPECT_EQ(q.back().func, "receptor_off");
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP);
    w->run("step 7");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), PLANT_DEACTIVATED) << "a deactivated plant rests";
    // A right-click starts it again; a right-click while dark only deactivates.
    w->run("rightclick sam 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), PLANT);
    // Comparing sizes shows that a click on a dark plant adds no signal.
    size_t queued = sparvel::get_queue(w->server()).actions().size();
    w->run("rightclick sam 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), PLANT_DEACTIVATED);
    EXPECT_EQ(sparvel::get_queue(w->server()).actions().size(), queued);
    w->run("dig sam 0 1 0\npinv sam main");
    // The dug plant may fill the first stack back up to 99 or land in the second slot; both are
    // accepted.
    EXPECT_TRUE(w->has_line("pinv sam main 1 " + PLANT + " 99") || w->has_line("pinv sam main 2 " + PLANT));
    EXPECT_EQ(drop_of(*w, PLANT_DEACTIVATED), PLANT);
}
