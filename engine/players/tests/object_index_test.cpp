// Radius and area searches go through the index of objects by block: they must find what a
// scan of every object finds, however objects move, jump across blocks, leave or go stray.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "engine/players/entity_area.h"
#include "engine/players/player_area.h"
#include "engine/sim/tests/floor_world.h"

using namespace tv;
using namespace world_fixture;

namespace {

// The scans are the slow reference: they look at each object in the table and take no help from
// the index. The tests compare id lists with ==, so a search has to return the same objects in the
// same order as the table, without duplicates.
struct IndexWorld : OpenWorld {
    std::vector<int> scan_radius(Vec3 p, double r) {
        std::vector<int> ids;
        // The edge counts as inside, so radius 0 finds an object exactly at p. A position with NaN
        // gives a NaN distance, for which <= is false, so such an object is not found.
        for (auto& [id, o] : player_area(s()).objects)
            if (!o->removed() && distance(o->pos(), p) <= r) ids.push_back(id);
        return ids;
    }
    // The corners may come in any order, since min and max sort each axis, and the faces of the
    // box belong to it.
    std::vector<int> scan_area(Vec3 a, Vec3 b) {
        std::vector<int> ids;
        for (auto& [id, o] : player_area(s()).objects) {
            Vec3 q = o->pos();
            if (!o->removed() && q.x >= std::min(a.x, b.x) && q.x <= std::max(a.x, b.x) && q.y >= std::min(a.y, b.y) &&
                q.y <= std::max(a.y, b.y) && q.z >= std::min(a.z, b.z) && q.z <= std::max(a.z, b.z))
                ids.push_back(id);
        }
        return ids;
    }
    static std::vector<int> ids_of(const std::vector<Object*>& objs) {
        std::vector<int> ids;
        for (Object* o : objs) ids.push_back(o->id());
        return ids;
    }
};

TEST_F(IndexWorld, SearchesMatchAScanOfEveryObjectWhileObjectsMove) {
    // A fixed seed gives the same moves in each run, so a failure can be repeated.
    Rng rng(7);
    std::vector<int> carts;
    for (int i = 0; i < 300; ++i)
        carts.push_back(s().add_entity({-15 + rng.unit() * 30, 1 + rng.unit() * 14, -15 + rng.unit() * 30}, "wt:cart")->id());
    Player* bob = join_player(s(), "bob");
    ASSERT_NE(bob, nullptr);
    for (int round = 0; round < 40; ++round) {
        // Small moves, jumps far across blocks (even outside the loaded map), removals.
        for (int id : carts) {
            // The test keeps ids and not pointers, as a removed object is gone after a step. Its
            // id then gives null and is skipped.
            Object* e = s().get_object(id);
            if (!e) continue;
            // Of the numbers 1 to 20, fifteen are small moves, three are jumps and one sets a NaN
            // position. The last removes the object in one case out of four, so most carts are
            // still there after 40 rounds.
            int what = int(rng.range(1, 20));
            if (what <= 15) e->set_pos(e->pos() + Vec3{rng.unit() - 0.5, rng.unit() - 0.5, rng.unit() - 0.5});
            else if (what <= 18) e->set_pos({-200 + rng.unit() * 400, -50 + rng.unit() * 100, -200 + rng.unit() * 400});
            else if (what == 19) e->set_pos({NAN, 0, 0});
            else if (rng.range(1, 4) == 1) s().remove_object(e->id());
        }
        bob->set_pos({-15 + rng.unit() * 30, 1, -15 + rng.unit() * 30});
        Vec3 c{-20 + rng.unit() * 40, rng.unit() * 16, -20 + rng.unit() * 40};
        // The radii run from a single point to one that spans several blocks. Jumps end at most
        // 200 from the origin on x and z, so 1000 takes in everything with a finite position.
        for (double r : {0.0, 1.0, 7.5, 16.0, 40.0, 1000.0})
            ASSERT_EQ(ids_of(s().objects_inside_radius(c, r)), scan_radius(c, r)) << "round " << round << " r " << r;
        // The second corner lies up to 15 to either side on each axis, so the corners come in
        // mixed order.
        Vec3 d = c + Vec3{rng.unit() * 30 - 15, rng.unit() * 30 - 15, rng.unit() * 30 - 15};
        ASSERT_EQ(ids_of(s().objects_in_area(c, d)), scan_area(c, d)) << "round " << round;
        // Rounds 9, 19, 29 and 39 step. In between, removed objects are still in the table, which
        // is why the scans test removed(). Round 39 is the last, so the sizes compared below no
        // longer include removed objects.
        if (round % 10 == 9) s().step(0.1);  // removed objects leave the table
    }
    // Strays count on both sides: an object without a usable position is found by no search but
    // keeps its entry.
    EXPECT_EQ(player_area(s()).index.size(), player_area(s()).objects.size());
}

TEST_F(IndexWorld, BadQueriesFindNothingAndStraysAreFoundByNone) {
    Entity* e = s().add_entity({1, 1, 1}, "wt:cart");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(s().objects_inside_radius({NAN, 0, 0}, 5).empty());
    EXPECT_TRUE(s().objects_inside_radius({1, 1, 1}, -1).empty());
    EXPECT_TRUE(s().objects_inside_radius({1, 1, 1}, NAN).empty());
    EXPECT_EQ(s().objects_inside_radius({1, 1, 1}, INFINITY).size(), 1u);
    EXPECT_EQ(s().objects_in_area({2, 2, 2}, {0, 0, 0}).size(), 1u);  // corners in any order
    e->set_pos({INFINITY, 1, 1});
    // The distance to the stray is infinite, so even a huge finite radius does not reach it.
    EXPECT_TRUE(s().objects_inside_radius({1, 1, 1}, 1e12).empty());
    // Coming back to a finite position makes the object findable again.
    e->set_pos({1, 1, 1});
    EXPECT_EQ(s().objects_inside_radius({1, 1, 1}, 0).size(), 1u);
}

TEST_F(IndexWorld, LeavingPlayersAndUnloadedBlocksLeaveTheIndex) {
    Player* bob = join_player(s(), "bob");
    ASSERT_NE(bob, nullptr);
    bob->set_pos({3, 1, 3});
    Entity* e = s().add_entity({-8, 1, -8}, "wt:cart");
    ASSERT_NE(e, nullptr);
    // Bob is about 4.2 away and the cart about 11.3, so both are inside 20.
    EXPECT_EQ(s().objects_inside_radius({0, 1, 0}, 20).size(), 2u);
    ASSERT_TRUE(leave_player(s(), "bob"));
    ASSERT_TRUE(s().unload_block({-8, 1, -8}));
    // The step lets the player and the unloaded entity leave the table before the counts are
    // checked.
    s().step(0.1);
    EXPECT_TRUE(s().objects_inside_radius({0, 1, 0}, 20).empty());
    EXPECT_EQ(player_area(s()).index.size(), 0u);
    ASSERT_TRUE(s().load_block({-8, 1, -8}));
    // The box covers exactly the block that was loaded again, x and z from -16 to -1 and y from 0
    // to 15.
    EXPECT_EQ(s().objects_in_area({-16, 0, -16}, {-1, 15, -1}).size(), 1u);  // back with its block
}

}  // namespace
