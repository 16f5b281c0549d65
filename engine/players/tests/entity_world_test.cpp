// Entities: adding and finding them, physics, attachment, and life with their block.
#include <gtest/gtest.h>
#include <cmath>
#include "engine/players/entity_area.h"
#include "engine/players/player_area.h"
#include "engine/sim/tests/floor_world.h"

using namespace tv;
using namespace world_fixture;

namespace {

// Follows entities from being added, through physics, attachment and punching, to being stored and
// loaded with their block. Tests act on the server directly or through console lines, then advance
// time with step or run_for. Removing an object hides it from lookups at once, but its entry lives
// on until the next step. Active entities live in the object table, and saving or unloading turns
// them into static objects of their block, which loading turns back into entities with new ids.
struct EntityWorld : FloorWorld {
    std::vector<std::string> objects_near(Vec3 p, double r) {
        std::vector<std::string> out;
        for (Object* o : s().objects_inside_radius(p, r)) out.push_back(object_line(*o));
        return out;
    }
};

TEST_F(EntityWorld, AddFindAndRemove) {
    Entity* a = s().add_entity({1, 2, 3}, "wt:cart");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "wt:cart");
    EXPECT_EQ(s().get_object(a->id()), a);
    EXPECT_EQ(object_line(*a), "object " + std::to_string(a->id()) + " wt:cart 1 2 3");
    int id = a->id();  // a is freed once the step sweeps it
    s().remove_object(id);
    // Lookups by id and by radius both skip the removed object before any step has run; the count
    // below checks that the step then erases the entry itself.
    EXPECT_EQ(s().get_object(id), nullptr);
    EXPECT_TRUE(s().objects_inside_radius({1, 2, 3}, 5).empty());
    s().step(0.1);
    EXPECT_EQ(player_area(s()).objects.count(id), 0u);
}

TEST_F(EntityWorld, RefusesUnknownTypesAndUnloadedPlaces) {
    EXPECT_EQ(s().add_entity({1, 2, 3}, "wt:nothing"), nullptr);
    EXPECT_TRUE(w.has_line("log: error: add_entity: unknown entity type \"wt:nothing\""));
    EXPECT_EQ(s().add_entity({1, 200, 3}, "wt:cart"), nullptr);
    // Finite, but far beyond what a node coordinate can hold, so the place has to be refused as
    // not loaded, just like NAN.
    EXPECT_EQ(s().add_entity({1e300, 2, 3}, "wt:cart"), nullptr);
    EXPECT_EQ(s().add_entity({NAN, 2, 3}, "wt:cart"), nullptr);
    // A refused add must leave nothing behind, not even an entry waiting to be swept.
    EXPECT_TRUE(player_area(s()).objects.empty());
}

TEST_F(EntityWorld, ObjectsInsideRadiusInIdOrderWithPlayers) {
    // Made first and so given the lowest id, though it is the farthest away: at radius 20 it must
    // still be listed first, which sorting by distance would get wrong.
    Entity* far = s().add_entity({10, 1, 0}, "wt:cart");
    Entity* near = s().add_entity({1, 1, 0}, "wt:cart");
    Player* bob = join_player(s(), "bob");
    ASSERT_NE(bob, nullptr);
    bob->set_pos({0, 1, 2});
    Entity* edge = s().add_entity({0, 1, -3}, "wt:cart");
    // Seen from {0, 1, 0} the distances are near 1, bob 2, edge 3 and far 10. Radii 1, 2 and 3 hit
    // them exactly, so an object on the rim counts as inside.
    struct Case { double r; std::vector<int> ids; };
    const Case cases[] = {
        {0.5, {}}, {1, {near->id()}}, {2, {near->id(), bob->id()}}, {3, {near->id(), bob->id(), edge->id()}},
        {20, {far->id(), near->id(), bob->id(), edge->id()}},
    };
    for (const auto& c : cases) {
        std::vector<int> got;
        for (Object* o : s().objects_inside_radius({0, 1, 0}, c.r)) got.push_back(o->id());
        EXPECT_EQ(got, c.ids) << c.r;
    }
    // Radius 0 still finds an object standing exactly on the point.
    EXPECT_EQ(objects_near({0, 1, 2}, 0)[0], "object " + std::to_string(bob->id()) + " bob 0 1 2");
}

