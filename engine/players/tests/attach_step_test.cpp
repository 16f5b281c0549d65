// Attaching objects to each other, and how a box steps up and rests on the floor.
#include <gtest/gtest.h>
#include "engine/players/entity_area.h"
#include "engine/players/player_area.h"
#include "engine/sim/tests/floor_world.h"

using namespace tv;
using namespace world_fixture;

namespace {

// Checks how objects are joined into rider and parent chains, and how a physical box meets the
// floor and low walls. Each test starts with a fresh floor world, puts carts in it and moves time
// on by explicit steps. Attaching places the rider at once, while a removed parent lets its riders
// go only at the next step. The box tests set collision properties by hand, then read back where
// the box ends up.
struct AttachWorld : FloorWorld {};

TEST_F(AttachWorld, AttachRefusesItselfLoopsAndRemovedObjects) {
    Entity* a = s().add_entity({1, 2, 1}, "wt:cart");
    Entity* b = s().add_entity({3, 2, 1}, "wt:cart");
    Entity* c = s().add_entity({5, 2, 1}, "wt:cart");
    EXPECT_FALSE(s().attach_object(*a, *a, "", {}, {}));
    ASSERT_TRUE(s().attach_object(*a, *b, "", {0, 5, 0}, {}));
    EXPECT_NEAR(a->pos().y, 2.5, 1e-9);  // at once at its place
    ASSERT_TRUE(s().attach_object(*b, *c, "", {}, {}));
    // The new parent a is itself carried by b and b by c, so the refusal has to look past a's
    // direct parent.
    EXPECT_FALSE(s().attach_object(*c, *a, "", {}, {}));  // a rides b rides c
    EXPECT_EQ(c->attachment().parent_id, 0);
    s().remove_object(c->id());
    Entity* d = s().add_entity({7, 2, 1}, "wt:cart");
    // c is removed but stays in memory until the next step sweeps it, so its pointer can still be
    // passed here.
    EXPECT_FALSE(s().attach_object(*d, *c, "", {}, {}));
    s().step(0.1);  // c went: b gets off, a still rides b
    EXPECT_EQ(b->attachment().parent_id, 0);
    EXPECT_EQ(a->attachment().parent_id, b->id());
    s().detach_object(*a);
    EXPECT_EQ(a->attachment().parent_id, 0);
}

TEST_F(AttachWorld, APlayerRidesAndLeaving) {
    Player* bob = join_player(s(), "bob");
    ASSERT_NE(bob, nullptr);
    Entity* cart = s().add_entity({2, 1, 2}, "wt:cart");
    ASSERT_TRUE(s().attach_object(*bob, *cart, "", {0, 5, 0}, {}));
    cart->set_velocity({1, 0, 0});
    s().step(0.5);
    EXPECT_NEAR(bob->pos().x, cart->pos().x, 1e-9);
    EXPECT_NEAR(bob->pos().y, 1.5, 1e-9);
    Entity* hat = s().add_entity({2, 3, 2}, "wt:cart");
    ASSERT_TRUE(s().attach_object(*hat, *bob, "", {}, {}));
    ASSERT_TRUE(leave_player(s(), "bob"));
    EXPECT_EQ(hat->attachment().parent_id, 0);  // what rode the player gets off at once
    EXPECT_NE(s().get_object(cart->id()), nullptr);
}

TEST_F(AttachWorld, AStepheightClimbsLowStepsOnly) {
    struct Case { double stepheight; int wall_height; bool climbs; };
    // The floor's top is y 0.5, so a wall of height 1 is a rise of 1.0: within 1.1, but beyond 0.4
    // or 0.
    const Case cases[] = {{1.1, 1, true}, {1.1, 2, false}, {0, 1, false}, {0.4, 1, false}};
    for (const Case& c : cases) {
        for (Object* o : s().objects_inside_radius({0, 0, 0}, 100)) s().remove_object(o->id());
        fill(s(), {4, 1, -3}, {12, 3, 3}, "air");
        fill(s(), {4, 1, -3}, {12, c.wall_height, 3}, "wt:stone");
        Entity* e = s().add_entity({2, 0.75, 0}, "wt:cart");
        e->properties().physical = true;
        e->properties().collisionbox = {-0.25, -0.25, -0.25, 0.25, 0.25, 0.25};
        e->properties().stepheight = c.stepheight;
        e->set_acceleration({0, -9.81, 0});
        for (int i = 0; i < 30; ++i) {
            // Hitting the wall zeroes the sideways speed, so it is set anew each step; y is kept
            // so that the fall builds up.
            e->set_velocity({2, e->velocity().y, 0});
            s().step(0.1);
        }
        // A blocked box stops at x 3.25, a climbing one gets to about 8, still on the wall.
        EXPECT_EQ(e->pos().x > 4, c.climbs) << c.stepheight << " " << c.wall_height;
        if (c.climbs) { EXPECT_NEAR(e->pos().y, 1.75, 1e-6); }
    }
}

TEST_F(AttachWorld, ABoxSunkAHairIntoTheFloorStandsOnIt) {
    Entity* e = s().add_entity({0, 0.74, 0}, "wt:cart");  // bottom at 0.49
    e->properties().physical = true;
    e->properties().collisionbox = {-0.25, -0.25, -0.25, 0.25, 0.25, 0.25};
    e->set_acceleration({0, -9.81, 0});
    e->set_velocity({1, 0, 0});
    s().step(0.5);
    EXPECT_NEAR(e->pos().y, 0.74, 1e-9);
    EXPECT_GT(e->pos().x, 0.4);  // the floor it sits in does not hold it back
    EXPECT_TRUE(e->on_ground);
    // Sunk deeper, it is inside the floor as before: it falls through.
    Entity* deep = s().add_entity({-4, 0.6, 0}, "wt:cart");
    // The bottom is at 0.35, 0.15 below the floor's top, against 0.01 for the first box.
    deep->properties().physical = true;
    deep->properties().collisionbox = {-0.25, -0.25, -0.25, 0.25, 0.25, 0.25};
    deep->set_acceleration({0, -9.81, 0});
    s().step(0.3);
    EXPECT_LT(deep->pos().y, 0.5);
}

}  // namespace
