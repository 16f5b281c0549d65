/*
 * Checks biome selection at two levels. The first tests register biomes on a bare MapGenerator and
 * ask it directly for given climates and heights, with no world involved. The others register
 * inside the function handed to GenWorld, before any chunk is requested, then generate chunks and
 * read the nodes or log lines back.
 */
#include <gtest/gtest.h>
#include <set>
#include "fixture.h"

using namespace tv;
using namespace mapgen_fixture;

namespace {

// All biomes made here share the same layers, so only the climate point and height range can
// affect which one is chosen. The default range takes in every height these tests use.
BiomeDef biome(const char* name, double heat, double humidity, int y_min = -31000, int y_max = 31000) {
    BiomeDef b;
    b.name = name;
    b.node_top = "fx:grass";
    b.depth_top = 1;
    b.node_filler = "fx:dirt";
    b.depth_filler = 2;
    b.heat_point = heat;
    b.humidity_point = humidity;
    b.y_min = y_min;
    b.y_max = y_max;
    return b;
}

std::string chosen(MapGenerator& g, int x, int z, int y, double heat, double humidity) {
    // The world seed is fixed at 7, so tie breaks depend on the column alone. A negative index
    // means that no biome covers the height.
    int i = g.choose_biome(x, z, y, heat, humidity, 7);
    return i < 0 ? "none" : g.biomes()[size_t(i)].name;
}

TEST(Biomes, NearestClimatePointWithinHeightRange) {
    MapGenerator g;
    g.register_biome(biome("cold", 10, 40));
    g.register_biome(biome("hot", 80, 10));
    g.register_biome(biome("wet", 50, 90));
    g.register_biome(biome("peak", 50, 50, 60, 200));
    struct Case { int y; double heat, humidity; const char* want; };
    // At y 10 and climate (50, 50), peak would match exactly but starts at y 60, so wet wins at
    // distance 40, just ahead of cold at about 41. The cases at 59, 60 and 201 show that the range
    // includes its lower end and stops above 200.
    std::vector<Case> cases = {
        {10, 0, 40, "cold"}, {10, 90, 0, "hot"}, {10, 50, 100, "wet"}, {10, 50, 50, "wet"},
        {100, 50, 50, "peak"}, {100, 12, 40, "cold"}, {60, 55, 55, "peak"}, {59, 55, 55, "wet"},
        {201, 50, 50, "wet"},
    };
    for (const auto& c : cases) EXPECT_EQ(chosen(g, 3, 4, c.y, c.heat, c.humidity), c.want) << c.y << " " << c.heat;

    MapGenerator high;
    high.register_biome(biome("sky", 50, 50, 100, 200));
    EXPECT_EQ(chosen(high, 0, 0, 10, 50, 50), "none");
    EXPECT_EQ(chosen(high, 0, 0, 150, 50, 50), "sky");
}

TEST(Biomes, TiesAreBrokenPerColumnAndEveryTiedBiomeAppears) {
    MapGenerator g;
    // Four biomes on one climate point are equally far from any query, here (12, 41), so only the
    // tie break separates them.
    for (const char* n : {"alpine", "healing", "snowy", "frost"}) g.register_biome(biome(n, 10, 40));
    g.register_biome(biome("far", 90, 90));
    std::map<std::string, int> seen;
    for (int x = 0; x < 40; ++x)
        for (int z = 0; z < 40; ++z) {
            std::string b = chosen(g, x, z, 10, 12, 41);
            ++seen[b];
            EXPECT_EQ(b, chosen(g, x, z, 10, 12, 41));  // the same column always gets the same one
        }
    EXPECT_EQ(seen.count("far"), 0u);
    // An even split of the 1600 columns would give each biome 400; half of that is required, which
    // leaves room for chance.
    for (const char* n : {"alpine", "healing", "snowy", "frost"}) EXPECT_GT(seen[n], 200) << n;
    // A height range removes a tied biome from the draw.
    MapGenerator ranged;
    // The ranges meet at 20 and 21 without overlapping, so exactly one biome is eligible at either
    // tested height.
    ranged.register_biome(biome("low", 10, 40, -31000, 20));
    ranged.register_biome(biome("high", 10, 40, 21, 31000));
    for (int x = 0; x < 50; ++x) {
        EXPECT_EQ(chosen(ranged, x, 0, 5, 10, 40), "low");
        EXPECT_EQ(chosen(ranged, x, 0, 30, 10, 40), "high");
    }
}

TEST(Biomes, ClearRemovesEveryBiome) {
    GenWorld w([](Server& s) {
        s.mapgen().register_biome(biome("a", 1, 1));
        s.mapgen().register_biome(biome("b", 2, 2));
        // Clearing also has to leave the registry usable, which the registration after it shows.
        s.mapgen().clear_registered_biomes();
        s.mapgen().register_biome(biome("c", 3, 3));
    });
    auto lines = w.world.run("registered biomes");
    EXPECT_EQ(lines, std::vector<std::string>{"registered biomes c"});
}

TEST(Biomes, ColumnsTakeTheBiomeLayers) {
    GenWorld w([](Server& s) {
        // Each layer uses a different node, so a node's name tells which layer it came from. The
        // climate point is left unset because no other biome competes.
        BiomeDef b;
        b.name = "tundra";
        b.node_top = "fx:snowdirt";
        b.depth_top = 2;
        b.node_filler = "fx:gravel";
        b.depth_filler = 3;
        b.node_water = "fx:ice";
        b.node_dust = "fx:marker";
        b.node_dust_water = "fx:snowblock";
        s.mapgen().register_biome(b);
    });
    Server& s = w.server();
    Pos minp = w.chunk({0, 0, 0}), maxp = MapGenerator::chunk_max({0, 0, 0});
    int land = 0, sea = 0;
    for (int z = minp.z; z <= maxp.z; z += 3)
        for (int x = minp.x; x <= maxp.x; x += 3) {
            // Walks down from the chunk's top to the first node that is not air: dust on land, or
            // the frozen surface at sea.
            int y = maxp.y;
            while (y > minp.y && s.get_node({x, y, z}).name == "air") --y;
            // Skips columns whose surface lies outside the chunk or too near its bottom for the
            // reads below.
            if (y - 4 < minp.y || y == maxp.y) continue;
            std::string top = s.get_node({x, y, z}).name;
            if (top == "fx:marker") {
                ++land;
                // Dust sits one above the surface, so y - 1 and y - 2 are the two top nodes and y
                // - 3 is the first filler. All three lie within the kCaveRoof nodes that caves
                // leave alone.
                EXPECT_EQ(s.get_node({x, y - 1, z}).name, "fx:snowdirt");
                EXPECT_EQ(s.get_node({x, y - 2, z}).name, "fx:snowdirt");
                EXPECT_EQ(s.get_node({x, y - 3, z}).name, "fx:gravel");
            } else {
                ++sea;
                ASSERT_EQ(top, "fx:snowblock") << x << "," << y << "," << z;
                EXPECT_EQ(y, SEA_LEVEL);
                // Layers are counted from the ground and not from the water surface, so the first
                // node under the water must be the biome's top node.
                int floor = y - 1;
                while (s.get_node({x, floor, z}).name == "fx:ice") --floor;
                EXPECT_EQ(s.get_node({x, floor, z}).name, "fx:snowdirt");
            }
        }
    EXPECT_GT(land, 0);
    EXPECT_GT(sea, 0);
    EXPECT_TRUE(w.world.lines_with("log: warning").empty());
}

TEST(Biomes, UnknownNodesAreLoggedOnceAndLeaveGround) {
    GenWorld w([](Server& s) {
        BiomeDef b = biome("odd", 50, 50);
        b.node_top = "fx:nothing";
        s.mapgen().register_biome(b);
    });
    // Two chunks use the same biome, so a warning given per chunk would be counted twice.
    w.chunk({0, 0, 0});
    w.chunk({1, 0, 0});
    EXPECT_EQ(w.world.lines_with("log: warning: mapgen: unknown node fx:nothing in biome odd").size(), 1u);
    auto c = census(w.server(), MapGenerator::chunk_min({0, 0, 0}), MapGenerator::chunk_max({0, 0, 0}));
    // The unknown top falls back to the biome's stone and not to default grass, while the known
    // filler is still placed.
    EXPECT_EQ(c.count("fx:grass"), 0u);
    EXPECT_GT(c["fx:dirt"], 0);
}

}  // namespace
