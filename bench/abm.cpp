// One scan of the periodic node rules over 100 loaded blocks (5x4x5) of land: stone with
// ores and gravel, dirt under grass, ponds, trees with leaves, flowers, papyrus by the
// water, cactus on sand, lava in a cave. Twelve rules as a game registers them, most with
// group names and neighbours. Argument 1: the scan the server runs; 0: the plain scan
// (every node, map lookups), in the same run for comparison.
#include <benchmark/benchmark.h>
#include <cmath>
#include "engine/core/random.h"
#include "engine/sim/scheduler.h"
#include "engine/sim/tests/world_fixture.h"

using namespace tv;
using namespace world_fixture;

namespace {

// The land and the world that holds it. The order of the members matters: actions is declared
// before w because building w calls rules(), whose callbacks count into actions. Those callbacks
// keep the address of this object, so a Land must stay where it was built.
struct Land {
    int actions = 0;
    tv::testing::TestWorld w{{world_package(), rules()}, {}, {{"seed", "7"}, {"mg_name", "singlenode"}, {"random_seed", "5"}}};

    // Called while w is still being constructed, so it only captures this; the callback works on
    // the server it is handed and not on s().
    PackageDef rules() {
        return tv::testing::test_package("ab", [this](Server& s) {
            auto& r = s.registry();
            struct Def { const char* name; Groups groups; };
            const Def defs[] = {
                {"ab:stone", {{"cracky", 3}, {"stone", 1}}}, {"ab:cobble", {{"cracky", 3}, {"stone", 2}}},
                {"ab:mossycobble", {{"cracky", 3}}}, {"ab:stone_with_coal", {{"cracky", 3}}},
                {"ab:gravel", {{"crumbly", 2}, {"falling_node", 1}}}, {"ab:dirt", {{"crumbly", 3}, {"soil", 1}}},
                {"ab:dirt_with_grass", {{"crumbly", 3}, {"soil", 1}, {"spreading_dirt_type", 1}}},
                {"ab:sand", {{"crumbly", 3}, {"sand", 1}, {"falling_node", 1}}},
                {"ab:water_source", {{"water", 3}, {"liquid", 3}}}, {"ab:lava_source", {{"lava", 3}, {"liquid", 2}}},
                {"ab:tree", {{"tree", 1}, {"choppy", 2}}}, {"ab:leaves", {{"leaves", 1}, {"leafdecay", 3}}},
                {"ab:sapling", {{"sapling", 1}, {"attached_node", 1}}}, {"ab:flower", {{"flora", 1}, {"flower", 1}}},
                {"ab:papyrus", {{"snappy", 3}}}, {"ab:cactus", {{"choppy", 3}}}, {"ab:fire", {{"fire", 1}}},
            };
            for (const Def& d : defs) {
                NodeDef n;
                n.name = d.name;
                n.groups = d.groups;
                r.register_node(n);
            }
            struct Rule { const char* label; std::vector<std::string> nodes, neighbors; int chance; };
            const Rule rules[] = {
                {"grass spread", {"ab:dirt"}, {"group:spreading_dirt_type"}, 50},
                {"grass covered", {"group:spreading_dirt_type"}, {}, 50},
                {"leaf decay", {"group:leafdecay"}, {}, 10},
                {"lava cooling", {"group:lava"}, {"group:water"}, 1},
                {"flower spread", {"group:flora"}, {"group:soil", "group:sand"}, 96},
                {"moss growth", {"ab:cobble"}, {"group:water"}, 200},
                {"sapling growth", {"group:sapling"}, {}, 5},
                {"papyrus growth", {"ab:papyrus"}, {"ab:dirt", "ab:dirt_with_grass"}, 71},
                {"cactus growth", {"ab:cactus"}, {"group:sand"}, 83},
                {"fire spread", {"group:flammable"}, {"group:fire"}, 16},
                {"fire out", {"group:fire"}, {"group:puts_out_fire"}, 1},
                {"coal glint", {"ab:stone_with_coal"}, {"air"}, 500},
            };
            for (const Rule& rule : rules) {
                AbmDef a;
                a.label = rule.label;
                a.nodenames = rule.nodes;
                a.neighbors = rule.neighbors;
                // Equal to the 1.0 that each benchmark iteration passes to the scan; change the
                // two together.
                a.interval = 1;
                a.chance = rule.chance;
                // Counts and changes nothing, so the land stays the same from one scan to the next
                // and the time goes into finding matches, not into acting on them.
                a.action = [this](Server&, Pos, const Node&, int, int) { ++actions; };
                s.register_abm(a);
            }
        });
    }

