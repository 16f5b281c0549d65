/*
 * Runs the generator's console commands in a fresh world and compares the printed lines word for
 * word. The emerge tests also read the map's block count, since a chunk is generated whole: 5 x 5
 * x 5 = 125 blocks even when fewer were asked for. The last test reaches generation another way,
 * through a joining player, then restarts the world and looks for the chunk's blocks in storage.
 */
#include <gtest/gtest.h>
#include "fixture.h"

using namespace tv;
using namespace mapgen_fixture;

namespace {

// Nodes 0 to 20 on x and z lie in blocks 0 and 1, and y stays in block 0, so the box has 2 x 1 x 2
// = 4 blocks. Node 47 is the last of chunk 0 and 48 the first of chunk 1, so the second command
// adds one more chunk.
TEST(MapgenConsole, EmergeGeneratesTheArea) {
    GenWorld w;
    auto out = w.world.run("emerge 0 0 0 20 5 20");
    EXPECT_EQ(out, std::vector<std::string>{"emerged 4 of 4 blocks"});
    EXPECT_EQ(w.server().map().block_count(), 125u);  // their chunk, whole
    out = w.world.run("emerge 47 0 0 48 0 0");           // across a chunk border
    EXPECT_EQ(out, std::vector<std::string>{"emerged 2 of 2 blocks"});
    EXPECT_EQ(w.server().map().block_count(), 250u);
}

TEST(MapgenConsole, ALongEmergeSaysHowFarItGot) {
    GenWorld w;
    // With no pause between progress lines each chunk but the last reports.
    auto out = w.world.run("setting emerge_progress_interval 0\nemerge 0 0 0 200 0 0");
    // Node 200 is in block 12, so there are 13 blocks, and they fall in chunks 0 to 2.
    EXPECT_EQ(out, (std::vector<std::string>{"emerging 1 of 3 chunks", "emerging 2 of 3 chunks", "emerged 13 of 13 blocks"}));
    // By default a short one says only what it loaded.
    out = w.world.run("setting emerge_progress_interval 1\nemerge 0 100 0 1 100 1");
    EXPECT_EQ(out, std::vector<std::string>{"emerged 1 of 1 blocks"});
}

TEST(MapgenConsole, EmergeRefusesBadLines) {
    GenWorld w;
    struct Case { const char* line; const char* error; };
    // Nodes -30000 to 30000 are blocks -1875 to 1875 and so chunks -375 to 375, which makes 751.
    // The clamped box counts 776 x 776 x 1.
    std::vector<Case> cases = {
        {"emerge 0 0 0", "error: usage: emerge X1 Y1 Z1 X2 Y2 Z2"},
        {"emerge 0 0 0 1 1 x", "error: bad number 'x'"},
        {"emerge -30000 0 0 30000 0 0", "error: the area touches 751 chunks; at most 64 at once"},
        {"emerge -2147483648 -2147483648 0 2147483647 2147483647 0",  // clamped to the world's edge
         "error: the area touches 602176 chunks; at most 64 at once"},
    };
    for (const auto& c : cases) EXPECT_EQ(w.world.run(c.line), std::vector<std::string>{c.error}) << c.line;
    // The size has to be checked before the first chunk is made, or a refused line would leave
    // blocks behind.
    EXPECT_EQ(w.server().map().block_count(), 0u);
}

TEST(MapgenConsole, RegisteredListsBiomesDecorationsAndOres) {
    GenWorld w([](Server& s) {
        BiomeDef b;
        b.name = "meadow";
        s.mapgen().register_biome(b);
        b.name = "lake";
        s.mapgen().register_biome(b);
        DecoDef d;
        d.decoration = {"fx:flower"};
        s.mapgen().register_decoration(d);
        // The node list still holds fx:flower here, so the listing shows that a given name wins
        // over the node's name.
        d.name = "reeds";
        s.mapgen().register_decoration(d);
        OreDef o;
        o.ore = "fx:coal";
        s.mapgen().register_ore(o);
    });
    auto out = w.world.run("registered biomes\nregistered decorations\nregistered ores");
    EXPECT_EQ(out, (std::vector<std::string>{"registered biomes meadow", "registered biomes lake",
                                             "registered decorations fx:flower", "registered decorations reeds",
                                             "registered ores fx:coal"}));
}

}  // namespace

namespace {

TEST(MapgenConsole, AJoinedPlayersSurroundingsAreGeneratedAndSaved) {
    GenWorld w;
    w.world.run("join sam");
    Server& s = w.server();
    Player* p = s.get_player("sam");
    ASSERT_NE(p, nullptr);
    Pos at = round_to_node(p->pos());
    Pos chunk = MapGenerator::chunk_of_block(block_of(at));
    EXPECT_GE(s.map().block_count(), 125u);
    ASSERT_TRUE(s.is_loaded(at));
    w.world.run("leave sam");
    ASSERT_TRUE(w.world.restart());
    Server& again = w.world.server();
    // Nobody has joined since the restart, so the map is empty and the blocks counted below are
    // read from storage.
    EXPECT_EQ(again.map().block_count(), 0u);
    // Every block of the player's chunk is in the world's storage now.
    Pos first = {chunk.x * CHUNK_BLOCKS - 2, chunk.y * CHUNK_BLOCKS - 2, chunk.z * CHUNK_BLOCKS - 2};
    int stored = 0;
    for (int z = 0; z < CHUNK_BLOCKS; ++z)
        for (int y = 0; y < CHUNK_BLOCKS; ++y)
            for (int x = 0; x < CHUNK_BLOCKS; ++x) stored += storage_load_block(again, first + Pos{x, y, z}) != nullptr;
    EXPECT_EQ(stored, 125);
}

}  // namespace
