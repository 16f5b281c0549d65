// The old ore placer on a small fixture of stone with dirt spots.
#include <cmath>
#include <limits>
#include <set>
#include "engine/core/random.h"
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using tv::Pos;

// The text that marks one deprecation warning in the log; the tests count the lines containing it.
const std::string warning = "log: action: WARNING: default.generate_ore is deprecated";
const Pos fixture_min{0, 0, 0}, fixture_max{15, 15, 15};

// A step along any axis changes the sum by 1, 2 or 3, so no two dirt spots touch face to face. (1,
// 0, 2) gives 7 and is dirt.
bool dirt_spot(Pos p) { return (p.x + 2 * p.y + 3 * p.z) % 7 == 0; }

// All 4096 nodes are written again, which also wipes the ore an earlier case left behind.
void build_fixture(tv::testing::TestWorld& w) {
    for (int x = fixture_min.x; x <= fixture_max.x; ++x)
        for (int y = fixture_min.y; y <= fixture_max.y; ++y)
            for (int z = fixture_min.z; z <= fixture_max.z; ++z)
                w.server().set_node({x, y, z}, tv::Node(dirt_spot({x, y, z}) ? "default:dirt" : "default:stone"));
}

// The arguments of one generate_ore call. chunks_per_volume is clusters per node, chunk_size is
// the edge of a cluster cube, and ore_per_chunk sets how thinly the cube is filled.
struct Call {
    Pos minp, maxp;
    uint64_t seed;
    double chunks_per_volume;
    int chunk_size, ore_per_chunk, height_min, height_max;
};

// The documented placement, drawn independently: the positions that should turn to ore.
std::set<Pos> expected_ore(const Call& c) {
    std::set<Pos> out;
    if (c.maxp.y < c.height_min || c.minp.y > c.height_max) return out;
    int y_min = std::max(c.minp.y, c.height_min), y_max = std::min(c.maxp.y, c.height_max);
    // The cluster must be strictly lower than the clamped window: size 3 in the layers 4 to 6
    // already places nothing.
    if (c.chunk_size >= y_max - y_min + 1) return out;
    int64_t volume = int64_t(c.maxp.x - c.minp.x + 1) * (y_max - y_min + 1) * (c.maxp.z - c.minp.z + 1);
    tv::PseudoRandom pr{int64_t(c.seed)};
    // The whole fixture at 1/256 gives 4096 / 256 = 16 clusters; a fraction is dropped.
    int64_t clusters = int64_t(std::floor(c.chunks_per_volume * double(volume)));
    // Integer division: size 3 with 5 ores gives 27 / 5 = 5, so each node has one chance in five.
    // ore_per_chunk must not be 0 here, and the impossible calls below never come through this
    // function.
    int64_t inverse_chance = int64_t(c.chunk_size) * c.chunk_size * c.chunk_size / c.ore_per_chunk;
    for (int64_t i = 0; i < clusters; ++i) {
        // The height is drawn before x and z. The upper bound keeps the cube inside: with y_max 15
        // and size 3 the highest start is 13, filling 13 to 15.
        int y0 = int(pr.next(y_min, y_max - c.chunk_size + 1));
        int x0 = int(pr.next(c.minp.x, c.maxp.x - c.chunk_size + 1));
        int z0 = int(pr.next(c.minp.z, c.maxp.z - c.chunk_size + 1));
        for (int x = 0; x < c.chunk_size; ++x)
            for (int y = 0; y < c.chunk_size; ++y)
                for (int z = 0; z < c.chunk_size; ++z) {
                    Pos p{x0 + x, y0 + y, z0 + z};
                    // The draw stands first in the condition, so a dirt node uses up a number too.
                    // Testing for dirt first would shift all later draws.
                    if (pr.next(1, inverse_chance) == 1 && !dirt_spot(p)) out.insert(p);
                }
    }
    return out;
}

// The search reaches 8 nodes past the fixture to catch ore placed outside it. As a set, the result
// compares with expected_ore regardless of the order found.
std::set<Pos> ore_in_fixture(tv::testing::TestWorld& w) {
    auto found = w.server().find_nodes_in_area(fixture_min - Pos{8, 8, 8}, fixture_max + Pos{8, 8, 8}, {"default:stone_with_coal"});
    return {found.begin(), found.end()};
}

// The count covers the world's whole log, so callers compare it before and after a call.
size_t warnings(tv::testing::TestWorld& w) { return w.lines_with(warning).size(); }

void place(tv::testing::TestWorld& w, const Call& c) {
    default_::generate_ore(w.server(), "default:stone_with_coal", "default:stone", c.minp, c.maxp, c.seed,
                           c.chunks_per_volume, c.chunk_size, c.ore_per_chunk, c.height_min, c.height_max);
}

