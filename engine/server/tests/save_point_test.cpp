// Save points: blocks, players and the rest of the world land together; a failed write is
// an error; damaged files are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "engine/core/files.h"
#include "engine/players/tests/fixture.h"
#include "engine/server/internals.h"
#include "engine/testing/faulty_vfs.h"
#include "engine/testing/test_world.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using players_test::contains;
using players_test::fixture_package;
using players_test::prepare_ground;
using testing::FaultyFiles;
using testing::TestWorld;

// A copy of the world's files as they are on disk now: what a kill at this moment leaves
// (the server is between steps, so no transaction is open).
struct Snapshot {
    std::string dir;
    explicit Snapshot(const std::string& from) {
        dir = (fs::temp_directory_path() / "terravox-snap-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside dir's own buffer, so dir then holds the real folder
        // name.
        if (!mkdtemp(dir.data())) dir.clear();
        // Subfolders are skipped: the world data these tests count lies in files directly in the
        // folder.
        for (auto& e : fs::directory_iterator(from))
            if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
    }
    ~Snapshot() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The gems of `player` and of the chest at 2,1,2, counted on a world folder.
int gems_on_disk(const std::string& dir, const std::string& player) {
    // Starts a real console on the folder and counts gems from the lines it prints. Since this
    // opens the world as a server would, callers pass a snapshot and not the folder of a running
    // world. A start that fails gives -1, which matches no expected count.
    ServerConfig config;
    config.world_dir = dir;
    config.catalogue = {fixture_package()};
    std::vector<std::string> out;
    // The sink refers to out, so out is declared before the console and outlives it.
    config.sink = [&out](const std::string& kind, const std::string& text) {
        out.push_back(kind.empty() ? text : kind + ": " + text);
    };
    Console c(config);
    if (!c.start()) return -1;
    for (const char* line : {"load 2 1 2", "meta 2 1 2"}) c.run_line(line);
    c.run_line("join " + player);
    c.run_line("pinv " + player + " main");
    int gems = 0;
    for (const auto& l : out) {
        std::istringstream in(l);
        std::string kind, w1, w2, w3, w4, w5, item;
        // A stack printed without a number counts as one: at the end of the line the extraction
        // fails before it touches count.
        int count = 1;
        // The two line forms differ in length. "inv 2 1 2 main 1 ptest:gem 2" has five words
        // between kind and item, while "pinv sam main 1 ptest:gem 4" has three.
        if (l.rfind("inv 2 1 2 main ", 0) == 0) in >> kind >> w1 >> w2 >> w3 >> w4 >> w5 >> item >> count;
        else if (l.rfind("pinv " + player + " main ", 0) == 0) in >> kind >> w1 >> w2 >> w3 >> item >> count;
        else continue;
        if (item == "ptest:gem") gems += count;
    }
    return gems;
}

// A running world with prepared ground and one chest. The chest's position must stay the one that
// gems_on_disk reads and that the invmove commands name. tw is a member, so its server exists
// before the constructor body uses it.
struct ChestWorld {
    TestWorld tw{{fixture_package()}, {}, {{"mg_name", "singlenode"}, {"static_spawnpoint", "0,1,0"}}};
    ChestWorld() {
        prepare_ground(tw.server());
        tw.server().set_node({2, 1, 2}, Node("ptest:chest"));
    }
    std::vector<std::string> run(const std::string& lines) { return tw.run(lines); }
};

TEST(SavePoint, AKillAtAnyMomentKeepsEveryItemExactlyOnce) {
    ChestWorld w;
    w.run("join sam\ngive sam ptest:gem 10");
    // Before the first save point, after it, between moves and saves, after a leave.
    std::vector<std::pair<std::string, std::string>> moments = {
        {"new player, nothing saved yet", ""},
        {"after a periodic save", "step 6"},
        {"moved into the chest, no save since", "invmove sam current_player main 1 nodemeta:2,1,2 main 1 2"},
        {"after the next periodic save", "step 6"},
        {"moved back out, no save since", "invmove sam nodemeta:2,1,2 main 1 current_player main 2 1"},
        {"more into the chest, then left", "invmove sam current_player main 1 nodemeta:2,1,2 main 2 2\n"
                                           "invmove sam current_player main 1 nodemeta:2,1,2 main 3 2\nleave sam"},
        {"joined and moved again", "join sam\ninvmove sam current_player main 1 nodemeta:2,1,2 main 4 2"},
    };
    // The moments build on each other in one world. Starting from 10 gems with sam, player and
    // chest hold 8 and 2 after the first move, 9 and 1 after the move back, 5 and 5 when sam
    // leaves, and 3 and 7 at the end.
    for (const auto& [what, lines] : moments) {
        if (!lines.empty()) w.run(lines);
        Snapshot snap(w.tw.dir());
        // A failed start gives -1, not 0, so the exception below does not hide it even at the
        // first moment.
        int gems = gems_on_disk(snap.dir, "sam");
        // Nothing saved at all yet is the one state with no gems anywhere.
        if (gems != 0 || what != moments[0].first) {
            // The disk may lag behind the game, but both sides must come from the same save. After
            // the first move, storing the player alone would leave 8 gems and storing the chest
            // alone would leave 12.
            EXPECT_EQ(gems, 10) << what;
        }
    }
}

TEST(SavePoint, GrantAndLeaveStoreTheWholeWorldWithThePlayer) {
    ChestWorld w;
    w.run("join sam\ngive sam ptest:gem 10\nstep 6\ninvmove sam current_player main 1 nodemeta:2,1,2 main 1 2");
    // A grant stores the player at once, and with it the chest it traded with.
    EXPECT_TRUE(contains(w.run("grant sam fly"), "privs sam "));
    {
        // Two gems went into the chest after the last periodic save, so a grant that stored sam
        // without the chest would show 8 here.
        Snapshot snap(w.tw.dir());
        EXPECT_EQ(gems_on_disk(snap.dir, "sam"), 10);
    }
    // This brings player and chest to 6 and 4, and leaving must store both without waiting for a
    // periodic save.
    w.run("invmove sam current_player main 1 nodemeta:2,1,2 main 2 2\nleave sam");
    Snapshot snap(w.tw.dir());
    EXPECT_EQ(gems_on_disk(snap.dir, "sam"), 10);
}

// One line each: the command, what it must print.
TEST(SavePoint, FailedWritesAreErrorsAndChangeNothing) {
    // Installed before the world exists, because SQLite binds a database to its file layer when it
    // is opened.
    FaultyFiles::install();
    ChestWorld w;
    Server& s = w.tw.server();
    // sam gets the privs privilege for the chat command further down. The step then saves
    // everything, so that the first failure below belongs to the new edit alone.
    w.run("join sam\ngive sam ptest:gem 3\ngrant sam privs\nstep 6");
    w.tw.clear_output();

    // The periodic save: one error a save attempt, naming the cause; retried once healed.
    FaultyFiles::fail_writes("map.sqlite");
    // The edited node lies in block (0,0,0), and the step is long enough for one save attempt.
    w.run("set 3 1 3 ptest:stone\nstep 6");
    auto errors = w.tw.lines_with("log: error: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("saving the world failed (database or disk is full)"), std::string::npos) << errors[0];
    // The block must stay dirty after a failed save, since that mark is what makes the next save
    // write it again.
    EXPECT_TRUE(s.map().get_block({0, 0, 0})->dirty);

    // grant: refused, the privileges as they were.
    auto before = s.get_player_privs("sam");
    EXPECT_TRUE(contains(w.run("grant sam fly"), "error: cannot store the privileges of sam; nothing was granted"));
    EXPECT_EQ(s.get_player_privs("sam"), before);
    EXPECT_TRUE(contains(w.run("grant ada fly"), "error: cannot store the privileges of ada"));
    // ada has not joined, so this covers a grant to a stored name: the refusal must not leave the
    // privilege in memory either.
    EXPECT_TRUE(s.get_player_privs("ada").empty());
    EXPECT_TRUE(contains(w.run("chat sam /grant sam privs"), "could not be stored"));

    FaultyFiles::heal();
    w.tw.clear_output();
    // No new edit is made here; the save succeeds with the block that was still dirty from the
    // failed attempt.
    w.run("step 6");
    EXPECT_TRUE(w.tw.lines_with("log: error: ").empty());
    EXPECT_FALSE(s.map().get_block({0, 0, 0})->dirty);
    EXPECT_TRUE(contains(w.run("grant sam fly"), "privs sam fly,"));

    // protect: refused, the area not protected, the file as it was.
    set_write_fault([](const std::string& path) {
        // The returned text becomes the reason for the failed write, and an empty one lets the
        // write go ahead. This hook covers plain files, while FaultyFiles covers the databases.
        return path.find("protected_areas") != std::string::npos ? "No space left on device" : "";
    });
    EXPECT_TRUE(contains(w.run("protect 0 0 0 1 1 1 ada"),
                         "error: cannot write " + w.tw.dir() + "/protected_areas: No space left on device; the area is not protected"));
    // The area would belong to ada, so the question is asked for sam, to whom it would be closed.
    EXPECT_FALSE(s.is_protected({0, 0, 0}, "sam"));
    EXPECT_FALSE(file_exists(w.tw.dir() + "/protected_areas"));
    // The hook is not tied to the world object, so it has to be taken out by hand.
    set_write_fault(nullptr);
    w.run("protect 0 0 0 1 1 1 ada");
    EXPECT_TRUE(s.is_protected({0, 0, 0}, "sam"));
}

TEST(SavePoint, AFailedFinalSaveIsAnErrorNamingWhatWasLost) {
    // A row names its target in either vfs_part, for a database fault, or file, for a plain file
    // fault, and the loop sets up whichever is filled in.
    const struct { const char* what; const char* vfs_part; const char* file; const char* message; } cases[] = {
        {"the map database", "map.sqlite", "", "not saved: blocks and players (database or disk is full)"},
        {"world.mt", "", "world.mt", "not saved: world.mt (Read-only file system)"},
    };
    FaultyFiles::install();
    for (const auto& c : cases) {
        ChestWorld w;
        // There is no step after this, so the gems are still unsaved when the shutdown starts.
        w.run("join sam\ngive sam ptest:gem 3");
        if (*c.vfs_part) FaultyFiles::fail_writes(c.vfs_part);
        // The hook captures this string by value and so does not depend on the loop variable.
        std::string file = c.file;
        if (!file.empty())
            set_write_fault([file](const std::string& path) {
                return path.find(file) != std::string::npos ? "Read-only file system" : "";
            });
        EXPECT_FALSE(w.tw.console().shutdown()) << c.what;
        EXPECT_TRUE(w.tw.console().save_failed()) << c.what;
        bool named = false;
        for (const auto& l : w.tw.lines_with("error: the final save failed: "))
            named = named || l.find(c.message) != std::string::npos;
        EXPECT_TRUE(named) << c.what;
        // Both faults are lifted before w is destroyed at the end of the round and before the next
        // world is created.
        FaultyFiles::heal();
        set_write_fault(nullptr);
    }
}

TEST(SavePoint, DamagedOrUnwritableWorldsAreRefused) {
    // One way to spoil a stopped world and a part of the error that must follow. damage gets the
    // world folder; it may change a file there or set a write fault instead.
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"an empty map database", [](const std::string& d) { write_file_atomic(d + "/map.sqlite", ""); },
         "map.sqlite is empty (0 bytes) in an existing world"},
        {"an empty player database", [](const std::string& d) { write_file_atomic(d + "/players.sqlite", ""); },
         "players.sqlite is empty (0 bytes) in an existing world"},
        {"an empty world.mt", [](const std::string& d) { write_file_atomic(d + "/world.mt", ""); },
         "world.mt: has no seed line"},
        {"a folder that cannot be written",
         [](const std::string&) { set_write_fault([](const std::string& p) {
             // The start tries out the folder by writing a file with write_check in its path, so
             // failing that one write is enough to make the folder look read-only.
             return p.find("write_check") != std::string::npos ? "Read-only file system" : ""; }); },
         "cannot be written (Read-only file system)"},
    };
    for (const auto& c : cases) {
        ChestWorld w;
        w.run("join sam\nstep 6");
        // The world is closed first, so that its own final save cannot overwrite the damage.
        ASSERT_TRUE(w.tw.console().shutdown());
        std::map<std::string, std::string> files;
        c.damage(w.tw.dir());
        // The bytes are recorded after the damage, as the damaged state is what a refused start
        // has to preserve.
        for (auto& e : fs::directory_iterator(w.tw.dir())) files[e.path().filename().string()] = *read_file(e.path().string());
        w.tw.clear_output();
        EXPECT_FALSE(w.tw.restart()) << c.what;
        set_write_fault(nullptr);
        bool named = false;
        for (const auto& l : w.tw.lines_with("error: ")) named = named || l.find(c.message) != std::string::npos;
        EXPECT_TRUE(named) << c.what << ": " << ::testing::PrintToString(w.tw.output());
        // Nothing refused is rewritten.
        std::map<std::string, std::string> after;
        for (auto& e : fs::directory_iterator(w.tw.dir())) after[e.path().filename().string()] = *read_file(e.path().string());
        // Comparing whole maps also catches files that the refused start added or removed, not
        // just changed contents.
        EXPECT_EQ(after, files) << c.what;
    }
}

TEST(SavePoint, LeftOverTempFilesGoAndTheWorldKeepsItsGenerator) {
    ChestWorld w;
    ASSERT_TRUE(w.tw.console().shutdown());
    for (const char* name : {"world.mt.tmp.123", "protected_areas.tmp.9", "sparvel_actionqueue.tmp.77"})
        write_file_atomic(w.tw.dir() + "/" + name, "half");
    write_file_atomic(w.tw.dir() + "/notes.tmp.txt", "mine");  // not one of ours
    ServerConfig config;
    config.world_dir = w.tw.dir();
    config.catalogue = {fixture_package()};
    config.overrides.set("mg_name", "v6");
    std::vector<std::string> out;
    config.sink = [&out](const std::string& kind, const std::string& text) { out.push_back(kind + ": " + text); };
    Server s(config);
    ASSERT_TRUE(s.start()) << s.error();
    // ChestWorld created this folder with singlenode, and the stored generator wins over the
    // override; otherwise new terrain would not match the old.
    EXPECT_EQ(s.mapgen_name(), "singlenode");
    EXPECT_TRUE(contains(out, "log: warning: --set mg_name=v6 is ignored: the world keeps its map generator singlenode"));
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(w.tw.dir())) left.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"map.sqlite", "notes.tmp.txt", "world.mt"}));
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