    Server& s() { return w.server(); }

    Land() {
        Server& sv = s();
        // 80 x 64 x 80 nodes, which at 16 to a block gives the 5 x 4 x 5 = 100 blocks the
        // benchmark checks for.
        make_blocks(sv, {-48, -32, -48}, {31, 31, 31});
        auto id = [&](const char* n) { return sv.registry().id_of(n); };
        Rng rng;
        // A fixed seed, so that the fast and the plain scan work on the same land.
        rng.seed(3);
        for (int z = -48; z <= 31; ++z)
            for (int x = -48; x <= 31; ++x) {
                // Between -10 and 10, cut towards zero. At x = 0, z = 0 it is 6 * 0 + 5 * 1 = 5:
                // rock below y = 2, soil from 2 to 4, the surface at 5 and plants at 6.
                int height = int(6 * std::sin(x * 0.09) + 5 * std::cos(z * 0.11));
                bool sandy = x > 12 && z > 12;
                for (int y = -32; y <= 31; ++y) {
                    content_t c = CONTENT_AIR;
                    if (y < height - 3) {
                        int r = int(rng.range(1, 100));
                        // One node in a hundred is coal, one is gravel, the rest is stone.
                        c = r == 1 ? id("ab:stone_with_coal") : r == 2 ? id("ab:gravel") : id("ab:stone");
                        // A tunnel along the whole z axis, x from -9 to -1 and y from -27 to -25,
                        // with lava on its lowest layer and air above. Rock reaches at least up to
                        // y = -14, so the tunnel is always enclosed.
                        if (y < -24 && y > -28 && x > -10 && x < 0) c = y == -27 ? id("ab:lava_source") : CONTENT_AIR;
                    } else if (y < height) {
                        c = sandy ? id("ab:sand") : id("ab:dirt");
                    } else if (y == height) {
                        // Off the sand, a surface lower than -2 becomes water, and the condition
                        // on the plant layer keeps plants off it.
                        c = sandy ? id("ab:sand") : height < -2 ? id("ab:water_source") : id("ab:dirt_with_grass");
                    } else if (y == height + 1 && height >= -2) {
                        int r = int(rng.range(1, 200));
                        // Of 200 draws, 1 to 3 give a flower, 4 a cactus or a sapling, 5 papyrus
                        // and 6 a tree; the last two grow only off the sand.
                        c = r < 4 ? id("ab:flower") : r == 4 ? (sandy ? id("ab:cactus") : id("ab:sapling")) : CONTENT_AIR;
                        if (r == 5 && !sandy) c = id("ab:papyrus");
                        if (r == 6 && !sandy) {
                            // A trunk of four nodes, then three 5 x 5 layers of leaves without
                            // their middle, 72 in all, starting level with the top of the trunk.
                            for (int t = 0; t < 4 && y + t <= 31; ++t) sv.map().set({x, y + t, z}, MapNode{id("ab:tree"), 0, 0});
                            for (int dx = -2; dx <= 2; ++dx)
                                for (int dz = -2; dz <= 2; ++dz)
                                    for (int dy = 3; dy <= 5; ++dy)
                                        if ((dx || dz) && y + dy <= 31)
                                            sv.map().set({x + dx, y + dy, z + dz}, MapNode{id("ab:leaves"), 0, 0});
                            // Skips the set below, which would replace the foot of the trunk with
                            // air.
                            continue;
                        }
                    } else {
                        continue;  // leave air, trees and leaves as they are
                    }
                    sv.map().set({x, y, z}, MapNode{c, 0, 0});
                }
            }
    }
};

// Building the land stays outside the timed loop. Both variants go through the same loop, and the
// argument only picks the function to call.
void BM_RuleScan100Blocks(benchmark::State& state) {
    Land land;
    if (land.s().map().block_count() != 100) state.SkipWithError(("expected 100 loaded blocks, not " + std::to_string(land.s().map().block_count())).c_str());
    const bool fast = state.range(0) != 0;
    for (auto _ : state) (fast ? run_abms : run_abms_plain)(land.s(), 1.0);
    // An average, since actions adds up over all the scans.
    state.counters["actions_per_scan"] = double(land.actions) / double(state.iterations());
    state.counters["blocks"] = double(land.s().map().block_count());
}
// Every repetition builds its own Land, and only the summary over the three is printed.
BENCHMARK(BM_RuleScan100Blocks)->ArgName("fast")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