TEST_F(EntityWorld, PhysicalEntitiesFallOntoTheFloor) {
    struct Case { Vec3 start; Vec3 velocity; Vec3 rest; };
    // The ball's box is 0.25 around its centre; the floor's top is y 0.5.
    const Case cases[] = {
        {{0, 10, 0}, {0, 0, 0}, {0, 0.75, 0}},
        {{3.2, 4.4, -2.7}, {0, 5, 0}, {3.2, 0.75, -2.7}},
        {{5, 14.9, 5}, {0, -40, 0}, {5, 0.75, 5}},  // too fast to pass through a node
    };
    for (const auto& c : cases) {
        Entity* e = s().add_entity(c.start, "wt:ball");
        ASSERT_NE(e, nullptr);
        e->set_velocity(c.velocity);
        // Steps are 0.1 long, so the third ball covers 4 nodes in its first step; checking only
        // the end point of a move could miss the floor.
        s().run_for(4);
        EXPECT_NEAR(e->pos().x, c.rest.x, 1e-9);
        EXPECT_NEAR(e->pos().y, c.rest.y, 1e-9);
        EXPECT_NEAR(e->pos().z, c.rest.z, 1e-9);
        EXPECT_TRUE(e->on_ground);
        // Landing must clear the fall speed, or it would keep growing while the ball lies there.
        EXPECT_EQ(e->velocity().y, 0);
        s().remove_object(e->id());
    }
}

TEST_F(EntityWorld, WallsStopSidewaysMovesAndNonPhysicalOnesPassThrough) {
    fill(s(), {4, 1, -2}, {4, 3, 2}, "wt:stone");
    Entity* ball = s().add_entity({0, 0.75, 0}, "wt:ball");
    Entity* cart = s().add_entity({0, 2, 1}, "wt:cart");
    ball->set_velocity({3, 0, 0});
    cart->set_velocity({3, 0, 0});
    s().run_for(3);
    // 3.5 less the half box of 0.25; unhindered, the ball would be at x 9.
    EXPECT_NEAR(ball->pos().x, 3.25, 1e-9);  // the wall's face is x 3.5
    EXPECT_EQ(ball->velocity().x, 0);
    // The cart's path at y 2, z 1 runs straight through the wall, yet it covers the full 3 * 3
    // nodes. Its height stays at 2 because no gravity is set on it.
    EXPECT_NEAR(cart->pos().x, 9, 1e-6);
    EXPECT_NEAR(cart->pos().y, 2, 1e-9);
}

TEST_F(EntityWorld, NothingMovesOutOfTheLoadedMap) {
    Entity* cart = s().add_entity({14, 2, 0}, "wt:cart");
    Entity* ball = s().add_entity({-15, 14, -15}, "wt:ball");
    cart->set_velocity({3, 0, 0});
    ball->set_velocity({-3, 30, -3});
    s().run_for(2);
    // Unhindered, the cart would get to x 20. Even without collision it must stay on a loaded
    // node, since it is stored with the block it is in.
    EXPECT_TRUE(s().is_loaded(round_to_node(cart->pos())));
    EXPECT_LT(cart->pos().x, 15.5);
    EXPECT_NEAR(ball->pos().x, -16.25, 1e-9);  // its box against the edge at -16.5
    EXPECT_LE(ball->pos().y, 15.25);
    ASSERT_TRUE(w.restart());
    w.server().load_area({-16, 0, -16}, {15, 15, 15});
    // Both come back after the restart, so neither was lost by pushing against the edge.
    EXPECT_EQ(w.server().objects_inside_radius({0, 0, 0}, 100).size(), 2u);
}

TEST_F(EntityWorld, BrokenVelocitiesStopTheEntity) {
    // Covers not-a-number, infinity, and a finite speed whose move leaves any valid range. The
    // ball takes the collision path and the cart the plain one, so both have to guard the
    // position.
    const Vec3 velocities[] = {{NAN, 0, 0}, {0, INFINITY, 0}, {1e300, 0, 0}};
    for (Vec3 v : velocities) {
        Entity* ball = s().add_entity({1, 2, 1}, "wt:ball");
        Entity* cart = s().add_entity({1, 2, 1}, "wt:cart");
        ball->set_velocity(v);
        cart->set_velocity(v);
        s().run_for(0.5);
        for (Entity* e : {ball, cart}) {
            EXPECT_TRUE(valid_object_pos(e->pos())) << e->name();
            EXPECT_TRUE(s().is_loaded(round_to_node(e->pos()))) << e->name();
        }
        s().remove_object(ball->id());
        s().remove_object(cart->id());
    }
}