TEST(SavePoint, AnOlderWorldsPlayerFileIsTakenOverAndLeftAlone) {
    ChestWorld w;
    w.run("join sam\ngive sam ptest:gem 4\nleave sam");
    ASSERT_TRUE(w.tw.console().shutdown());
    std::string older = w.tw.dir() + "/players.sqlite";
    {
        // The inner scope closes this database before its bytes are read and before the server
        // starts on the folder.
        auto db = PlayerDatabase::open(older);
        ASSERT_TRUE(db) << db.error();
        PlayerRecord rec;
        rec.name = "old";
        rec.privs = "interact,fly";
        ASSERT_TRUE((*db)->save(rec));
        rec.name = "sam";  // the map database's newer record wins
        rec.privs = "interact";
        ASSERT_TRUE((*db)->save(rec));
    }
    // These bytes are the reference for the end of the test, taken after both records are in.
    std::string bytes = *read_file(older);
    ASSERT_TRUE(w.tw.restart());
    EXPECT_EQ(w.tw.server().get_player_privs("old"), (std::set<std::string>{"fly", "interact"}));
    // The older record for sam was given no inventory, so finding the 4 gems shows that it did not
    // replace the newer one.
    EXPECT_TRUE(contains(w.run("join sam\npinv sam main"), "pinv sam main 1 ptest:gem 4"));
    // The second restart shows that a world which has already taken the players over leaves the
    // older file alone too.
    ASSERT_TRUE(w.tw.restart());
    EXPECT_EQ(*read_file(older), bytes);
}

}  // namespace
}  // namespace tv
