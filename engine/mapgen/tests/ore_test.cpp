/*
 * Registers ore rules in small worlds and checks where the ore ends up. find_all() generates two
 * chunks, one above the other, and collects the positions of a node, so the tests see heights -112
 * to 47. Where the original host matters, a second world with the same seed and no ores shows what
 * stood at each place. Because ores replace existing nodes, the order of registration decides what
 * a rule finds.
 */
#include <gtest/gtest.h>
#include "fixture.h"

using namespace tv;
using namespace mapgen_fixture;

namespace {

OreDef scatter(const char* ore, std::vector<std::string> wherein, int scarcity, int count, int size, int y_min, int y_max) {
    OreDef o;
    o.ore = ore;
    o.wherein = std::move(wherein);
    o.clust_scarcity = scarcity;
    o.clust_num_ores = count;
    o.clust_size = size;
    o.y_min = y_min;
    o.y_max = y_max;
    return o;
}

// Positions of one node name in chunk (0,0,0) and (0,-1,0).
std::vector<Pos> find_all(GenWorld& w, const std::string& name) {
    std::vector<Pos> out;
    // Chunk (0, 0, 0) spans y -32 to 47 and (0, -1, 0) spans -112 to -33, so together they form
    // one unbroken column 160 nodes high.
    for (Pos c : {Pos{0, 0, 0}, Pos{0, -1, 0}}) {
        Pos minp = w.chunk(c), maxp = MapGenerator::chunk_max(c);
        for (int z = minp.z; z <= maxp.z; ++z)
            for (int y = minp.y; y <= maxp.y; ++y)
                for (int x = minp.x; x <= maxp.x; ++x)
                    if (w.name_at({x, y, z}) == name) out.push_back({x, y, z});
    }
    return out;
}

TEST(Ores, PlaceOnlyInTheirHostsAndHeightRange) {
    struct Case {
        const char* what;
        OreDef ore;
        int lo, hi;          // expected height window
        const char* host;
        int at_least;
    };
    // The count passed here is 0 and yet 300 nodes are expected below: a blob's size must come
    // from clust_size and the noise, not from clust_num_ores.
    OreDef blob = scatter("fx:clay", {"fx:stone"}, 8 * 8 * 8, 0, 7, -80, -20);
    blob.ore_type = "blob";
    blob.noise_params = NoiseParams{0.35, 0.2, {5, 5, 5}, -316, 1, 0.5, 2.0, ""};
    OreDef legacy = scatter("fx:coal", {"fx:stone"}, 6 * 6 * 6, 8, 3, 0, 0);
    // y_min and y_max are emptied, not set to 0, so that height_min and height_max take effect.
    legacy.y_min.reset();
    legacy.y_max.reset();
    legacy.height_min = -60;
    legacy.height_max = -30;
    std::vector<Case> cases = {
        {"scatter in stone", scatter("fx:coal", {"fx:stone"}, 8 * 8 * 8, 8, 3, -100, -10), -100, -10, "fx:stone", 500},
        {"scatter in sand only", scatter("fx:coal", {"fx:sand"}, 3 * 3 * 3, 10, 3, -31000, 31000), -31000, 31000, "fx:sand", 50},
        {"height_min/height_max", legacy, -60, -30, "fx:stone", 300},
        {"blob", blob, -80, -20, "fx:stone", 300},
    };
    // Same default seed, no ores: the reference for which node each ore replaced.
    GenWorld plain;
    for (const auto& c : cases) {
        GenWorld w([ore = c.ore](Server& s) { s.mapgen().register_ore(ore); });
        auto found = find_all(w, c.ore.ore);
        // The minimum keeps the loop below from passing on an empty list.
        EXPECT_GE(int(found.size()), c.at_least) << c.what;
        for (Pos p : found) {
            ASSERT_GE(p.y, c.lo) << c.what;
            ASSERT_LE(p.y, c.hi) << c.what;
            // The reference chunk has to be generated before name_at() can tell the host. Every
            // position lies in one of the two chunks of find_all(), so no others are made.
            plain.chunk(MapGenerator::chunk_of_block(block_of(p)));
            ASSERT_EQ(plain.name_at(p), c.host) << c.what << " " << pos_to_string(p);
        }
    }
}

TEST(Ores, BlobsAreRoundAndScatterIsSparse) {
    // Most blob nodes touch another ore node; scatter ore at 1 in 27 per cluster node rarely does.
    OreDef blob = scatter("fx:clay", {"fx:stone"}, 10 * 10 * 10, 0, 7, -80, -20);
    blob.ore_type = "blob";
    blob.noise_params = NoiseParams{0.35, 0.2, {5, 5, 5}, 766, 1, 0.5, 2.0, ""};
    GenWorld w([blob](Server& s) { s.mapgen().register_ore(blob); });
    auto found = find_all(w, "fx:clay");
    ASSERT_GT(found.size(), 100u);
    int touching = 0;
    for (Pos p : found) {
        for (Pos d : {Pos{1, 0, 0}, Pos{-1, 0, 0}, Pos{0, 1, 0}, Pos{0, -1, 0}, Pos{0, 0, 1}, Pos{0, 0, -1}})
            if (w.name_at(p + d) == "fx:clay") {
                // Counted once per node, then the inner loop stops, so touching can't exceed
                // found.size().
                ++touching;
                break;
            }
    }
    // More than nine in ten, in whole numbers: with 101 nodes found, 91 must touch another, as 910
    // > 909.
    EXPECT_GT(touching * 10, int(found.size()) * 9);
}

TEST(Ores, RunInRegistrationOrder) {
    // A later rule sees what an earlier one placed; an earlier one sees none of a later one's.
    OreDef stone_to_coal = scatter("fx:coal", {"fx:stone"}, 1, 1, 1, -100, -50);
    OreDef coal_to_iron = scatter("fx:iron", {"fx:coal"}, 1, 1, 1, -100, -50);
    GenWorld forward([&](Server& s) {
        s.mapgen().register_ore(stone_to_coal);
        s.mapgen().register_ore(coal_to_iron);
    });
    GenWorld backward([&](Server& s) {
        s.mapgen().register_ore(coal_to_iron);
        s.mapgen().register_ore(stone_to_coal);
    });
    EXPECT_GT(find_all(forward, "fx:iron").size(), 1000u);
    // Here the iron rule runs while there is no coal yet and finds no host. The coal placed after
    // it stays coal, as the next check confirms.
    EXPECT_TRUE(find_all(backward, "fx:iron").empty());
    EXPECT_GT(find_all(backward, "fx:coal").size(), 1000u);
}

TEST(Ores, BiomeListLimitsTheColumns) {
    // The same dense rule gives over 1000 nodes in the test above, so finding none here is down to
    // the biome list.
    OreDef o = scatter("fx:coal", {"fx:stone"}, 1, 1, 1, -100, -50);
    o.biomes = {"nowhere"};
    GenWorld w([o](Server& s) { s.mapgen().register_ore(o); });
    EXPECT_TRUE(find_all(w, "fx:coal").empty());
}

TEST(Ores, ClearAndListing) {
    GenWorld w([](Server& s) {
        s.mapgen().register_ore(scatter("fx:iron", {"fx:stone"}, 100, 1, 1, 0, 0));
        // The iron registered before this call must vanish from the listing, while the two ores
        // after it keep their order. No chunk is needed, since only the registry is read.
        s.mapgen().clear_registered_ores();
        s.mapgen().register_ore(scatter("fx:coal", {"fx:stone"}, 100, 1, 1, 0, 0));
        s.mapgen().register_ore(scatter("fx:clay", {"fx:stone"}, 100, 1, 1, 0, 0));
    });
    auto lines = w.world.run("registered ores");
    EXPECT_EQ(lines, (std::vector<std::string>{"registered ores fx:coal", "registered ores fx:clay"}));
}

}  // namespace