TEST(OldOrePlacer, PlacesClustersInTheWindow) {
    auto w = default_test::base_world({"default"}, {{"mg_name", "singlenode"}});
    struct Case { const char* what; Call call; int lowest_y, highest_y; };
    // The cases vary the rounding as well: size 2 with 8 ores gives a chance of 1 in 1, which
    // fills whole cubes except for dirt. The single-node case makes 140 clusters from 2816 nodes,
    // with 140.8 rounded down.
    const Case cases[] = {
        {"whole fixture", {fixture_min, fixture_max, 42, 1.0 / 256, 3, 5, -31000, 31000}, 0, 15},
        {"dense small clusters", {fixture_min, fixture_max, 7, 1.0 / 64, 2, 8, -31000, 31000}, 0, 15},
        {"clamped to y 4..9", {fixture_min, fixture_max, 42, 1.0 / 64, 3, 9, 4, 9}, 4, 9},
        {"single-node clusters", {fixture_min, fixture_max, 3, 0.05, 1, 1, 2, 12}, 2, 12},
        {"part of the fixture", {{2, 0, 3}, {9, 15, 12}, 99, 1.0 / 100, 3, 6, -31000, 31000}, 0, 15},
        {"seed at the top of the range", {fixture_min, fixture_max, UINT64_MAX - 3, 1.0 / 256, 3, 5, -31000, 31000}, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build_fixture(*w);
        std::set<Pos> want = expected_ore(c.call);
        ASSERT_FALSE(want.empty()) << "a case that places nothing proves nothing";
        size_t before = warnings(*w);
        place(*w, c.call);
        EXPECT_EQ(warnings(*w), before + 1);
        std::set<Pos> got = ore_in_fixture(*w);
        EXPECT_EQ(got, want);
        for (Pos p : got) {
            EXPECT_GE(p.y, c.lowest_y);
            EXPECT_LE(p.y, c.highest_y);
            EXPECT_FALSE(dirt_spot(p)) << "only stone turns to ore";
        }
        // The same seed again changes nothing more: every chosen node is ore already.
        place(*w, c.call);
        EXPECT_EQ(ore_in_fixture(*w), want);
    }
}

TEST(OldOrePlacer, ImpossibleCallsReturnQuietly) {
    auto w = default_test::base_world({"default"}, {{"mg_name", "singlenode"}});
    // NaN makes every ordered comparison false, so a check such as "not above zero" has to be
    // phrased to catch it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* what; Call call; };
    // Some cases would break the arithmetic if let through: 28 ores in 27 nodes make the chance 1
    // in 0, and size 3 in a chunk two nodes wide leaves starts from 0 to -1.
    const Case cases[] = {
        {"window above the chunk", {fixture_min, fixture_max, 1, 0.1, 3, 5, 16, 40}},
        {"window below the chunk", {fixture_min, fixture_max, 1, 0.1, 3, 5, -40, -1}},
        {"cluster as tall as the window", {fixture_min, fixture_max, 1, 0.1, 3, 5, 4, 6}},
        {"no ore per cluster", {fixture_min, fixture_max, 1, 0.1, 3, 0, -31000, 31000}},
        {"negative ore per cluster", {fixture_min, fixture_max, 1, 0.1, 3, -4, -31000, 31000}},
        {"more ore than the cluster holds", {fixture_min, fixture_max, 1, 0.1, 3, 28, -31000, 31000}},
        {"cluster wider than the chunk", {{0, 0, 0}, {1, 15, 15}, 1, 0.1, 3, 5, -31000, 31000}},
        {"cluster deeper than the chunk", {{0, 0, 0}, {15, 15, 2}, 1, 0.1, 4, 5, -31000, 31000}},
        {"no cluster size", {fixture_min, fixture_max, 1, 0.1, 0, 1, -31000, 31000}},
        {"negative cluster size", {fixture_min, fixture_max, 1, 0.1, -2, 1, -31000, 31000}},
        {"no clusters", {fixture_min, fixture_max, 1, 0, 3, 5, -31000, 31000}},
        {"negative clusters", {fixture_min, fixture_max, 1, -0.5, 3, 5, -31000, 31000}},
        {"clusters not a number", {fixture_min, fixture_max, 1, nan, 3, 5, -31000, 31000}},
    };
    // Building once is enough, because no case may change a node. Ore placed by one case would
    // still be seen in those after it.
    build_fixture(*w);
    for (const Case& c : cases) {
        size_t before = warnings(*w);
        place(*w, c.call);
        EXPECT_EQ(warnings(*w), before + 1) << c.what << ": the warning comes on every call";
        EXPECT_TRUE(ore_in_fixture(*w).empty()) << c.what;
    }
}

}  // namespace
