#include <gtest/gtest.h>
#include <sqlite3.h>
#include <filesystem>
#include "engine/server/internals.h"
#include "engine/core/files.h"
#include "fixture.h"

using namespace tv;
using namespace mapgen_fixture;

namespace {

// A tree with a wide crown: trunk of 3, a 15x15 crown on top. Crowns near a chunk border
// reach far into the neighbour.
Schematic wide_tree() {
    Schematic s;
    s.size = {15, 4, 15};
    s.names = {"air", "fx:tree", "fx:leaves"};
    s.cells.assign(size_t(15 * 4 * 15), Schematic::Cell{0, 0, 0});
    for (int y = 0; y < 3; ++y) s.cells[s.index(7, y, 7)] = {1, 255, 0};
    for (int z = 0; z < 15; ++z)
        for (int x = 0; x < 15; ++x) s.cells[s.index(x, 3, z)] = {2, 255, 0};
    return s;
}

std::function<void(Server&)> forest() {
    return [](Server& s) {
        DecoDef d;
        d.deco_type = "schematic";
        d.place_on = {"fx:grass"};
        d.sidelen = 16;
        d.fill_ratio = 0.004;
        d.schematic_data = std::make_shared<const Schematic>(wide_tree());
        d.flags = "place_center_x, place_center_z";
        s.mapgen().register_decoration(d);
    };
}

const std::vector<Pos> kRow = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};

TEST(ChunkBorders, TreesAreWholeWhicheverChunkComesFirst) {
    std::vector<std::vector<uint64_t>> results;
    for (const std::vector<int>& order : std::vector<std::vector<int>>{{0, 1, 2}, {2, 1, 0}, {1, 0, 2}}) {
        GenWorld w(forest());
        for (int i : order) w.chunk(kRow[size_t(i)]);
        std::vector<uint64_t> hashes;
        for (Pos c : kRow) hashes.push_back(chunk_hash(w.server(), c));
        results.push_back(hashes);
        // Every crown whose trunk stands in the middle chunk is whole.
        Pos minp = MapGenerator::chunk_min(kRow[1]), maxp = MapGenerator::chunk_max(kRow[1]);
        int crowns_over_border = 0;
        for (Pos top : w.server().find_nodes_in_area(minp, maxp, {"fx:tree"})) {
            if (w.name_at(top + Pos{0, 1, 0}) != "fx:leaves") continue;  // not a trunk's top
            crowns_over_border += top.x - 7 < minp.x || top.x + 7 > maxp.x;
            for (int dz = -7; dz <= 7; ++dz)
                for (int dx = -7; dx <= 7; ++dx) {
                    Pos p = top + Pos{dx, 1, dz};
                    if (p.z < minp.z || p.z > maxp.z) continue;  // chunks only along x here
                    EXPECT_NE(w.name_at(p), "air") << pos_to_string(p);
                }
        }
        EXPECT_GT(crowns_over_border, 0) << "the forest must reach over the borders to test them";
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

// Rows of the map database's pending writes (the server must be stopped or between saves).
int pending_rows(const std::string& dir) {
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2((dir + "/map.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM pending", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

TEST(ChunkBorders, PendingWritesSurviveARestart) {
    uint64_t straight;
    {
        GenWorld w(forest());
        w.chunk(kRow[0]);
        w.chunk(kRow[1]);
        straight = chunk_hash(w.server(), kRow[1]);
    }
    GenWorld w(forest());
    w.chunk(kRow[0]);
    ASSERT_TRUE(w.world.restart());  // the save point stores the waiting writes with the blocks
    int before = pending_rows(w.world.dir());
    EXPECT_GT(before, 0);
    EXPECT_FALSE(std::filesystem::exists(w.world.dir() + "/mapgen_pending.txt"));
    EXPECT_EQ(w.server().map().block_count(), 0u);
    w.chunk(kRow[1]);
    EXPECT_EQ(chunk_hash(w.server(), kRow[1]), straight);
    // Once the waiting blocks are saved, their writes are gone from the database.
    ASSERT_TRUE(w.world.restart());
    EXPECT_LT(pending_rows(w.world.dir()), before);
}

TEST(ChunkBorders, AnOlderWorldsPendingFileIsTakenInOnce) {
    uint64_t straight;
    std::string lines;
    {
        GenWorld w(forest());
        w.chunk(kRow[0]);
        w.chunk(kRow[1]);
        straight = chunk_hash(w.server(), kRow[1]);
    }
    {
        // The lines an older world kept in its file: those of the row's first chunk.
        GenWorld w(forest());
        w.chunk(kRow[0]);
        for (const auto& [bp, text] : storage_all_pending(w.server())) lines += text;
        ASSERT_TRUE(w.world.restart());
        for (const auto& [bp, text] : storage_all_pending(w.server())) lines += text;
    }
    ASSERT_FALSE(lines.empty());
    GenWorld w(forest());
    w.chunk(kRow[0]);
    ASSERT_TRUE(w.world.restart());
    // Replace what the database holds by the file, as an older world would have it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((w.world.dir() + "/map.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM pending", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(write_file_atomic(w.world.dir() + "/mapgen_pending.txt", lines));
    ASSERT_TRUE(w.world.restart());
    w.chunk(kRow[1]);
    EXPECT_EQ(chunk_hash(w.server(), kRow[1]), straight);
    ASSERT_TRUE(w.world.restart());
    EXPECT_FALSE(std::filesystem::exists(w.world.dir() + "/mapgen_pending.txt"));
}

}  // namespace
