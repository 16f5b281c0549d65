/*
 * Checks that both generators repeat their sequence for a given seed and keep to the requested
 * bounds, in either order and up to the full int64_t range. The seeds are fixed, so the
 * statistical limits give the same outcome on each run.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tv {
namespace {

constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t MAX = std::numeric_limits<int64_t>::max();

TEST(PseudoRandom, SameSeedSameSequence) {
    const int64_t seeds[] = {0, 1, -1, 42, MIN, MAX};
    for (int64_t seed : seeds) {
        PseudoRandom a(seed), b(seed);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(a.next(-1000, 1000), b.next(-1000, 1000));
    }
    PseudoRandom a(1), b(2);
    // Two different streams may agree by chance now and then, so a few equal draws out of 100 are
    // tolerated.
    int same = 0;
    for (int i = 0; i < 100; ++i) same += a.next() == b.next();
    EXPECT_LT(same, 10);
}

TEST(PseudoRandom, StaysInRange) {
    struct Case { int64_t a, b; };
    // MIN to MAX holds 2^64 values, one more than a uint64_t can count, so a span computed as hi -
    // lo + 1 wraps to 0 here.
    const Case cases[] = {{0, 0}, {1, 6}, {6, 1}, {-5, 5}, {MIN, MAX}, {MAX, MIN}, {MIN, MIN + 1},
                          {MAX - 1, MAX}, {MIN, 0}, {-1, MAX}};
    PseudoRandom pr(7);
    for (const auto& c : cases) {
        int64_t lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        for (int i = 0; i < 200; ++i) {
            int64_t v = pr.next(c.a, c.b);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
        }
    }
    for (int i = 0; i < 1000; ++i) {
        int64_t v = pr.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST(PseudoRandom, EveryValueOfASmallRangeComesUp) {
    PseudoRandom pr(123);
    std::vector<int> seen(6, 0);
    // Subtracting 1 maps the draws 1 to 6 onto the indexes 0 to 5. With 6000 draws each value is
    // expected about 1000 times, and the limits below allow 200 either way.
    for (int i = 0; i < 6000; ++i) ++seen[size_t(pr.next(1, 6) - 1)];
    for (int n : seen) {
        EXPECT_GT(n, 800);
        EXPECT_LT(n, 1200);
    }
}

TEST(Rng, RangeAndUnit) {
    Rng a(5), b(5);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.range(-3, 3), b.range(-3, 3));
    for (int i = 0; i < 1000; ++i) {
        int64_t v = a.range(10, -10);
        ASSERT_GE(v, -10);
        ASSERT_LE(v, 10);
        double u = a.unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // The result is dropped because any int64_t is in range; the call mixes the widest span
        // into the sequence.
        a.range(MIN, MAX);
    }
}

}  // namespace
}  // namespace tv