TEST_F(EntityWorld, StepsRunAndAttachedPlayersFollow) {
    Entity* cart = s().add_entity({0, 2, 0}, "wt:cart");
    Player* bob = join_player(s(), "bob");
    bob->set_attach(cart->id(), "", {0, 5, 0}, {0, 0, 0});
    cart->set_velocity({1, 0, 0});
    s().run_for(2);
    EXPECT_NEAR(bob->pos().x, cart->pos().x, 1e-9);
    // The cart's height 2 plus an offset of 5, which counts in tenths of a node.
    EXPECT_NEAR(bob->pos().y, 2.5, 1e-9);
    bob->set_detach();
    s().run_for(1);
    EXPECT_NEAR(cart->pos().x, 3, 1e-6);
    // Bob stays at x 2, where the cart was when he got off, while the cart goes on to 3.
    EXPECT_NEAR(bob->pos().x, 2, 1e-6);
    // A parent that goes lets its rider go.
    bob->set_attach(cart->id(), "", {0, 5, 0}, {0, 0, 0});
    s().remove_object(cart->id());
    s().step(0.1);
    EXPECT_EQ(bob->attachment().parent_id, 0);
}

TEST_F(EntityWorld, DroppedItemsHoldTheirStackAndFall) {
    Entity* e = s().add_item({2, 6, 2}, ItemStack("wt:sand", 5), {1, 0, 0});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name(), "__builtin:item");
    ASSERT_NE(e->logic_as<ItemEntity>(), nullptr);
    EXPECT_EQ(e->logic_as<ItemEntity>()->item, ItemStack("wt:sand", 5));
    s().run_for(3);
    EXPECT_TRUE(e->on_ground);
    // The item rests 0.3 above the floor's top at 0.5.
    EXPECT_NEAR(e->pos().y, 0.8, 1e-9);
    // The sideways push of 1 has to be used up by now; the exact comparison after another second
    // would catch even a slow creep.
    double x = e->pos().x;
    s().run_for(1);
    EXPECT_EQ(e->pos().x, x);  // lying still
    EXPECT_EQ(e->logic().get_staticdata(s(), *e), "wt:sand 5");
    EXPECT_EQ(s().add_item({2, 6, 2}, ItemStack()), nullptr);
}

TEST_F(EntityWorld, PunchingADroppedItemPicksUpWhatFits) {
    Player* bob = join_player(s(), "bob");
    ASSERT_NE(bob, nullptr);
    bob->inventory().set_size("main", 2);
    // A full stack of stone blocks slot 1, so only slot 2 can take sand: 90 + 9 = 99 fills it, and
    // 15 - 9 = 6 stay in the dropped item.
    bob->inventory().set_stack("main", 1, ItemStack("wt:stone", 99));
    bob->inventory().set_stack("main", 2, ItemStack("wt:sand", 90));
    Entity* e = s().add_item({1, 1, 1}, ItemStack("wt:sand", 15));
    Entity* cart = s().add_entity({2, 1, 1}, "wt:cart");
    ToolCapabilities hand;
    hand.damage_groups = {{"fleshy", 1}};
    // Another entity punching takes nothing and does no harm.
    s().punch_object(*e, cart, 1.0, hand, {1, 0, 0});
    ASSERT_EQ(s().get_object(e->id()), e);
    EXPECT_EQ(e->logic_as<ItemEntity>()->item, ItemStack("wt:sand", 15));
    s().punch_object(*e, bob, 1.0, hand, {1, 0, 0});
    EXPECT_EQ(bob->inventory().get_stack("main", 2), ItemStack("wt:sand", 99));
    ASSERT_EQ(s().get_object(e->id()), e);
    EXPECT_EQ(e->logic_as<ItemEntity>()->item, ItemStack("wt:sand", 6));
    bob->inventory().set_stack("main", 2, ItemStack());
    // With slot 2 empty all 6 fit, and an item with nothing left removes itself.
    s().punch_object(*e, bob, 1.0, hand, {1, 0, 0});
    EXPECT_EQ(bob->inventory().get_stack("main", 2), ItemStack("wt:sand", 6));
    EXPECT_EQ(s().get_object(e->id()), nullptr);
}

TEST_F(EntityWorld, StoredWithTheirBlockAcrossARestart) {
    Entity* ball = s().add_entity({2, 5, 2}, "wt:ball", "hello there");
    Entity* item = s().add_item({-3, 1, -3}, ItemStack("wt:torch 3"));
    s().add_entity({1, 1, 1}, "wt:ghost");
    ASSERT_TRUE(ball && item);
    s().run_for(2);  // 20 steps
    Vec3 ball_pos = ball->pos();
    ASSERT_TRUE(w.restart()) << w.server().error();
    Server& r = w.server();
    // Stored entities wake only when their block is loaded, so a fresh start has none.
    EXPECT_TRUE(r.objects_inside_radius({0, 0, 0}, 100).empty());
    r.load_area({-16, 0, -16}, {15, 15, 15});
    auto found = r.objects_inside_radius({0, 0, 0}, 100);
    ASSERT_EQ(found.size(), 2u);  // the ghost is not stored
    std::map<std::string, Entity*> by_name;
    // Keyed by name, as ids are given anew on loading. Looking up a missing name yields a null
    // pointer, which the checks below catch.
    for (Object* o : found) by_name[o->as_entity()->name()] = o->as_entity();
    Entity* b = by_name["wt:ball"];
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->logic_as<Ball>()->steps, 20);
    EXPECT_EQ(b->logic_as<Ball>()->note, "hello there");
    EXPECT_EQ(b->pos(), ball_pos);
    ASSERT_NE(by_name["__builtin:item"], nullptr);
    EXPECT_EQ(by_name["__builtin:item"]->logic_as<ItemEntity>()->item, ItemStack("wt:torch", 3));
    // Loaded blocks hold no static objects once they are active.
    EXPECT_TRUE(r.map().get_block({0, 0, 0})->static_objects.empty());
}

