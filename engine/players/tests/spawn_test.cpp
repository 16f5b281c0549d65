// Where new and respawning players appear: on the ground of the spawn column, unless a
// fixed spawn point is set or there is no ground to stand on.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <cmath>
#include "engine/players/player_area.h"
#include "engine/server/server.h"
#include "engine/testing/test_world.h"

namespace {

using namespace tv;
using tv::testing::TestWorld;

// Ground, a sea and something harmful, behind the generator's aliases.
PackageDef ground_package() {
    // Four nodes cover the cases that matter for standing: solid, liquid, harmful and walked
    // through. Each solid material the generator asks for is an alias of sp:stone, so generated
    // ground is walkable whatever its material.
    return tv::testing::test_package("sp", [](Server& s) {
        Registry& r = s.registry();
        auto node = [&](const std::string& name, bool walkable, const std::string& liquid, int damage) {
            NodeDef d;
            d.name = name;
            d.walkable = walkable;
            d.liquidtype = liquid;
            // Only liquids drown, so one argument sets both the liquid type and the drowning
            // value.
            d.drowning = liquid == "none" ? 0 : 1;
            d.damage_per_second = damage;
            r.register_node(std::move(d));
        };
        node("sp:stone", true, "none", 0);
        node("sp:water", false, "source", 0);
        node("sp:ember", false, "none", 2);
        node("sp:grass", false, "none", 0);  // a plant: walked through
        for (const char* alias : {"mapgen_stone", "mapgen_dirt", "mapgen_dirt_with_grass", "mapgen_sand",
                                  "mapgen_gravel", "mapgen_desert_stone", "mapgen_desert_sand",
                                  "mapgen_dirt_with_snow", "mapgen_snowblock", "mapgen_ice", "mapgen_cobble"})
            r.register_alias(alias, "sp:stone");
        r.register_alias("mapgen_water_source", "sp:water");
        r.register_alias("mapgen_river_water_source", "sp:water");
    });
}

// A missing player yields a position far outside any expected one, so the comparison fails with a
// label instead of crashing on a null pointer.
Vec3 pos_of(TestWorld& w, const std::string& name) {
    Player* p = w.server().get_player(name);
    return p ? p->pos() : Vec3{-1e9, -1e9, -1e9};
}

// Whether a player at p stands on walkable ground with its feet and head free.
void expect_standing(Server& s, Vec3 at, const std::string& label) {
    // The position's y is the node the feet are in, so the ground is one below and the head one
    // above. The casts cut toward zero, which is exact for the whole coordinates a spawn spot has.
    Pos p{int(at.x), int(at.y), int(at.z)};
    const Registry& reg = s.registry();
    EXPECT_TRUE(reg.def_of(s.map().get(p - Pos{0, 1, 0}).content).walkable) << label;
    for (Pos q : {p, p + Pos{0, 1, 0}}) {
        const NodeDef& d = reg.def_of(s.map().get(q).content);
        EXPECT_FALSE(d.walkable) << label << " at y " << q.y;
        EXPECT_FALSE(d.is_liquid()) << label << " at y " << q.y;
    }
}

TEST(Spawn, NewAndRespawningPlayersStandOnTheGeneratedGround) {
    struct Case { const char* mg; const char* seed; double y; };  // y < -100: any standing spot
    const Case cases[] = {
        {"flat", "42", 9},  // flat ground's top node is y = 8
        {"v7", "7", -1000},
        {"v5", "7", -1000},
        {"v6", "7", -1000},
    };
    for (const Case& c : cases) {
        std::string label = std::string(c.mg) + " seed " + c.seed;
        // The node names the generator needs come from ground_package, so every generator in the
        // table runs with the same few nodes.
        TestWorld w({ground_package()}, {}, {{"mg_name", c.mg}, {"seed", c.seed}, {"creatures_spawn", "false"}});
        w.run("join alice");
        Vec3 at = pos_of(w, "alice");
        // Only the flat world has a height known in advance: ground at 8, feet at 9. The others
        // are held to the origin column and to the standing check.
        if (c.y > -100) { EXPECT_EQ(at, (Vec3{0, c.y, 0})) << label; }
        EXPECT_EQ(at.x, 0) << label;
        EXPECT_EQ(at.z, 0) << label;
        EXPECT_GT(at.y, 1) << label;  // above the sea: these columns are land
        expect_standing(w.server(), at, label);

        // Alice is moved away first, so being back at `at` proves a respawn and not that she never
        // left. 100 damage is more than her full hp, and the respawn is done when `run` returns.
        w.run("tp alice 5 40 5\nhurt alice 100");
        EXPECT_EQ(pos_of(w, "alice"), at) << label << ": respawn";
        EXPECT_EQ(w.server().get_player("alice")->hp(), PLAYER_HP_MAX) << label;
    }
}

// The fixed point hangs well above the flat ground, whose top is y = 8. It is used as given,
// without a search for ground, both on joining and after a death at another place.
TEST(Spawn, FixedSpawnPointIsKept) {
    TestWorld w({ground_package()}, {}, {{"mg_name", "flat"}, {"static_spawnpoint", "3,20,-4"}});
    w.run("join alice");
    EXPECT_EQ(pos_of(w, "alice"), (Vec3{3, 20, -4}));
    w.run("tp alice 0 9 0\nhurt alice 100");
    EXPECT_EQ(pos_of(w, "alice"), (Vec3{3, 20, -4}));
}

// Columns built by hand in an empty world: (y, node) from the bottom up.
TEST(Spawn, TheHighestSpotOfTheColumnWhereAPlayerCanStand) {
    // `y` is the expected height of the feet, one above the node stood on.
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> column;
        double y;
    };
    // The highest ground considered is y = 63, with feet at 64; stone at 64 is no floor but still
    // blocks a head. So with stone at 62 and 64, feet at 63 would put the head into 64, and the
    // floor at -3 wins with feet at -2. With stone at 60 and 63, nodes 61 and 62 are free and 61
    // is taken. In the deep sea row the dry gap above -8 is passed over for the water's surface.
    const Case cases[] = {
        {"nothing to stand on", {}, 1},
        {"a floor", {{5, "sp:stone"}}, 6},
        {"the higher of two floors", {{-3, "sp:stone"}, {20, "sp:stone"}}, 21},
        {"through a plant", {{5, "sp:stone"}, {6, "sp:grass"}}, 6},
        {"a floor with no headroom is passed", {{-3, "sp:stone"}, {62, "sp:stone"}, {64, "sp:stone"}}, -2},
        {"two nodes up to a roof", {{-3, "sp:stone"}, {60, "sp:stone"}, {63, "sp:stone"}, {64, "sp:stone"}}, 61},
        // Nothing dry anywhere near: on top of the water rather than in it or beneath it.
        {"not in a shallow sea", {{3, "sp:stone"}, {4, "sp:water"}}, 5},
        {"no start beneath a deep sea", {{-8, "sp:stone"}, {3, "sp:stone"}, {4, "sp:water"}, {5, "sp:water"}}, 6},
        {"not in something harmful", {{-3, "sp:stone"}, {10, "sp:stone"}, {11, "sp:ember"}}, -2},
        {"the top of the search", {{63, "sp:stone"}}, 64},
        {"above the search", {{-3, "sp:stone"}, {64, "sp:stone"}}, -2},
    };
    for (const Case& c : cases) {
        // The world is empty apart from the column, so no other column can offer ground, and the
        // small radius keeps that fruitless search short.
        TestWorld w({ground_package()}, {}, {{"mg_name", "singlenode"}, {"spawn_search_radius", "8"}});
        Server& s = w.server();
        for (auto& [y, name] : c.column) {
            // The position is loaded before it is set, and the whole column is built before the
            // join, because joining picks the spot.
            s.load_area({0, y, 0}, {0, y, 0});
            ASSERT_TRUE(s.set_node({0, y, 0}, Node(name))) << c.what;
        }
        w.run("join alice");
        EXPECT_EQ(pos_of(w, "alice"), (Vec3{0, c.y, 0})) << c.what;
    }
}

