#pragma once
// Test fixtures on the small world of world_fixture.h: blocks x, z -1..0 and y 0 (nodes
// -16..15, 0..15, -16..15) with open sky above, and the same with a stone floor at y 0.
#include <gtest/gtest.h>
#include "engine/sim/tests/world_fixture.h"

namespace world_fixture {

struct OpenWorld : ::testing::Test {
    tv::testing::TestWorld w{{world_package()}, {}, quiet_world()};
    Server& s() { return w.server(); }
    void SetUp() override {
        ASSERT_TRUE(w.started()) << w.server().error();
        make_blocks(s(), {-16, 0, -16}, {15, 15, 15});
    }
};

struct FloorWorld : OpenWorld {
    void SetUp() override {
        OpenWorld::SetUp();
        if (HasFatalFailure()) return;
        fill(s(), {-16, 0, -16}, {15, 0, 15}, "wt:stone");
    }
};

}  // namespace world_fixture
