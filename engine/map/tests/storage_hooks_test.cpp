// The world's storage as the running server uses it: save, restart, refuse.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/map/storage.h"
#include "engine/map/tests/storage_fixture.h"
#include "engine/server/internals.h"
#include "engine/testing/test_world.h"

namespace tv {
namespace {

using storage_test::TempDir;

// A server on a given folder with one small package, its events collected.
struct WorldRun {
    // Declared before server on purpose: members are destroyed in reverse order, so the sink can
    // still add events while the server goes down.
    std::vector<std::string> events;
    std::unique_ptr<Server> server;
    explicit WorldRun(const std::string& dir) {
        ServerConfig config;
        config.world_dir = dir;
        config.catalogue = {testing::test_package("stor", [](Server& s) {
            for (const char* name : {"stor:box", "stor:lamp", "stor:stone"}) {
                NodeDef d;
                d.name = name;
                s.registry().register_node(d);
            }
        })};
        config.overrides.set("mg_name", "singlenode");
        // The sink keeps a pointer to this WorldRun, so the object must stay where it was built
        // for as long as the server lives.
        config.sink = [this](const std::string& kind, const std::string& text) { events.push_back(kind + ": " + text); };
        // The server is only built here. Each test calls start itself, so that it can also expect
        // a refusal.
        server = std::make_unique<Server>(std::move(config));
    }
    // Searches the joined "kind: text" form, so a part such as "log: error: " matches both the
    // kind and the start of the text.
    bool has_event(const std::string& part) const {
        for (const auto& e : events)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    // A fresh block in memory, so the test does not depend on what generation makes.
    void fresh_block(Pos bp) {
        // A block already in memory is kept, so calling this twice for one position does not lose
        // nodes set in between.
        if (!server->map().get_block(bp)) server->map().insert_block(std::make_unique<MapBlock>(bp));
    }
};

TEST(StorageHooks, SavedWorldComesBackUnchanged) {
    TempDir dir;
    // Three different blocks, two of them with negative coordinates. With 16 nodes a side, x = -20
    // belongs to block -2, where division that rounds towards zero would give -1.
    const Pos box{3, 4, 5}, lamp{-20, 33, 17}, stone{-1, -1, -1};
    {
        // The first server lives in this scope only. It has shut down and let go of the files
        // before a second one opens the same folder.
        WorldRun run(dir.path());
        ASSERT_TRUE(run.server->start()) << run.server->error();
        Server& s = *run.server;
        // The blocks must be in memory before set_node, which here works on loaded blocks.
        for (Pos p : {box, lamp, stone}) run.fresh_block(block_of(p));
        ASSERT_TRUE(s.set_node(box, Node("stor:box", 3)));
        ASSERT_TRUE(s.set_node(lamp, Node("stor:lamp", 21)));
        ASSERT_TRUE(s.set_node(stone, Node("stor:stone")));
        auto meta = s.get_meta(box);
        meta.set_string("owner", "ada");
        meta.set_int("count", -42);
        meta.set_float("heat", 0.1 + 0.2);
        meta.inventory().set_size("main", 8);
        meta.inventory().set_width("main", 4);
        meta.inventory().set_stack("main", 2, ItemStack("stor:stone", 17));
        // No package registers this item. It must be kept under its name, so that the stack is not
        // lost while its package is absent.
        meta.inventory().set_stack("main", 8, ItemStack("gone:relic", 1));
        // Timeout first, then elapsed time; a third is used because it shows up any rounding.
        s.get_node_timer(lamp).set(2.5, 1.0 / 3.0);
        s.shutdown();
    }
    WorldRun run(dir.path());
    ASSERT_TRUE(run.server->start()) << run.server->error();
    Server& s = *run.server;
    for (Pos p : {box, lamp, stone}) {
        // load_block takes the position of a node, not of a block, so the node positions are
        // passed as they are.
        ASSERT_TRUE(s.load_block(p)) << pos_to_string(p);
        // If loading marked blocks as changed, each block merely visited would be written again at
        // the next save.
        EXPECT_FALSE(s.map().get_block_of(p)->dirty) << "a block just loaded has nothing to save";
    }
    EXPECT_EQ(s.get_node(box), Node("stor:box", 3));
    EXPECT_EQ(s.get_node(lamp).name, "stor:lamp");
    EXPECT_EQ(s.get_node(lamp).param2, 21);
    EXPECT_EQ(s.get_node(stone).name, "stor:stone");
    // The neighbour was never set, so this catches nodes that come back shifted by one.
    EXPECT_EQ(s.get_node(box + Pos{1, 0, 0}).name, "air");
    auto meta = s.get_meta(box);
    EXPECT_EQ(meta.get_string("owner"), "ada");
    EXPECT_EQ(meta.get_int("count"), -42);
    EXPECT_EQ(meta.get_float("heat"), 0.1 + 0.2);
    EXPECT_EQ(meta.inventory().get_size("main"), 8);
    EXPECT_EQ(meta.inventory().get_width("main"), 4);
    EXPECT_EQ(meta.inventory().get_stack("main", 2), ItemStack("stor:stone", 17));
    EXPECT_EQ(meta.inventory().get_stack("main", 8).name, "gone:relic");
    // Slot 1 was never filled; the stacks must return to their own slots and not move up.
    EXPECT_TRUE(meta.inventory().get_stack("main", 1).empty());
    auto timer = s.get_node_timer(lamp);
    EXPECT_TRUE(timer.is_started());
    EXPECT_EQ(timer.get_timeout(), 2.5);
    EXPECT_EQ(timer.get_elapsed(), 1.0 / 3.0);
}

TEST(StorageHooks, PlayersRoundTripAcrossRestart) {
    TempDir dir;
    PlayerRecord rec;
    rec.name = "ada";
    rec.pos = {1.25, 2, -3.5};
    rec.hp = 13;
    rec.privs = "interact,fly";
    rec.inventory = "inventory text";
    {
        WorldRun run(dir.path());
        ASSERT_TRUE(run.server->start()) << run.server->error();
        // A player not stored yet gives an empty result, which is how a new player is told from a
        // known one.
        EXPECT_FALSE(storage_load_player(*run.server, "ada"));
        ASSERT_TRUE(storage_save_player(*run.server, rec));
        // The record was handed over through the storage call alone, with no player joined, so the
        // restart below reads only what that call stored.
        run.server->shutdown();
    }
    WorldRun run(dir.path());
    ASSERT_TRUE(run.server->start()) << run.server->error();
    auto back = storage_load_player(*run.server, "ada");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pos, rec.pos);
    EXPECT_EQ(back->hp, 13);
    EXPECT_EQ(back->privs, rec.privs);
    EXPECT_EQ(back->inventory, rec.inventory);
}

TEST(StorageHooks, DamagedStoredBlockIsLoggedAndNeverWrittenOver) {
    TempDir dir;
    const Pos bad_block{0, 0, 0}, good_block{4, 0, 0};
    // A hex escape takes in all hex digits that follow it, so the space after 01 is what ends it.
    const std::string damaged_bytes = "TVMB\x01 these bytes were damaged on disk";
    {
        WorldRun run(dir.path());
        ASSERT_TRUE(run.server->start()) << run.server->error();
        run.fresh_block(bad_block);
        ASSERT_TRUE(run.server->set_node({1, 1, 1}, Node("stor:box")));
        run.server->shutdown();
    }
    {
        // The bytes are swapped while no server is running. The row itself exists already from the
        // first run or is created here.
        auto db = MapDatabase::open(dir.file("map.sqlite"));
        ASSERT_TRUE(db) << db.error();
        ASSERT_TRUE((*db)->save(bad_block, damaged_bytes));
    }
    {
        WorldRun run(dir.path());
        ASSERT_TRUE(run.server->start()) << run.server->error();
        Server& s = *run.server;
        EXPECT_FALSE(storage_load_block(s, bad_block));
        EXPECT_TRUE(run.has_event("log: error: block (0,0,0)")) << "the damaged block is reported";
        // A block that cannot be read still counts as stored. Treating it as absent would let a
        // newly made block take its row.
        EXPECT_TRUE(storage_block_stored(s, bad_block));
        // Whatever stands in for it in memory (generation may fill it) is not saved over
        // the stored bytes, neither on the periodic save nor at shutdown nor on unload.
        s.load_block({1, 1, 1});
        if (!s.map().get_block(bad_block)) run.fresh_block(bad_block);
        // Node (1, 1, 1) lies in the damaged block, so this change gives the server a reason to
        // save it.
        s.set_node({1, 1, 1}, Node("stor:lamp"));
        run.fresh_block(good_block);
        ASSERT_TRUE(s.set_node(block_origin(good_block), Node("stor:stone")));
        // Passing over the damaged block does not count as a failed save, and the good block
        // beside it is written.
        EXPECT_TRUE(save_dirty_blocks(s));
        s.unload_block({1, 1, 1});
        s.shutdown();
    }
    auto db = MapDatabase::open(dir.file("map.sqlite"));
    ASSERT_TRUE(db) << db.error();
    // The exact bytes are compared, so even a rewrite that looked valid would fail here.
    EXPECT_EQ((*db)->load(bad_block), damaged_bytes);
    EXPECT_TRUE((*db)->exists(good_block)) << "other blocks are still saved";
}

// Enough changed blocks that the save serializes them on worker threads: the periodic
// save and shutdown store every one in its own row, and still pass over a damaged one.
TEST(StorageHooks, ManyChangedBlocksAreSavedTogether) {
    TempDir dir;
    const int count = 150;
    // Gives each i a block of its own, 10 along x and 15 along y, all at block z = -1, with a
    // varying node inside it. For i = 77 that is (125, 119, -5) in block (7, 7, -1).
    auto spot = [](int i) { return Pos{(i % 10) * 16 + i % 16, (i / 10) * 16 + (i * 3) % 16, -16 + (i * 7) % 16}; };
    const char* names[] = {"stor:box", "stor:lamp", "stor:stone"};
    const std::string damaged_bytes = "TVMB\x01 damaged";
    // Block 77 sits in the middle of the batch, so blocks on both sides of it must still be
    // stored.
    const Pos bad_block = block_of(spot(77));
    {
        auto db = MapDatabase::open(dir.file("map.sqlite"));
        ASSERT_TRUE(db) << db.error();
        ASSERT_TRUE((*db)->save(bad_block, damaged_bytes));
    }
    {
        WorldRun run(dir.path());
        ASSERT_TRUE(run.server->start()) << run.server->error();
        Server& s = *run.server;
        // Set to the same 0.1 that step is given below, so that a single step makes the save due.
        s.settings().set("server_map_save_interval", "0.1");
        // This load is what lets the server find out that the stored bytes are damaged, before a
        // fresh block takes that position in memory.
        EXPECT_FALSE(storage_load_block(s, bad_block));
        for (int i = 0; i < count; ++i) {
            run.fresh_block(block_of(spot(i)));
            ASSERT_TRUE(s.set_node(spot(i), Node(names[i % 3], uint8_t(i))));
        }
        s.step(0.1);  // the periodic save
        // The loop includes block 77: it was not written, but it is not left marked as changed
        // either.
        for (int i = 0; i < count; ++i) EXPECT_FALSE(s.map().get_block_of(spot(i))->dirty) << i;
        // Changed again after it: shutdown saves the later nodes.
        for (int i = 0; i < count; i += 2) ASSERT_TRUE(s.set_node(spot(i), Node(names[(i + 1) % 3], uint8_t(i + 1))));
        s.shutdown();
    }
    auto db = MapDatabase::open(dir.file("map.sqlite"));
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ((*db)->load(bad_block), damaged_bytes);
    // A registry unrelated to the server's. The stored names carry the meaning, so ids need not
    // agree.
    Registry reg;
    for (const char* n : names) {
        NodeDef d;
        d.name = n;
        reg.register_node(d);
    }
    for (int i = 0; i < count; ++i) {
        // This row still holds the damaged bytes, checked above, and cannot be read as a block.
        if (block_of(spot(i)) == bad_block) continue;
        auto data = (*db)->load(block_of(spot(i)));
        ASSERT_TRUE(data) << i;
        auto block = deserialize_block(block_of(spot(i)), *data, reg);
        ASSERT_TRUE(block) << block.error();
        const MapNode& n = (*block)->at(node_index_in_block(spot(i)));
        // Even blocks were changed a second time, odd ones only once. Block 4 started as names[1]
        // and ends as names[2] with param2 5; block 5 keeps names[2] and param2 5 from the
        // periodic save.
        int want = i % 2 == 0 ? (i + 1) % 3 : i % 3;
        EXPECT_EQ(reg.name_of(n.content), names[want]) << i;
        EXPECT_EQ(n.param2, i % 2 == 0 ? i + 1 : i) << i;
    }
}

TEST(StorageHooks, ForeignOrDamagedFilesRefuseStartAndStayAsTheyWere) {
    const struct { const char* what; const char* file; std::function<void(const std::string&)> make; } cases[] = {
        {"map.sqlite is text", "map.sqlite", [](const std::string& p) { write_file_atomic(p, "not a map\n"); }},
        {"players.sqlite is text", "players.sqlite", [](const std::string& p) { write_file_atomic(p, "not players\n"); }},
        {"map.sqlite of another program", "map.sqlite",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE t (a, b); INSERT INTO t VALUES (1, 2);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"world.mt with a bad seed", "world.mt", [](const std::string& p) { write_file_atomic(p, "seed = potato\n"); }},
        {"world.mt with a bad line", "world.mt", [](const std::string& p) { write_file_atomic(p, "world_name = x\ngarbage\n"); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string path = dir.file(c.file);
        c.make(path);
        // Taken before the server exists, so anything that start or the closing server writes to
        // the file shows up in the comparison.
        auto before = read_file(path);
        {
            WorldRun run(dir.path());
            EXPECT_FALSE(run.server->start()) << c.what;
            // The error must name the file at fault, because a world folder holds several that can
            // stop the start.
            EXPECT_NE(run.server->error().find(c.file), std::string::npos) << c.what << ": " << run.server->error();
        }
        // Checked after the server is destroyed. Even the plain text world.mt must not be replaced
        // with defaults when it cannot be read.
        EXPECT_EQ(read_file(path), before) << c.what;
    }
}

}  // namespace
}  // namespace tv
