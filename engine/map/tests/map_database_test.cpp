/*
 * Exercises the SQLite files that hold blocks and players: the packing of positions into keys,
 * saving and reopening, batches that succeed or fail as a whole, recovery after a crash, and
 * refusal of files that are not ours. Tests work in a TempDir and close one database before
 * opening the file again, so what they read comes from disk. Refusal tests take the file's bytes
 * before and after open and require them to be equal. make_sqlite goes round the database classes
 * and builds foreign files with plain SQLite calls.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <map>
#include <set>

#include "engine/map/storage.h"
#include "engine/map/tests/storage_fixture.h"

namespace tv {
namespace {

using storage_test::TempDir;

TEST(BlockKey, RoundTripsAndKeepsPositionsApart) {
    // Each coordinate may run from -1048576 to 1048575, which is 21 bits. Three of them take 63
    // bits, so a key fits in an int64_t without touching the sign. Both ends of the range are
    // among the cases.
    const Pos cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, -1, -1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1},
                         {1937, -1937, 1937}, {(1 << 20) - 1, (1 << 20) - 1, (1 << 20) - 1},
                         {-(1 << 20), -(1 << 20), -(1 << 20)}, {-(1 << 20), (1 << 20) - 1, 0}, {5, -700, 123456}};
    std::set<int64_t> keys;
    for (Pos p : cases) {
        auto k = block_key(p);
        ASSERT_TRUE(k) << pos_to_string(p);
        EXPECT_GE(*k, 0);
        EXPECT_EQ(block_from_key(*k), p);
        keys.insert(*k);
    }
    // The set drops duplicates, so a smaller size would mean that two positions share a key.
    EXPECT_EQ(keys.size(), std::size(cases));
    // The first values outside the range at each end, then the int32 extremes. These must give no
    // key, not wrap round to the key of another block.
    for (Pos p : {Pos{1 << 20, 0, 0}, Pos{0, -(1 << 20) - 1, 0}, Pos{0, 0, INT32_MAX}, Pos{INT32_MIN, 0, 0}})
        EXPECT_FALSE(block_key(p)) << pos_to_string(p);
}

// Puts the position into the data, so a blob stored under the wrong key is noticed, and varies the
// length by 0 to 63 bytes. For (97, -1, 1001) the sum is 1677, and 1677 & 63 = 13, which adds 13
// times 'a'. Where x is 0 the tail is made of NUL bytes, so the length has to be stored, not found
// by a terminator.
std::string blob_for(Pos p) {
    return "block " + pos_to_string(p) + std::string(size_t((p.x * 7 + p.y * 3 + p.z) & 63), char(p.x));
}

TEST(MapDatabase, ManyBlocksSurviveReopen) {
    TempDir dir;
    std::string path = dir.file("map.sqlite");
    std::map<Pos, std::string> stored;
    {
        // This db lives only in the inner scope, so the file is closed before it is opened again
        // below.
        auto db = MapDatabase::open(path);
        ASSERT_TRUE(db) << db.error();
        (*db)->begin();
        // 12 * 8 * 12 = 1152 blocks on both sides of zero, all in one batch. (0, 0, 0) is among
        // them, so the later save there replaces a row and does not add one.
        for (int x = -6; x < 6; ++x)
            for (int y = -4; y < 4; ++y)
                for (int z = -6; z < 6; ++z) {
                    Pos p{x * 97, y, z * 1001};
                    ASSERT_TRUE((*db)->save(p, blob_for(p)));
                    stored[p] = blob_for(p);
                }
        ASSERT_TRUE((*db)->commit());
        // A later save of the same block replaces it, outside a batch too.
        ASSERT_TRUE((*db)->save({0, 0, 0}, "newer"));
        stored[{0, 0, 0}] = "newer";
    }
    auto db = MapDatabase::open(path);
    ASSERT_TRUE(db) << db.error();
    std::vector<Pos> all = (*db)->all_blocks();
    ASSERT_EQ(all.size(), stored.size());
    for (Pos p : all) {
        ASSERT_TRUE(stored.count(p)) << pos_to_string(p);
        // The count check above matters: operator[] on a std::map would otherwise add an empty
        // entry for an unknown position.
        EXPECT_EQ((*db)->load(p), stored[p]);
        EXPECT_TRUE((*db)->exists(p));
    }
    EXPECT_FALSE((*db)->load({1, 1, 1}));
    EXPECT_FALSE((*db)->exists({1, 1, 1}));
    // This position is out of key range, and load answers with no value, as for a block that was
    // never saved.
    EXPECT_FALSE((*db)->load({1 << 21, 0, 0}));
}

TEST(MapDatabase, FailedSaveUndoesTheBatch) {
    TempDir dir;
    auto db = MapDatabase::open(dir.file("map.sqlite"));
    ASSERT_TRUE(db) << db.error();
    // Saved outside a batch, so it is committed by itself and is the state the failed batch must
    // return to.
    ASSERT_TRUE((*db)->save({1, 2, 3}, "before"));
    (*db)->begin();
    EXPECT_TRUE((*db)->save({1, 2, 3}, "after"));
    EXPECT_TRUE((*db)->save({4, 5, 6}, "new"));
    // One refused save spoils the whole batch: commit returns false, and the two saves that had
    // succeeded are undone with it.
    EXPECT_FALSE((*db)->save({1 << 22, 0, 0}, "no key"));
    EXPECT_FALSE((*db)->commit());
    EXPECT_EQ((*db)->load({1, 2, 3}), "before");
    EXPECT_FALSE((*db)->exists({4, 5, 6}));
    // The next batch starts clean.
    (*db)->begin();
    EXPECT_TRUE((*db)->save({4, 5, 6}, "new"));
    EXPECT_TRUE((*db)->commit());
    EXPECT_EQ((*db)->load({4, 5, 6}), "new");
}

// Writes an SQLite file with the given SQL.
void make_sqlite(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

struct ForeignCase {
    const char* what;
    // Must leave a file at path, since the test reads its bytes before trying to open it.
    std::function<void(const std::string& path)> make;
    const char* reason;   // part of the refusal
};

std::vector<ForeignCase> foreign_map_files() {
    // The cases come closer and closer to a real map file: no SQLite at all, SQLite without our
    // id, our id with the wrong version, the right version with the wrong columns, and last a real
    // map that lost its second half.
    return {
        {"a text file", [](const std::string& p) { write_file_atomic(p, "these are my notes\nnot a database\n"); },
         "not an SQLite database"},
        {"a short binary file", [](const std::string& p) { write_file_atomic(p, std::string("SQLite", 6)); },
         "not an SQLite database"},
        {"another program's tables",
         [](const std::string& p) { make_sqlite(p, "CREATE TABLE notes (id INTEGER, body TEXT); INSERT INTO notes VALUES (1, 'keep me');"); },
         "foreign schema"},
        {"a table named blocks without our id",
         [](const std::string& p) { make_sqlite(p, "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB); INSERT INTO blocks VALUES (1, x'00');"); },
         "foreign schema"},
        {"our id with a later schema version",
         [](const std::string& p) {
             // SQLite keeps application_id and user_version in the file header and does not act on
             // them itself. The id matches here, so only the version can be the ground for
             // refusal.
             make_sqlite(p, "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB, extra TEXT); PRAGMA application_id = 1414942032; PRAGMA user_version = 2;");
         },
         "schema version 2"},
        {"our id and version with another layout",
         [](const std::string& p) {
             // Id and version are both right, but the column is key, not pos, so the header alone
             // must not be enough to accept a file.
             make_sqlite(p, "CREATE TABLE blocks (key TEXT, data BLOB); PRAGMA application_id = 1414942032; PRAGMA user_version = 1;");
         },
         "unexpected layout"},
        {"the player database", [](const std::string& p) { ASSERT_TRUE(PlayerDatabase::open(p)); }, "foreign schema"},
        {"a good database cut short",
         [](const std::string& p) {
             {
                 auto db = MapDatabase::open(p);
                 ASSERT_TRUE(db);
                 (*db)->begin();
                 // 400 blobs of 3000 bytes make about 1.2 MB, spread over many pages. Cutting the
                 // file in half leaves the header intact and loses pages, so the damage shows only
                 // past the header.
                 for (int i = 0; i < 400; ++i) (*db)->save({i, 0, 0}, std::string(3000, char(i)));
                 ASSERT_TRUE((*db)->commit());
             }
             // The database went out of scope above, so the file is complete before it is read and
             // cut.
             auto bytes = read_file(p);
             ASSERT_TRUE(bytes);
             write_file_atomic(p, bytes->substr(0, bytes->size() / 2));
         },
         "damaged"},
    };
}

TEST(MapDatabase, ForeignOrDamagedFileIsRefusedAndLeftAlone) {
    for (const ForeignCase& c : foreign_map_files()) {
        // A new folder for each case, which is what makes the count of exactly one file below
        // meaningful.
        TempDir dir;
        std::string path = dir.file("map.sqlite");
        c.make(path);
        auto before = read_file(path);
        ASSERT_TRUE(before) << c.what;
        auto db = MapDatabase::open(path);
        EXPECT_FALSE(db) << c.what;
        if (!db) {
            // The message must name the file as well as the reason, so that whoever runs the
            // server can find it.
            EXPECT_NE(db.error().find(path), std::string::npos) << c.what << ": " << db.error();
            EXPECT_NE(db.error().find(c.reason), std::string::npos) << c.what << ": " << db.error();
        }
        EXPECT_EQ(read_file(path), before) << c.what;
        // No journal or other file was left beside it.
        size_t files = 0;
        // Adds 1 for each regular file. A journal left by the attempt to open would make it 2.
        for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
        EXPECT_EQ(files, 1u) << c.what;
    }
}

TEST(MapDatabase, CrashInTheMiddleOfABatchKeepsTheLastCommit) {
    // A copy of the files taken while a batch is half written, as a crash leaves them.
    TempDir dir, crashed;
    std::string path = dir.file("map.sqlite");
    {
        auto db = MapDatabase::open(path);
        ASSERT_TRUE(db) << db.error();
        ASSERT_TRUE((*db)->save({1, 1, 1}, "committed"));
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // With a cache of one page SQLite has to write changed pages into the file before the commit.
    // The main file then really holds unfinished data, and the old pages are only in the journal.
    sqlite3_exec(raw, "PRAGMA cache_size = 1; BEGIN; UPDATE blocks SET data = 'half written';", nullptr, nullptr, nullptr);
    // 300 rows of 2000 random bytes, about 600 kB, far more than the cache can hold.
    for (int i = 0; i < 300; ++i) {
        std::string sql = "INSERT INTO blocks VALUES (" + std::to_string(100000 + i) + ", randomblob(2000))";
        sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // Without the journal the copy would not show a crash in mid-batch, so its presence is checked
    // first.
    ASSERT_TRUE(file_exists(path + "-journal"));
    // The copy must be taken before the ROLLBACK below, which restores the file. Both names are
    // kept, because SQLite finds the journal by adding -journal to the database name.
    for (const char* name : {"map.sqlite", "map.sqlite-journal"})
        std::filesystem::copy_file(dir.file(name), crashed.file(name));
    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(raw);

    // Opening the copy makes SQLite find the leftover journal and put the old pages back.
    auto db = MapDatabase::open(crashed.file("map.sqlite"));
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ((*db)->load({1, 1, 1}), "committed");
    // One row is left, so the 300 inserted rows are gone along with the changed text.
    EXPECT_EQ((*db)->all_blocks().size(), 1u);
}

TEST(MapDatabase, EmptyFileOrFolderEntry) {
    TempDir dir;
    std::string path = dir.file("map.sqlite");
    // To SQLite a file of zero length is an empty database, so it becomes a new map, unlike a
    // short file with other content.
    write_file_atomic(path, "");
    auto db = MapDatabase::open(path);
    ASSERT_TRUE(db) << db.error();
    EXPECT_TRUE((*db)->save({1, 1, 1}, "x"));
    // Closes the database now; otherwise it would stay open until the end of the test.
    db.value().reset();

    std::filesystem::create_directory(dir.file("folder.sqlite"));
    auto refused = MapDatabase::open(dir.file("folder.sqlite"));
    EXPECT_FALSE(refused);
}

TEST(PlayerDatabase, RecordsRoundTripAcrossReopen) {
    TempDir dir;
    std::string path = dir.file("players.sqlite");
    std::vector<PlayerRecord> records(3);
    records[0].name = "ada";
    // 1e9 + 0.125 fits a double exactly, but a float would lose the fraction.
    records[0].pos = {1.5, -20.25, 1e9 + 0.125};
    records[0].yaw = 3.141592653589793;
    records[0].pitch = -0.3;
    records[0].hp = 7;
    records[0].breath = 0;
    records[0].inventory = "List main 32\nItem default:stone 99\nEndInventoryList\n";
    records[0].privs = "interact,shout";
    records[0].extra = "return {joined = true}";
    records[1].name = "Björn";
    records[1].privs = "";
    // Pasted into SQL text, this name would end the string and the statement. It has to be stored
    // and listed like any other name.
    records[2].name = "x'); DROP TABLE players; --";
    // The explicit length keeps the NUL byte; without it the string would stop after "bin".
    records[2].inventory = std::string("bin\0ary", 7);
    records[2].pos = {-1e300, 0, 1e-300};
    {
        auto db = PlayerDatabase::open(path);
        ASSERT_TRUE(db) << db.error();
        for (auto& r : records) ASSERT_TRUE((*db)->save(r));
        // hp goes 7, 20, 7 over three saves of one name, so the check for 7 below holds only if
        // saves replace each other in order.
        PlayerRecord older = records[0];
        older.hp = 20;
        ASSERT_TRUE((*db)->save(older));
        ASSERT_TRUE((*db)->save(records[0]));  // the last save wins
    }
    auto db = PlayerDatabase::open(path);
    ASSERT_TRUE(db) << db.error();
    // The order is by bytes, not by alphabet: 'B' (0x42) comes before 'a' (0x61) and 'x' (0x78).
    std::vector<std::string> expected_names = {"Björn", "ada", "x'); DROP TABLE players; --"};
    EXPECT_EQ((*db)->names(), expected_names);
    for (const auto& r : records) {
        auto back = (*db)->load(r.name);
        ASSERT_TRUE(back) << r.name;
        EXPECT_EQ(back->name, r.name);
        EXPECT_EQ(back->pos, r.pos);
        EXPECT_EQ(back->yaw, r.yaw);
        EXPECT_EQ(back->pitch, r.pitch);
        EXPECT_EQ(back->hp, r.hp);
        EXPECT_EQ(back->breath, r.breath);
        EXPECT_EQ(back->inventory, r.inventory);
        EXPECT_EQ(back->privs, r.privs);
        EXPECT_EQ(back->extra, r.extra);
    }
    EXPECT_FALSE((*db)->load("nobody"));

    // A position gone bad still lets the rest of the player be saved.
    PlayerRecord lost;
    lost.name = "lost";
    // SQLite stores a bound NaN as NULL, so x cannot come back as it was. Only y and the privs are
    // checked.
    lost.pos = {std::nan(""), 1, 2};
    lost.privs = "interact";
    ASSERT_TRUE((*db)->save(lost));
    auto back = (*db)->load("lost");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->privs, "interact");
    EXPECT_EQ(back->pos.y, 1);
}

TEST(PlayerDatabase, ForeignFileIsRefusedAndLeftAlone) {
    const struct { const char* what; std::function<void(const std::string&)> make; } cases[] = {
        {"a text file", [](const std::string& p) { write_file_atomic(p, "name = ada\n"); }},
        {"the map database", [](const std::string& p) { ASSERT_TRUE(MapDatabase::open(p)); }},
        {"another program's table", [](const std::string& p) { make_sqlite(p, "CREATE TABLE players (id INTEGER, nick TEXT);"); }},
    };
    // Both databases are SQLite files of the same program, so opening one as the other must fail
    // as surely as opening a text file.
    for (const auto& c : cases) {
        TempDir dir;
        std::string path = dir.file("players.sqlite");
        c.make(path);
        auto before = read_file(path);
        auto db = PlayerDatabase::open(path);
        EXPECT_FALSE(db) << c.what;
        EXPECT_EQ(read_file(path), before) << c.what;
    }
}

}  // namespace
}  // namespace tv