// A wet or blocked origin: the nearest dry column, searched outward, wins over the seabed.
TEST(Spawn, TheNearestFreeSpotWhenTheOriginHasNone) {
    struct Case {
        const char* what;
        std::vector<std::pair<Pos, const char*>> nodes;  // placed in order
        const char* radius;
        Vec3 at;
    };
    // A 3 by 3 pool with stone at y = 0 and water at y = 1, followed by the nodes of the case.
    // Standing on its water means feet at y = 2.
    auto pond = [](std::vector<std::pair<Pos, const char*>> more) {
        std::vector<std::pair<Pos, const char*>> v;
        for (int x = -1; x <= 1; ++x)
            for (int z = -1; z <= 1; ++z) {
                v.push_back({{x, 0, z}, "sp:stone"});
                v.push_back({{x, 1, z}, "sp:water"});
            }
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    // Distance is what counts, not height or order: the bank at (-2,-2) is about 2.8 away and
    // beats the higher one 5 away, though that is listed first. The island at z = 20 is found with
    // radius 64 but not with 8, where alice ends on the water. The buried origin has a free top
    // above its stone at y = 3, so she stays in that column instead of moving to the lower stone
    // beside it.
    const Case cases[] = {
        {"a pond on the origin: the bank beside it", pond({{{2, 1, 0}, "sp:stone"}}), "8", {2, 2, 0}},
        {"the nearer of two banks", pond({{{0, 3, 5}, "sp:stone"}, {{-2, 1, -2}, "sp:stone"}}), "8", {-2, 2, -2}},
        {"an island beyond the near rings", pond({{{0, 1, 20}, "sp:stone"}}), "64", {0, 2, 20}},
        {"an island beyond the radius: on the water", pond({{{0, 1, 20}, "sp:stone"}}), "8", {0, 2, 0}},
        {"a buried origin", {{{0, 0, 0}, "sp:stone"}, {{0, 1, 0}, "sp:stone"}, {{0, 2, 0}, "sp:stone"},
                             {{0, 3, 0}, "sp:stone"}, {{1, 0, 1}, "sp:stone"}}, "8", {0, 4, 0}},
    };
    for (const Case& c : cases) {
        TestWorld w({ground_package()}, {}, {{"mg_name", "singlenode"}, {"spawn_search_radius", c.radius}});
        Server& s = w.server();
        for (auto& [p, name] : c.nodes) {
            // Each node is loaded by itself, since an island can lie 20 nodes from the pond.
            s.load_area(p, p);
            ASSERT_TRUE(s.set_node(p, Node(name))) << c.what;
        }
        w.run("join alice");
        EXPECT_EQ(pos_of(w, "alice"), c.at) << c.what;
        // Respawning finds the same spot.
        w.run("tp alice 0 30 0\nhurt alice 100");
        EXPECT_EQ(pos_of(w, "alice"), c.at) << c.what << ": respawn";
    }
}

// Seeds whose origin lies in open sea still start on land.
TEST(Spawn, GeneratedSeasAreLeftForTheNearestLand) {
    for (const char* seed : {"0", "12345"}) {
        TestWorld w({ground_package()}, {}, {{"mg_name", "v7"}, {"seed", seed}, {"creatures_spawn", "false"}});
        w.run("join alice");
        Vec3 at = pos_of(w, "alice");
        // Dry feet and solid ground are required here, so the fallback of standing on water would
        // fail.
        expect_standing(w.server(), at, std::string("seed ") + seed);
        // The radius limits the horizontal distance only; height is left out.
        EXPECT_LE(std::hypot(at.x, at.z), spawn_search_radius(w.server())) << seed;
    }
}

}  // namespace
