// Where new and respawning players appear: on the ground of the spawn column, unless a
// fixed spawn point is set or there is no ground to stand on.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine/server/server.h"
#include "engine/testing/test_world.h"

namespace {

using namespace tv;
using tv::testing::TestWorld;

// Ground, a sea and something harmful, behind the generator's aliases.
PackageDef ground_package() {
    return tv::testing::test_package("sp", [](Server& s) {
        Registry& r = s.registry();
        auto node = [&](const std::string& name, bool walkable, const std::string& liquid, int damage) {
            NodeDef d;
            d.name = name;
            d.walkable = walkable;
            d.liquidtype = liquid;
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

Vec3 pos_of(TestWorld& w, const std::string& name) {
    Player* p = w.server().get_player(name);
    return p ? p->pos() : Vec3{-1e9, -1e9, -1e9};
}

// Whether a player at p stands on walkable ground with its feet and head free.
void expect_standing(Server& s, Vec3 at, const std::string& label) {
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
        TestWorld w({ground_package()}, {}, {{"mg_name", c.mg}, {"seed", c.seed}, {"creatures_spawn", "false"}});
        w.run("join alice");
        Vec3 at = pos_of(w, "alice");
        if (c.y > -100) { EXPECT_EQ(at, (Vec3{0, c.y, 0})) << label; }
        EXPECT_EQ(at.x, 0) << label;
        EXPECT_EQ(at.z, 0) << label;
        EXPECT_GT(at.y, 1) << label;  // above the sea: these columns are land
        expect_standing(w.server(), at, label);

        w.run("tp alice 5 40 5\nhurt alice 100");
        EXPECT_EQ(pos_of(w, "alice"), at) << label << ": respawn";
        EXPECT_EQ(w.server().get_player("alice")->hp(), PLAYER_HP_MAX) << label;
    }
}

TEST(Spawn, FixedSpawnPointIsKept) {
    TestWorld w({ground_package()}, {}, {{"mg_name", "flat"}, {"static_spawnpoint", "3,20,-4"}});
    w.run("join alice");
    EXPECT_EQ(pos_of(w, "alice"), (Vec3{3, 20, -4}));
    w.run("tp alice 0 9 0\nhurt alice 100");
    EXPECT_EQ(pos_of(w, "alice"), (Vec3{3, 20, -4}));
}

// Columns built by hand in an empty world: (y, node) from the bottom up.
TEST(Spawn, TheHighestSpotOfTheColumnWhereAPlayerCanStand) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> column;
        double y;
    };
    const Case cases[] = {
        {"nothing to stand on", {}, 1},
        {"a floor", {{5, "sp:stone"}}, 6},
        {"the higher of two floors", {{-3, "sp:stone"}, {20, "sp:stone"}}, 21},
        {"through a plant", {{5, "sp:stone"}, {6, "sp:grass"}}, 6},
        {"a floor with no headroom is passed", {{-3, "sp:stone"}, {62, "sp:stone"}, {64, "sp:stone"}}, -2},
        {"two nodes up to a roof", {{-3, "sp:stone"}, {60, "sp:stone"}, {63, "sp:stone"}, {64, "sp:stone"}}, 61},
        {"wading in a shallow sea", {{3, "sp:stone"}, {4, "sp:water"}}, 4},
        {"no start beneath a deep sea", {{-8, "sp:stone"}, {3, "sp:stone"}, {4, "sp:water"}, {5, "sp:water"}}, 1},
        {"not in something harmful", {{-3, "sp:stone"}, {10, "sp:stone"}, {11, "sp:ember"}}, -2},
        {"the top of the search", {{63, "sp:stone"}}, 64},
        {"above the search", {{-3, "sp:stone"}, {64, "sp:stone"}}, -2},
    };
    for (const Case& c : cases) {
        TestWorld w({ground_package()}, {}, {{"mg_name", "singlenode"}});
        Server& s = w.server();
        for (auto& [y, name] : c.column) {
            s.load_area({0, y, 0}, {0, y, 0});
            ASSERT_TRUE(s.set_node({0, y, 0}, Node(name))) << c.what;
        }
        w.run("join alice");
        EXPECT_EQ(pos_of(w, "alice"), (Vec3{0, c.y, 0})) << c.what;
    }
}

}  // namespace
