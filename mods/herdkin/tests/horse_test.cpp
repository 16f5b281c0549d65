// Rideable horses: mounting and dismounting, speed per step on dirt and on stone with the
// control keys, leaping, the save string across a restart, and the punch that takes them
// back as items.
#include "mods/herdkin/tests/world.h"

namespace {

using namespace herdkin_test;

// Rides a horse through a real server step by step and compares its speed, place and rider with
// exact figures. Ride owns the world and points to the one horse under test; mount has to run
// before logic() is used, unless the test sets horse itself. Keys are switched with console
// commands and stay on until switched off, and a step command then lets on_step act on them. The
// expected speeds follow from push, friction and top speed in that order.
struct Ride {
    std::unique_ptr<tv::testing::TestWorld> w = animal_world();
    tv::Entity* horse = nullptr;
    herdkin::Horse* logic() { return horse->logic_as<herdkin::Horse>(); }
    // A horse standing on the floor at (x, z), facing +x (yaw 0), ridden by alice.
    void mount(const std::string& name, double x, double z) {
        // The collision box reaches 0.01 below the position, so 0.51 puts its bottom exactly on
        // the floor's top at 0.5.
        horse = w->server().add_entity({x, 0.51, z}, name);
        ASSERT_NE(horse, nullptr);
        w->run("look alice -90 0");  // along +x
        w->server().rightclick_object(*horse, &alice(*w));
        ASSERT_EQ(logic()->driver, "alice");
        // Mounting copied the player's look direction; an exact 0 keeps later yaw and position
        // checks free of rounding.
        horse->set_yaw(0);
    }
};

// Friction of 0.02 comes off after the push, and the cap comes last. With a push of 2: 2 - 0.02 =
// 1.98, then 3.96, then 5.94 cut to 4.5. With a push of 3: 2.98, then 5.96 cut to 4.5.
TEST(Horse, ForwardOnDirtGrowsByItsPushToTheTopSpeed) {
    struct Case { const char* horse; std::vector<double> speeds; };
    const Case cases[] = {
        {"herdkin:horseh1", {1.98, 3.96, 4.5, 4.5}},
        {"herdkin:horsepegh1", {1.98, 3.96, 4.5, 4.5}},
        {"herdkin:horsearah1", {2.98, 4.5, 4.5}},
    };
    for (const Case& c : cases) {
        Ride r;
        r.mount(c.horse, -8, 0);
        r.w->run("control alice up on");
        for (double expected : c.speeds) {
            r.w->run("step 0.1");
            EXPECT_NEAR(r.logic()->v, expected, 1e-9) << c.horse;
        }
        EXPECT_GT(r.horse->pos().x, -7.5) << c.horse;  // it moved along +x
        // The rider sits on it.
        EXPECT_NEAR(alice(*r.w).pos().x, r.horse->pos().x, 1e-9);
        // The attachment offset of 5 shows up as half a node, so offsets count in tenths of a
        // node.
        EXPECT_NEAR(alice(*r.w).pos().y, r.horse->pos().y + 0.5, 1e-9);
    }
}

TEST(Horse, ReleasedItCoastsAndAtASmallSpeedStopsAtOnce) {
    Ride r;
    r.mount("herdkin:horseh1", -8, 0);
    // One step with the key gives 1.98, and one without it loses 0.02.
    r.w->run("control alice up on\nstep 0.1\ncontrol alice up off\nstep 0.1");
    EXPECT_NEAR(r.logic()->v, 1.96, 1e-9);
    r.logic()->v = 0.01;
    // Both values are needed: the step takes the size of v from the velocity and its sign from the
    // old v.
    r.horse->set_velocity({0.01, 0, 0});
    r.w->run("step 0.1");
    EXPECT_EQ(r.logic()->v, 0);
    EXPECT_EQ(r.horse->velocity().x, 0);
    EXPECT_EQ(r.horse->velocity().z, 0);
}

// On stone the push is still added, but the ground check sets v back to 0 within the same step, so
// it cannot build up.
TEST(Horse, StoneStopsIt) {
    Ride r;
    r.mount("herdkin:horseh1", 7, 0);  // on the stone strip
    r.w->run("control alice up on");
    for (int i = 0; i < 5; ++i) {
        r.w->run("step 0.1");
        EXPECT_EQ(r.logic()->v, 0);
    }
    EXPECT_NEAR(r.horse->pos().x, 7, 1e-9);
    // Driven from dirt onto the stone, it stops there.
    Ride d;
    d.mount("herdkin:horseh1", 1, 0);
    // Long enough to cross the dirt and reach the stone with the key still held.
    d.w->run("control alice up on\nstep 3");
    EXPECT_EQ(d.logic()->v, 0);
    EXPECT_GT(d.horse->pos().x, 3);
    EXPECT_LT(d.horse->pos().x, 5);
}

TEST(Horse, TurningAndBackingUp) {
    Ride r;
    r.mount("herdkin:horseh1", -8, 0);
    r.w->run("control alice left on\nstep 0.1");
    // A step of 0.1 turns by pi / 120 + 0.1 * pi / 120, hence the factor 1.1. The right key takes
    // off the same angle, so the yaw returns to 0.
    EXPECT_NEAR(r.horse->yaw(), std::numbers::pi / 120 * 1.1, 1e-9);
    r.w->run("control alice left off\ncontrol alice right on\nstep 0.1");
    EXPECT_NEAR(r.horse->yaw(), 0, 1e-9);
    r.w->run("control alice right off\ncontrol alice down on\nstep 0.1");
    // Backwards from a standstill: -0.1, then friction against it.
    EXPECT_NEAR(r.logic()->v, -0.08, 1e-9);
}

// A leap sets the height directly: floor(0.51) + 4 = 4. Stone is not crumbly, so there the key
// does nothing.
TEST(Horse, JumpOnSandNotOnStone) {
    Ride r;
    r.mount("herdkin:horseh1", -2, -8);  // on the sand strip
    r.w->run("control alice jump on\nstep 0.1");
    EXPECT_NEAR(r.horse->pos().y, 4, 1e-9);
    Ride s;
    s.mount("herdkin:horseh1", 7, 0);
    s.w->run("control alice jump on\nstep 0.1");
    EXPECT_LT(s.horse->pos().y, 1);
}

TEST(Horse, MountingDismountingAndOtherRiders) {
    Ride r;
    r.mount("herdkin:horseh1", -8, 0);
    int id = r.horse->id();
    auto lines = r.w->run("player alice");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(" attached=" + std::to_string(id) + "(herdkin:horseh1)"), std::string::npos) << lines[0];
    // A second player neither mounts nor unseats anyone.
    r.w->run("join bob\ntp bob -7 1 1");
    // The horse has a rider with another name, so on_rightclick returns before it attaches anyone.
    r.w->server().rightclick_object(*r.horse, r.w->server().get_player("bob"));
    EXPECT_EQ(r.logic()->driver, "alice");
    EXPECT_EQ(r.w->server().get_player("bob")->attachment().parent_id, 0);
    // The rider's click gets off.
    r.w->server().rightclick_object(*r.horse, &alice(*r.w));
    EXPECT_EQ(r.logic()->driver, "");
    EXPECT_EQ(alice(*r.w).attachment().parent_id, 0);
    EXPECT_EQ(r.w->run("player alice")[0].find("attached="), std::string::npos);
    // Non-players are ignored.
    r.w->server().rightclick_object(*r.horse, nullptr);
    EXPECT_EQ(r.logic()->driver, "");
}

