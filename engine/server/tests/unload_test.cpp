// Blocks loaded for players go once no player has been near them for a while; blocks the
// console loaded stay.
#include <gtest/gtest.h>

#include "engine/players/tests/fixture.h"
#include "engine/server/internals.h"
#include "engine/testing/test_world.h"

namespace tv {
namespace {

using players_test::contains;
using players_test::fixture_package;

TEST(Unload, BlocksNoPlayerIsNearAreSavedAndUnloaded) {
    testing::TestWorld tw({fixture_package()}, {}, {{"mg_name", "flat"}, {"static_spawnpoint", "0,8,0"},
                                                    {"server_unload_unused_data_timeout", "10"}});
    Server& s = tw.server();
    tw.run("load 500 0 500");  // the console's block stays whatever happens
    tw.run("join sam\ngive sam ptest:gem 5\nset 1 9 1 ptest:chest");
    ASSERT_TRUE(s.is_loaded({0, 8, 0}));
    tw.run("invmove sam current_player main 1 nodemeta:1,9,1 main 1 2");
    size_t near_home = s.map().block_count();
    // Far away, the blocks at home wait out the timeout, then go (saved first).
    tw.run("tp sam 3000 8 0\nstep 5");
    EXPECT_TRUE(s.is_loaded({0, 8, 0}));
    tw.run("step 6");
    EXPECT_FALSE(s.is_loaded({0, 8, 0}));
    EXPECT_FALSE(s.is_loaded({1, 9, 1}));
    EXPECT_TRUE(s.is_loaded({500, 0, 500}));
    EXPECT_TRUE(s.is_loaded({3000, 8, 0}));
    EXPECT_LE(s.map().block_count(), near_home + 1);
    // Walking on, memory stays flat: only the blocks around the player (and the console's).
    size_t most = 0;
    for (int x = 3000; x <= 6000; x += 100) {
        tw.run("tp sam " + std::to_string(x) + " 8 0\nstep 4");
        most = std::max(most, s.map().block_count());
    }
    EXPECT_LE(most, 4 * near_home);
    // Back home the chest holds what was put in.
    tw.run("tp sam 0 8 0");
    EXPECT_TRUE(contains(tw.run("meta 1 9 1"), "inv 1 9 1 main 1 ptest:gem 2"));
    EXPECT_TRUE(contains(tw.run("pinv sam main"), "pinv sam main 1 ptest:gem 3"));
}

TEST(Unload, NothingGoesWhileAPlayerIsNearOrTheTimeoutIsLong) {
    testing::TestWorld tw({fixture_package()}, {}, {{"mg_name", "flat"}, {"static_spawnpoint", "0,8,0"}});
    Server& s = tw.server();
    tw.run("join sam");
    size_t loaded = s.map().block_count();
    tw.run("step 60");
    EXPECT_EQ(s.map().block_count(), loaded);  // the player stands among them
    tw.run("tp sam 2000 8 0\nstep 20");
    EXPECT_TRUE(s.is_loaded({0, 8, 0}));  // the default waits about half a minute
    tw.run("step 15");
    EXPECT_FALSE(s.is_loaded({0, 8, 0}));
}

}  // namespace
}  // namespace tv
