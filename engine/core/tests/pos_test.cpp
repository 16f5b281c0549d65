/*
 * Checks the conversions between facing codes, direction vectors, yaw angles, node positions and
 * block positions against tables of expected results. Most facing conversions are tested both
 * ways, so a change to one direction of a pair fails unless its inverse changes with it. The tests
 * call free functions with their own constants, so they share no state and can run in any order.
 */
#include "engine/core/pos.h"

#include <gtest/gtest.h>

#include <numbers>

namespace tv {
namespace {

constexpr double PI = std::numbers::pi;

TEST(Facing, FacedirDirections) {
    struct Case { int facedir; Pos dir; };
    // Codes outside 0 to 23 must still give a direction: 24 gives the same one as 0, and -1 the
    // same one as 3.
    const Case cases[] = {{0, {0, 0, 1}}, {1, {1, 0, 0}}, {2, {0, 0, -1}}, {3, {-1, 0, 0}},
                          {4, {0, -1, 0}}, {6, {0, 1, 0}}, {8, {0, 1, 0}}, {20, {0, 0, 1}}, {21, {-1, 0, 0}},
                          {24, {0, 0, 1}}, {-1, {-1, 0, 0}}};
    for (const auto& c : cases) EXPECT_EQ(facedir_to_dir(c.facedir), c.dir) << c.facedir;
}

TEST(Facing, EveryFacedirIsAUnitAxisAndTheRotationsDiffer) {
    for (int axis = 0; axis < 6; ++axis) {
        for (int r = 0; r < 4; ++r) {
            Pos d = facedir_to_dir(axis * 4 + r);
            EXPECT_EQ(std::abs(d.x) + std::abs(d.y) + std::abs(d.z), 1);
            // A quarter turn apart never gives the same direction.
            EXPECT_NE(d, facedir_to_dir(axis * 4 + (r + 1) % 4));
        }
    }
}

TEST(Facing, DirToFacedir) {
    struct Case { Vec3 dir; bool is6d; int facedir; };
    // Without the 6d flag the vertical part is ignored, however large: {0.2, 5, 0.9} gives 0
    // because z beats x. A zero vector falls back to 0.
    const Case cases[] = {{{0, 0, 1}, false, 0}, {{1, 0, 0}, false, 1}, {{0, 0, -1}, false, 2},
                          {{-1, 0, 0}, false, 3}, {{0.2, 5, 0.9}, false, 0}, {{-0.9, -5, 0.2}, false, 3},
                          {{0, 0, 0}, false, 0}};
    for (const auto& c : cases) EXPECT_EQ(dir_to_facedir(c.dir, c.is6d), c.facedir);
    const Pos axes[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // Compares directions and not codes, because several codes share one direction: 6 and 8 both
    // give {0, 1, 0}.
    for (Pos p : axes) EXPECT_EQ(facedir_to_dir(dir_to_facedir(to_vec(p), true)), p);
}

TEST(Facing, Wallmounted) {
    const Pos dirs[] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int w = 0; w < 6; ++w) {
        EXPECT_EQ(wallmounted_to_dir(w), dirs[w]) << w;
        EXPECT_EQ(dir_to_wallmounted(to_vec(dirs[w])), w) << w;
    }
    // The component with the largest size decides, and its sign picks the side: -0.9 on y gives 1.
    EXPECT_EQ(dir_to_wallmounted({0.3, -0.9, 0.1}), 1);
    EXPECT_EQ(dir_to_wallmounted({-0.9, 0.3, 0.1}), 3);
}

TEST(Facing, Yaw) {
    struct Case { double yaw; Vec3 dir; };
    // Yaw grows from +z towards -x. The way back must give 3 * PI / 2 for +x, not the equal angle
    // -PI / 2.
    const Case cases[] = {{0, {0, 0, 1}}, {PI / 2, {-1, 0, 0}}, {PI, {0, 0, -1}}, {3 * PI / 2, {1, 0, 0}}};
    for (const auto& c : cases) {
        Vec3 d = yaw_to_dir(c.yaw);
        EXPECT_NEAR(d.x, c.dir.x, 1e-12);
        EXPECT_NEAR(d.y, c.dir.y, 1e-12);
        EXPECT_NEAR(d.z, c.dir.z, 1e-12);
        EXPECT_NEAR(dir_to_yaw(c.dir), c.yaw, 1e-12);
    }
}

TEST(Pos, TextForm) {
    EXPECT_EQ(pos_to_string(Pos{1, -2, 30}), "(1,-2,30)");
    EXPECT_EQ(pos_to_string(Vec3{1.5, -2, 0.1}), "(1.5,-2,0.1)");
}

TEST(Pos, Blocks) {
    struct Case { Pos p; Pos block; };
    // Blocks are 16 nodes wide and the division rounds down, so -1 and -16 are in block -1 while
    // -17 is in block -2.
    const Case cases[] = {{{0, 0, 0}, {0, 0, 0}}, {{15, 16, -1}, {0, 1, -1}}, {{-16, -17, 31}, {-1, -2, 1}}};
    for (const auto& c : cases) EXPECT_EQ(block_of(c.p), c.block);
    // A half rounds up: -0.5 goes to 0, and -0.51 goes to -1.
    EXPECT_EQ(round_to_node({0.49, -0.5, -0.51}), (Pos{0, 0, -1}));
}

}  // namespace
}  // namespace tv