TEST(Horse, ARiderWhoLeavesIsDetachedAndTheHorseStays) {
    Ride r;
    r.mount("herdkin:horseh1", -8, 0);
    int id = r.horse->id();
    // No dismount runs in the horse here; its next step finds no such player and clears driver.
    r.w->run("leave alice\nstep 0.2");
    ASSERT_NE(r.w->server().get_object(id), nullptr);
    EXPECT_EQ(r.logic()->driver, "");
    r.w->run("join alice");
    EXPECT_EQ(alice(*r.w).attachment().parent_id, 0);
}

// The horse disappears in every case and a rider is always detached, but only a punching player
// receives the item. It goes to main, or to the ground when main is full.
TEST(Horse, PunchTakesItBackAsItsItemAndDetachesTheRider) {
    struct Case { const char* horse; bool ridden, full_main, by_player; };
    const Case cases[] = {
        {"herdkin:horseh1", false, false, true},
        {"herdkin:horsepegh1", true, false, true},
        {"herdkin:horsearah1", false, true, true},
        {"herdkin:horseh1", true, false, false},
    };
    for (const Case& c : cases) {
        Ride r;
        if (c.ridden) r.mount(c.horse, -8, 0);
        else r.horse = r.w->server().add_entity({-8, 0.51, 0}, c.horse);
        if (c.full_main) fill_main(*r.w);
        tv::ToolCapabilities fist;
        fist.damage_groups = {{"fleshy", 1}};
        int hurt = r.w->server().punch_object(*r.horse, c.by_player ? &alice(*r.w) : nullptr, 1, fist, {1, 0, 0});
        EXPECT_EQ(hurt, 0) << c.horse;  // immortal
        EXPECT_TRUE(all_named(*r.w, c.horse).empty()) << c.horse;
        EXPECT_EQ(alice(*r.w).attachment().parent_id, 0) << c.horse;
        // The item carries the entity's own name, so one name serves both lookups.
        int got = count_in_main(*r.w, c.horse), lying = dropped(*r.w, c.horse);
        EXPECT_EQ(got + lying, c.by_player ? 1 : 0) << c.horse;
        EXPECT_EQ(lying, c.by_player && c.full_main ? 1 : 0) << c.horse;
    }
}

// The save string holds nothing but the speed, so the rider's name is lost with the old world.
// 3.25 is exact in binary, which allows plain equality.
TEST(Horse, ItsSpeedSurvivesARestartItsRiderDoesNot) {
    Ride r;
    r.mount("herdkin:horseh1", -8, 0);
    r.logic()->v = 3.25;
    EXPECT_EQ(r.logic()->get_staticdata(r.w->server(), *r.horse), "3.25");
    ASSERT_TRUE(r.w->restart());
    r.w->run("join alice\nload -8 0 0");
    auto horses = all_named(*r.w, "herdkin:horseh1");
    ASSERT_EQ(horses.size(), 1u);
    auto* h = horses[0]->logic_as<herdkin::Horse>();
    EXPECT_EQ(h->v, 3.25);
    EXPECT_EQ(h->driver, "");
    EXPECT_EQ(alice(*r.w).attachment().parent_id, 0);
    // A save string that is no number leaves it standing.
    tv::Entity* odd = r.w->server().add_entity({-8, 0.51, 3}, "herdkin:horseh1", "fast");
    EXPECT_EQ(odd->logic_as<herdkin::Horse>()->v, 0);
}

// Placing takes one from the stack of 2 and adds exactly one horse.
TEST(Horse, PlacedFromItsItem) {
    auto w = animal_world();
    hold(*w, "herdkin:horsearah1 2");
    w->run("place alice 1 0 1 +y");
    EXPECT_EQ(alice(*w).wielded_item().count, 1);
    EXPECT_EQ(all_named(*w, "herdkin:horsearah1").size(), 1u);
}

}  // namespace
