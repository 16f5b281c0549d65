// A world with the test package is saved, restarted and found unchanged. These need the
// map storage: blocks must come back from the world's database after a restart.
#include <gtest/gtest.h>
#include "fixture.h"

using namespace tv;
using namespace spine_fixture;

namespace {

// Four tests put nodes, metadata, inventories and timers into a world, send them through a restart
// or a block unload, and compare what comes back. State is written through the server API or
// console commands, and the blocks are then loaded again before anything is read, since a block
// that is not loaded answers "ignore". Timers carry their elapsed time across, so the expected
// values count only the seconds simulated on either side of the restart.
TEST(WorldSave, ApiRoundTripKeepsNodesMetaInventoriesAndTimers) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started()) << w.server().error();
    Server& s = w.server();
    make_blocks(s, {-20, -20, -20}, {20, 20, 20});

    ASSERT_TRUE(s.set_node({1, 2, 3}, Node("testpkg:box", 7)));
    ASSERT_TRUE(s.set_node({-17, 5, 9}, Node("testpkg:ticker")));
    ASSERT_TRUE(s.set_node({0, -1, 0}, Node("testpkg:stone", 255)));
    auto meta = s.get_meta({1, 2, 3});
    // Newline, backslash and equals sign would each be mangled by a text format that stored them
    // unescaped.
    meta.set_string("text", "two\nlines \\ and = signs");
    meta.set_int("count", -12);
    meta.inventory().set_stack("main", 2, ItemStack("testpkg:stone", 5));
    meta.inventory().set_size("extra", 2);
    meta.inventory().set_stack("extra", 1, ItemStack("testpkg:seed", 1));
    // Timeout 10 with 2.5 already elapsed: the 1.0 run below brings it to 3.5, short of firing, so
    // the timer is still pending when saved.
    s.get_node_timer({-17, 5, 9}).set(10, 2.5);
    s.run_for(1.0);  // elapsed 3.5
    double gametime = s.get_gametime();
    // Set after the run, so no simulated time moves it off 0.75.
    s.set_timeofday(0.75);

    ASSERT_TRUE(w.restart()) << w.server().error();
    // Fetched anew, because the reference taken before the restart may no longer be valid.
    Server& r = w.server();
    r.load_area({-20, -20, -20}, {20, 20, 20});
    EXPECT_EQ(r.get_node({1, 2, 3}), Node("testpkg:box", 7));
    EXPECT_EQ(r.get_node({-17, 5, 9}), Node("testpkg:ticker"));
    EXPECT_EQ(r.get_node({0, -1, 0}), Node("testpkg:stone", 255));
    EXPECT_EQ(r.get_node({5, 5, 5}).name, "air");  // its light is the light area's business
    auto m = r.get_meta({1, 2, 3});
    // The test never wrote this text or the size of "main"; both came with placing the box and
    // must persist like explicit writes.
    EXPECT_EQ(m.get_string("infotext"), "Box");
    EXPECT_EQ(m.get_string("text"), "two\nlines \\ and = signs");
    EXPECT_EQ(m.get_int("count"), -12);
    EXPECT_EQ(m.inventory().get_size("main"), 4);
    EXPECT_EQ(m.inventory().get_stack("main", 2), ItemStack("testpkg:stone", 5));
    EXPECT_EQ(m.inventory().get_stack("extra", 1), ItemStack("testpkg:seed", 1));
    auto t = r.get_node_timer({-17, 5, 9});
    EXPECT_TRUE(t.is_started());
    EXPECT_DOUBLE_EQ(t.get_timeout(), 10);
    EXPECT_NEAR(t.get_elapsed(), 3.5, 1e-9);
    EXPECT_NEAR(r.get_gametime(), gametime, 1e-9);
    EXPECT_NEAR(r.get_timeofday(), 0.75, 1e-9);
}

TEST(WorldSave, UnloadSavesAndLoadBringsBack) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    Server& s = w.server();
    make_blocks(s, {0, 0, 0}, {15, 15, 15});
    ASSERT_TRUE(s.set_node({4, 4, 4}, Node("testpkg:box", 1)));
    ASSERT_TRUE(s.unload_block({4, 4, 4}));
    EXPECT_FALSE(s.is_loaded({4, 4, 4}));
    // Proves the node is really gone from memory, so the reads after load_block cannot be served
    // by a leftover block.
    EXPECT_EQ(s.get_node({4, 4, 4}).name, "ignore");
    ASSERT_TRUE(s.load_block({4, 4, 4}));
    EXPECT_EQ(s.get_node({4, 4, 4}), Node("testpkg:box", 1));
    EXPECT_EQ(s.get_meta({4, 4, 4}).get_string("infotext"), "Box");
}

TEST(WorldSave, TimerWithElapsedFiresAfterRestartAtTheRightTime) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    make_blocks(w.server(), {0, 0, 0}, {0, 0, 0});
    ASSERT_TRUE(w.server().set_node({0, 0, 0}, Node("testpkg:ticker")));
    w.server().get_node_timer({0, 0, 0}).start(2);
    // Uses up 1.5 of the 2 seconds, leaving 0.5 for after the restart.
    w.server().run_for(1.5);
    ASSERT_TRUE(w.restart());
    ASSERT_TRUE(w.server().load_block({0, 0, 0}));
    // 1.5 + 0.4 = 1.9, still under 2; the next 0.2 makes 2.1 and fires it exactly once. A timer
    // restarted from zero would stay silent at both checks.
    w.server().run_for(0.4);
    EXPECT_EQ(w.server().get_meta({0, 0, 0}).get_int("ticks"), 0);
    w.server().run_for(0.2);
    EXPECT_EQ(w.server().get_meta({0, 0, 0}).get_int("ticks"), 1);
}

TEST(WorldSave, ConsoleRoundTrip) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    ASSERT_TRUE(w.started());
    make_blocks(w.server(), {0, 0, 0}, {31, 15, 15});
    auto out = w.run(
        "set 1 2 3 testpkg:box 3   # a box facing somewhere\n"
        "set 20 0 0 testpkg:ticker\n"
        "swap 2 2 2 testpkg:stone 9\n"
        "step 1\n");
    // The message is evaluated only on failure, when out has an entry, so front() is never called
    // on an empty vector.
    EXPECT_TRUE(out.empty()) << out.front();
    w.server().get_meta({1, 2, 3}).inventory().set_stack("main", 4, ItemStack("testpkg:seed", 3));
    w.server().get_meta({1, 2, 3}).set_string("note", "a\\b\nc");
    // Set after the console's step, so elapsed is still exactly 4 at the restart.
    w.server().get_node_timer({20, 0, 0}).set(30, 4);
    out = w.run("restart\nload 1 2 3\nload 20 0 0\nget 1 2 3\nget 2 2 2\nget 20 0 0\nmeta 1 2 3\n");
    std::vector<std::string> want = {
        "node 1 2 3 testpkg:box 0 3",
        "node 2 2 2 testpkg:stone 0 9",
        "node 20 0 0 testpkg:ticker 0 0",
        "meta 1 2 3 infotext=Box",
        "meta 1 2 3 note=a\\\\b\\nc",
        "inv 1 2 3 main 4 testpkg:seed 3",
    };
    // Compares the whole output in order: restart and load must print nothing, and empty inventory
    // slots must not be listed. The note comes out with its backslash doubled and its newline as
    // \n, keeping it on one line.
    EXPECT_EQ(out, want);
    EXPECT_NEAR(w.server().get_node_timer({20, 0, 0}).get_elapsed(), 4, 1e-9);
}

}  // namespace
