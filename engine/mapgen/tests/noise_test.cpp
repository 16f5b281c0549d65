/*
 * Samples the noise functions at many fixed points and checks range, smoothness, seeding and
 * agreement between the two ways of evaluating. The free functions give a single octave; a Noise
 * object adds octaves, offset and scale from its NoiseParams and takes the world's seed as a
 * second argument. at() evaluates one point and grid() fills an array. Since no sample point is
 * random, a failure repeats on the next run.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "engine/mapgen/noise.h"

using namespace tv;

namespace {

TEST(GradientNoise, SingleOctaveStaysInRangeAndUsesIt) {
    struct Case { const char* what; std::function<double(double, double, double)> f; };
    std::vector<Case> cases = {
        {"2d", [](double x, double, double z) { return gradient_noise_2d(x, z, 99); }},
        {"3d", [](double x, double y, double z) { return gradient_noise_3d(x, y, z, 99); }},
    };
    for (const auto& c : cases) {
        // lo and hi start at the wrong ends of the range so that the first sample replaces both.
        double lo = 1, hi = -1;
        for (int i = 0; i < 40000; ++i) {
            // The three steps differ so that samples fall at many places between lattice points. i
            // / 7 is an integer division, so z holds still for seven samples at a time.
            double x = i * 0.173 - 300, y = (i % 97) * 0.31, z = (i / 7) * 0.057 + 11;
            double v = c.f(x, y, z);
            ASSERT_GE(v, -1.0) << c.what;
            ASSERT_LE(v, 1.0) << c.what;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Staying in range alone would also pass for a function that returns 0, so values beyond
        // half of the range are required on both sides.
        EXPECT_LT(lo, -0.5) << c.what;
        EXPECT_GT(hi, 0.5) << c.what;
    }
}

TEST(GradientNoise, IsContinuous) {
    // Neighbouring samples a hundredth apart never jump.
    for (int i = 0; i < 2000; ++i) {
        double x = i * 0.37, z = i * 0.11;
        // A change of 0.05 over a step of 0.01 allows a slope of up to 5. The 2D line steps along
        // x and the 3D line along y, so both kinds of axis are covered.
        EXPECT_NEAR(gradient_noise_2d(x, z, 5), gradient_noise_2d(x + 0.01, z, 5), 0.05);
        EXPECT_NEAR(gradient_noise_3d(x, z, x, 5), gradient_noise_3d(x, z + 0.01, x, 5), 0.05);
    }
}

TEST(Noise, SameSeedSameValuesOtherSeedOtherValues) {
    NoiseParams np;
    np.offset = 50;
    np.scale = 50;
    np.spread = {100, 100, 100};
    np.seed = 329;
    np.octaves = 3;
    np.persist = 0.5;
    // a and b are built alike, other_world changes only the world's seed and other_seed below
    // changes only the seed in the parameters. Either of the two seeds must be enough to change
    // the values.
    Noise a(np, 1), b(np, 1), other_world(np, 2);
    NoiseParams np2 = np;
    np2.seed = 330;
    Noise other_seed(np2, 1);
    int differ_world = 0, differ_seed = 0;
    for (int i = 0; i < 500; ++i) {
        double x = i * 7.3, z = -i * 3.1, y = i * 0.5;
        EXPECT_EQ(a.at(x, z), b.at(x, z));
        EXPECT_EQ(a.at(x, y, z), b.at(x, y, z));
        differ_world += a.at(x, z) != other_world.at(x, z);
        differ_seed += a.at(x, z) != other_seed.at(x, z);
    }
    // Two unrelated noises may meet by chance, so 9 equal values in 500 are tolerated.
    EXPECT_GT(differ_world, 490);
    EXPECT_GT(differ_seed, 490);
}

TEST(Noise, FractalSumStaysWithinOffsetAndScale) {
    struct Case { double offset, scale; int octaves; double persist; const char* flags; };
    std::vector<Case> cases = {
        {0, 1, 1, 0.5, ""}, {50, 50, 3, 0.5, ""}, {-0.3, 0.7, 3, 0.7, ""}, {0.35, 0.2, 1, 0.5, ""},
        {0, 1, 4, 0.6, "absvalue"},
    };
    for (const auto& c : cases) {
        NoiseParams np;
        np.offset = c.offset;
        np.scale = c.scale;
        np.spread = {40, 40, 40};
        np.octaves = c.octaves;
        np.persist = c.persist;
        np.flags = c.flags;
        Noise n(np, 12345);
        // amplitude() covers the octaves alone and the scale is applied here. An amplitude of 1.75
        // with offset 50 and scale 50, for instance, would allow -37.5 to 137.5.
        double amp = n.amplitude() * std::fabs(c.scale);
        bool absvalue = std::string(c.flags) == "absvalue";
        for (int i = 0; i < 5000; ++i) {
            double v2 = n.at(i * 1.7, i * -2.3), v3 = n.at(i * 1.7, i * 0.9, i * -2.3);
            for (double v : {v2, v3}) {
                ASSERT_LE(v, c.offset + amp + 1e-9);
                // Absolute values can't be negative, so with a positive scale the sum never falls
                // below the offset. The 1e-9 allows for rounding.
                ASSERT_GE(v, absvalue ? c.offset - 1e-9 : c.offset - amp - 1e-9);
            }
        }
    }
}

// The grid kernel gives what the point-by-point evaluation gives, to the bit.
TEST(Noise, GridMatchesPointByPointExactly) {
    struct Case { const char* what; NoiseParams np; Vec3 origin, step; int nx, ny, nz; };
    // The cases differ in what a grid could get wrong: unequal spreads, several octaves, negative
    // corners and steps that aren't whole. In the second, 21 samples at step 4 span 20 x 4 = 80
    // nodes, a chunk's width with both ends included.
    const Case cases[] = {
        {"one octave, cave spreads", {0, 1, {48, 24, 48}, 34329, 1, 0.5, 2.0, ""}, {-40, -40, -40}, {1, 1, 1}, 40, 9, 7},
        {"three octaves, coarse lattice", {0, 1, {48, 24, 48}, 9931, 3, 0.5, 2.0, ""}, {80, -32, 160}, {4, 4, 4}, 21, 21, 5},
        {"ridges, negative corner", {0.2, 3, {30, 30, 30}, 7, 4, 0.6, 2.0, "absvalue"}, {-1000, 5, -999}, {1, 1, 1}, 33, 4, 6},
        {"fractional step and lacunarity", {-1, 0.5, {7.5, 11, 3}, 12, 2, 0.8, 1.7, ""}, {0.25, 0.5, -3.75}, {0.5, 0.75, 1.25}, 17, 5, 9},
    };
    for (const Case& c : cases) {
        Noise n(c.np, 424242);
        std::vector<double> g(size_t(c.nx) * c.ny * c.nz);
        n.grid(c.origin, c.step, c.nx, c.ny, c.nz, g.data());
        // i follows the grid's layout, x fastest, then y, then z.
        size_t i = 0, wrong = 0;
        for (int z = 0; z < c.nz; ++z)
            for (int y = 0; y < c.ny; ++y)
                for (int x = 0; x < c.nx; ++x, ++i) {
                    double want = n.at(c.origin.x + x * c.step.x, c.origin.y + y * c.step.y, c.origin.z + z * c.step.z);
                    // Values are compared with != and no tolerance. wrong counts every mismatch,
                    // but only the first three are printed, so a broken kernel doesn't flood the
                    // log.
                    if (g[i] != want && ++wrong <= 3) ADD_FAILURE() << c.what << " at " << x << "," << y << "," << z;
                }
        EXPECT_EQ(wrong, 0u) << c.what;
        // The 2D grid over x and z.
        std::vector<double> g2(size_t(c.nx) * c.nz);
        // The 2D form takes one step for both axes, so the expected points use step.x along z as
        // well, even where step.z differs.
        n.grid(c.origin.x, c.origin.z, c.step.x, c.nx, c.nz, g2.data());
        for (int z = 0; z < c.nz; ++z)
            for (int x = 0; x < c.nx; ++x)
                ASSERT_EQ(g2[size_t(z) * c.nx + x], n.at(c.origin.x + x * c.step.x, c.origin.z + z * c.step.x)) << c.what;
    }
}

TEST(Noise, OriginIsNotSpecial) {
    // Lattice points give 0 in plain gradient noise; the world's noise must not pin the origin.
    NoiseParams np;
    np.spread = {100, 100, 100};
    np.octaves = 1;
    int nonzero = 0;
    // Twenty seeds are tried because one alone may happen to give 0 there; at least 16 must not.
    for (uint64_t seed = 1; seed <= 20; ++seed) nonzero += Noise(np, seed).at(0.0, 0.0) != 0;
    EXPECT_GT(nonzero, 15);
}

}  // namespace