TEST_F(EntityWorld, UnloadTakesThemAwayAndLoadBringsThemBack) {
    Entity* ball = s().add_entity({2, 5, 2}, "wt:ball", "x");
    int old_id = ball->id();
    s().run_for(1);
    ASSERT_TRUE(s().unload_block({2, 5, 2}));
    s().step(0.1);
    EXPECT_EQ(s().get_object(old_id), nullptr);
    EXPECT_TRUE(s().objects_inside_radius({2, 5, 2}, 20).empty());
    ASSERT_TRUE(s().load_block({2, 5, 2}));
    // The ball had landed before the unload, so the tiny radius also checks that its resting place
    // was stored exactly.
    auto found = s().objects_inside_radius({2, 0.75, 2}, 0.01);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GT(found[0]->id(), old_id);  // ids are never reused
    // One second gives 10 steps; the step after the unload must not count.
    EXPECT_EQ(found[0]->as_entity()->logic_as<Ball>()->steps, 10);
}

TEST_F(EntityWorld, UnknownTypesStayStoredUnchanged) {
    MapBlock* b = s().map().get_block({0, 0, 0});
    StaticObject lost{"gone:thing", {1, 2, 3}, "data", 0.5};
    // Filled by hand, so the block looks as if just read from storage, with one type that is not
    // registered.
    b->static_objects = {lost, {"wt:cart", {2, 2, 2}, "", 0}};
    entities_block_loaded(s(), *b);
    EXPECT_EQ(s().objects_inside_radius({2, 2, 2}, 0.1).size(), 1u);
    EXPECT_TRUE(b->static_objects.empty());
    // Saving has to write back both the live cart and the entry that could not be spawned.
    entities_block_saving(s(), *b, false);
    ASSERT_EQ(b->static_objects.size(), 2u);
    EXPECT_EQ(b->static_objects[0], lost);
    entities_block_saving(s(), *b, false);  // saving again writes nothing twice
    EXPECT_EQ(b->static_objects.size(), 2u);
}

TEST_F(EntityWorld, ConsoleScriptDropsABallAndSandOntoTheFloor) {
    // The set and step lines print nothing, so the three lines of output come from addentity,
    // objects and get.
    auto out = w.run("addentity wt:ball 0 5 0 steps=0\nset 3 6 3 wt:sand\nstep 3\nobjects 0 3 0 10\nget 3 1 3");
    const std::vector<std::string> expected = {
        "object 1 wt:ball 0 5 0",
        "object 1 wt:ball 0 0.75 0",  // the sand has landed: only the ball is left
        "node 3 1 3 wt:sand 0 0",
    };
    EXPECT_EQ(out, expected);
}

TEST_F(EntityWorld, ConsoleAddsAndListsObjects) {
    auto out = w.run("addentity wt:cart 1 2.5 3 some data\naddentity wt:ball -1 1 0\nobjects 0 2 0 4");
    // One line for each add, then two from the listing. No time passes, so the ball is still at y
    // 1.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "object 1 wt:cart 1 2.5 3");
    EXPECT_EQ(out[1], "object 2 wt:ball -1 1 0");
    EXPECT_EQ(out[2], "object 1 wt:cart 1 2.5 3");
    EXPECT_EQ(out[3], "object 2 wt:ball -1 1 0");
    const char* bad[] = {"addentity wt:nothing 0 1 0", "addentity wt:cart 0 x 0", "addentity wt:cart 0 100 0",
                         "addentity wt:cart 1 2", "objects 0 0 0", "objects 0 0 0 -1", "objects a 0 0 1"};
    for (const char* line : bad) {
        auto o = w.run(line);
        ASSERT_EQ(o.size(), 1u) << line;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(o[0].rfind("error: ", 0), 0u) << line << ": " << o[0];
    }
    // Only the two good adds count; the failed lines made no object.
    EXPECT_EQ(s().objects_inside_radius({0, 0, 0}, 100).size(), 2u);
}

}  // namespace
