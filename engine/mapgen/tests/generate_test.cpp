/*
 * Checks the chunk layout, the terrain of the named generators, and how generation meets the map.
 * Most tests build a GenWorld, call chunk() to generate an area and then read it through
 * name_at(), census() or chunk_hash(). A test that reads nodes has to call chunk() or load_block()
 * first. Several tests also demand a count above zero, because their loops would pass unnoticed
 * over an area without water, caves or lava.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include "fixture.h"

using namespace tv;
using namespace mapgen_fixture;

namespace {

TEST(ChunkLayout, BlocksMapToChunksFromMinus32) {
    struct Case { int block; int chunk; };
    // A chunk is floor((block + 2) / 5), rounded down and not towards zero: block -3 gives
    // floor(-1 / 5) = -1, block 7 gives 9 / 5 = 1 and block 8 gives 2.
    std::vector<Case> cases = {{-2, 0}, {0, 0}, {2, 0}, {3, 1}, {7, 1}, {8, 2}, {-3, -1}, {-7, -1}, {-8, -2}};
    for (const auto& c : cases)
        EXPECT_EQ(MapGenerator::chunk_of_block({c.block, c.block, c.block}),
                  (Pos{c.chunk, c.chunk, c.chunk})) << c.block;
    EXPECT_EQ(MapGenerator::chunk_min({0, 0, 0}), (Pos{-32, -32, -32}));
    EXPECT_EQ(MapGenerator::chunk_max({0, 0, 0}), (Pos{47, 47, 47}));
    // The lowest node is chunk * 80 - 32: 80 - 32 = 48, -80 - 32 = -112 and 160 - 32 = 128.
    EXPECT_EQ(MapGenerator::chunk_min({1, -1, 2}), (Pos{48, -112, 128}));
    // Every node of a chunk's range belongs to that chunk.
    for (int b : {-8, -3, -2, 2, 3, 7})
        for (int n : {0, 15}) {
            Pos c = MapGenerator::chunk_of_block({b, 0, 0});
            // The first and last node of blocks on both sides of a border. Block 2 ends at 47,
            // still in chunk 0, and block 3 starts at 48, in chunk 1.
            int x = b * 16 + n;
            EXPECT_GE(x, MapGenerator::chunk_min(c).x);
            EXPECT_LE(x, MapGenerator::chunk_max(c).x);
        }
}

TEST(Generate, GeneratesTheWholeChunkOnce) {
    GenWorld w;
    Server& s = w.server();
    ASSERT_TRUE(s.load_block({100, 5, 100}));
    // Node 100 is in block 6 and so in chunk 1, while y = 5 is in chunk 0. The lowest block of
    // chunk (1, 0, 1) is (3, -2, 3).
    Pos c = MapGenerator::chunk_of_block(block_of({100, 5, 100}));
    Pos minp = MapGenerator::chunk_min(c);
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                MapBlock* b = s.map().get_block(block_of(minp) + Pos{x, y, z});
                ASSERT_NE(b, nullptr);
                EXPECT_TRUE(b->dirty);  // new blocks are saved
            }
    EXPECT_EQ(s.map().block_count(), 125u);
    // A player's change survives: the chunk is not generated again.
    ASSERT_TRUE(s.set_node({100, 5, 100}, Node("fx:marker")));
    // generate_block() takes a block position where load_block() takes a node. Node 60 is in block
    // 3, another block of the same chunk, so the call reports success but must leave the marker in
    // place.
    EXPECT_TRUE(s.mapgen().generate_block(s, block_of({60, 5, 60})));
    EXPECT_EQ(s.get_node({100, 5, 100}).name, "fx:marker");
}

TEST(Generate, SameSeedSameChunkOtherSeedOtherChunk) {
    for (const char* mg : {"v7", "v5", "v6"}) {
        std::vector<uint64_t> hashes;
        // The seed 7 comes twice and 8 once, so hashes[0] and hashes[1] must agree and hashes[2]
        // must differ.
        for (const char* seed : {"7", "7", "8"}) {
            GenWorld w({}, seed, mg);
            w.chunk({0, 0, 0});
            w.chunk({1, -1, 0});
            // Multiplication binds tighter than ^, so only the second hash is tripled. Without
            // that factor two chunks with equal hashes would cancel to 0 for every seed.
            hashes.push_back(chunk_hash(w.server(), {0, 0, 0}) ^ chunk_hash(w.server(), {1, -1, 0}) * 3);
        }
        EXPECT_EQ(hashes[0], hashes[1]) << mg;
        EXPECT_NE(hashes[0], hashes[2]) << mg;
    }
}

// The hash runs over node names and param2 in z, y, x order. Renaming a fixture node that occurs
// in one of these chunks, or changing that order, alters the values even when the terrain is the
// same.
TEST(Generate, GoldenChunks) {
    // A change to generation changes these on purpose; update them deliberately.
    struct Case { const char* mg; Pos chunk; uint64_t hash; };
    std::vector<Case> cases = {
        {"v7", {0, 0, 0}, 15792507841913464579ull},
        {"v7", {-1, -1, 2}, 17558732078389622163ull},
        {"v5", {0, 0, 0}, 9257342915385294465ull},
        {"v6", {0, 0, 0}, 12928478898134378006ull},
    };
    for (const auto& c : cases) {
        GenWorld w({}, "1234", c.mg);
        w.chunk(c.chunk);
        EXPECT_EQ(chunk_hash(w.server(), c.chunk), c.hash) << c.mg << " " << pos_to_string(c.chunk);
    }
}

TEST(Generate, GeneratorNames) {
    {
        GenWorld w({}, "7", "flat");
        w.chunk({0, 0, 0});
        EXPECT_EQ(w.name_at({5, 8, 5}), "fx:grass");
        EXPECT_EQ(w.name_at({5, 7, 5}), "fx:dirt");
        EXPECT_EQ(w.name_at({5, 9, 5}), "air");
        EXPECT_EQ(w.name_at({5, 0, 5}), "fx:stone");
    }
    {
        GenWorld w({}, "7", "singlenode");
        Pos minp = w.chunk({0, 0, 0});
        auto c = census(w.server(), minp, MapGenerator::chunk_max({0, 0, 0}));
        // The size is checked before c["air"] is read, because operator[] adds a missing key and
        // would change it.
        EXPECT_EQ(c.size(), 1u);
        EXPECT_EQ(c["air"], CHUNK_SIZE * CHUNK_SIZE * CHUNK_SIZE);
    }
    // An unknown name for a new world is refused, and no world is made.
    tv::testing::TestWorld w({fixture_package({})}, {}, world_settings("7", "v99"));
    EXPECT_FALSE(w.started());
    EXPECT_TRUE(w.has_line("error: unknown map generator 'v99' (v7, v5, v6, flat or singlenode)"));
    // The name has to be checked before the world's files are written, or a refused start would
    // leave a world.mt behind.
    EXPECT_FALSE(std::filesystem::exists(w.dir() + "/world.mt"));
}

TEST(Generate, WaterFillsUpToSeaLevelOnly) {
    GenWorld w({}, "7", "v7");
    Server& s = w.server();
    int water = 0;
    for (Pos c : {Pos{0, 0, 0}, Pos{1, 0, 0}, Pos{0, 0, 1}, Pos{-1, 0, -1}}) {
        Pos minp = w.chunk(c), maxp = MapGenerator::chunk_max(c);
        for (int z = minp.z; z <= maxp.z; ++z)
            for (int x = minp.x; x <= maxp.x; ++x)
                for (int y = minp.y; y <= maxp.y; ++y) {
                    std::string n = s.get_node({x, y, z}).name;
                    if (n != "fx:water") continue;
                    ++water;
                    // Each water node is checked upward as well: one at SEA_LEVEL - 3 needs water
                    // in all three nodes above it. This catches air pockets and loose water under
                    // the surface.
                    ASSERT_LE(y, SEA_LEVEL) << x << "," << y << "," << z;
                    // Water stands on the ground or on water, and reaches up to sea level.
                    for (int up = y + 1; up <= SEA_LEVEL; ++up) ASSERT_EQ(s.get_node({x, up, z}).name, "fx:water");
                }
    }
    EXPECT_GT(water, 0) << "pick chunks with a sea";
}

TEST(Generate, CavesCarveOnlyGroundContent) {
    // Deep chunks are all ground but for caves (and lava on cave floors far down).
    auto hollow_count = [](GenWorld& w, Pos c) {
        // Chunks at y = -2 span -192 to -113, below the surface. Lava counts as hollow because it
        // replaces the air on a cave's floor.
        Pos minp = w.chunk(c);
        auto n = census(w.server(), minp, MapGenerator::chunk_max(c));
        return n["air"] + n["fx:lava"];
    };
    GenWorld ground;
    // Two chunks are added together, so one of them may have no cave.
    EXPECT_GT(hollow_count(ground, {0, -2, 0}) + hollow_count(ground, {1, -2, 0}), 0);
    // fx:hardrock is registered with is_ground_content false. The rules run after the fixture's
    // aliases, so the alias has to be forced over the existing one; the stone is then hardrock and
    // caves may not carve it.
    GenWorld hard([](Server& s) { s.registry().register_alias_force("mapgen_stone", "fx:hardrock"); });
    EXPECT_EQ(hollow_count(hard, {0, -2, 0}) + hollow_count(hard, {1, -2, 0}), 0);
}

TEST(Generate, LavaOnlyOnDeepCaveFloors) {
    GenWorld w;
    int lava = 0;
    // The chunks at y = -7 span -592 to -513 and are where lava is expected. The one at y = -2
    // ends at -113, so any lava there would break the height limit.
    for (Pos c : {Pos{0, -7, 0}, Pos{1, -7, 0}, Pos{0, -2, 0}}) {
        Pos minp = w.chunk(c), maxp = MapGenerator::chunk_max(c);
        // y starts one above the chunk's floor, so the node under the lava is always in the
        // generated chunk.
        for (int z = minp.z; z <= maxp.z; ++z)
            for (int y = minp.y + 1; y <= maxp.y; ++y)
                for (int x = minp.x; x <= maxp.x; ++x)
                    if (w.name_at({x, y, z}) == "fx:lava") {
                        ++lava;
                        ASSERT_LE(y, -512);
                        ASSERT_NE(w.name_at({x, y - 1, z}), "air");
                    }
    }
    EXPECT_GT(lava, 0);
}

TEST(Generate, UnknownBaseNodesAreLoggedOnceAndSkipped) {
    GenWorld w([](Server& s) { s.registry().register_alias_force("mapgen_water_source", "fx:nothing"); });
    // Two chunks are generated so that a warning given per chunk would show up as two lines.
    w.chunk({0, 0, 0});
    w.chunk({1, 0, 0});
    auto lines = w.world.lines_with("log: warning: mapgen: unknown node mapgen_water_source");
    EXPECT_EQ(lines.size(), 1u);
    auto c = census(w.server(), MapGenerator::chunk_min({0, 0, 0}), MapGenerator::chunk_max({0, 0, 0}));
    // count() is used since c["fx:water"] would insert the key it looks for.
    EXPECT_EQ(c.count("fx:water"), 0u);
    EXPECT_GT(c["fx:stone"], 0);
}

}  // namespace

namespace {

TEST(Generate, NodesOnlyMatchTheMapForAChunkGeneratedFirst) {
    // The plain form (straight into the map) and the detached one agree node for node.
    auto rules = [](Server& s) {
        // An ore and a decoration are registered so that those passes are compared too, not just
        // the bare terrain.
        OreDef o;
        o.ore = "fx:coal";
        o.wherein = {"fx:stone"};
        o.clust_scarcity = 300;
        o.clust_num_ores = 5;
        o.clust_size = 3;
        s.mapgen().register_ore(o);
        DecoDef d;
        d.decoration = {"fx:flower"};
        d.place_on = {"fx:grass"};
        d.fill_ratio = 0.1;
        s.mapgen().register_decoration(d);
    };
    GenWorld w(rules);
    Server& s = w.server();
    // Has to run before chunk(): the map must still be empty afterwards, which shows that the
    // detached form writes nothing into it. No neighbour has been generated either, so none can
    // have reached over the border.
    std::vector<MapNode> nodes = s.mapgen().generate_nodes_only(s, {0, 0, 0});
    EXPECT_EQ(s.map().block_count(), 0u);
    Pos minp = w.chunk({0, 0, 0});
    // i follows the loops with x fastest, so node (x, y, z) is nodes[z * 6400 + y * 80 + x].
    // Differences are counted and reported once, not in up to 512000 messages.
    size_t i = 0, differ = 0;
    for (int z = 0; z < CHUNK_SIZE; ++z)
        for (int y = 0; y < CHUNK_SIZE; ++y)
            for (int x = 0; x < CHUNK_SIZE; ++x, ++i) {
                MapNode m = s.map().get(minp + Pos{x, y, z});
                differ += m.content != nodes[i].content || m.param2 != nodes[i].param2;
            }
    EXPECT_EQ(differ, 0u);
}

}  // namespace
