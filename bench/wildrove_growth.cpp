// Sapling growth: the growth rule's action over a field of 1,000 tree saplings on their
// ground, next to placing the same tree schematic at the same corners directly, in the same
// iterations. Target: the rule within 2x of the direct placement (counter rule_over_direct).
#include <benchmark/benchmark.h>
#include <chrono>
#include "app/catalogue.h"
#include "engine/mapgen/mapgen.h"
#include "engine/testing/test_world.h"
#include "mods/wildrove/init.h"

using namespace tv;

namespace {

struct Field {
    tv::testing::TestWorld w{terravox::catalogue(), {"default", "stairs", "farming", "flowers", "wildrove"},
                             {{"random_seed", "3"}}};
    std::vector<Pos> saplings;
    Schematic clear;
    std::string tree_path;

    Field() {
        w.run("emerge -32 0 -32 207 15 127");
        for (int i = 0; i < 1000; ++i) saplings.push_back({i % 40 * 5, 1, i / 40 * 5});
        tree_path = wildrove::schematic_path(w.server(), "tree");
        auto tree = w.server().mapgen().schematic(tree_path);
        clear.size = (*tree)->size;
        clear.names = {"air"};
        clear.cells.assign(size_t(clear.size.x) * clear.size.y * clear.size.z, Schematic::Cell{0, 255, 0});
    }
    Pos corner(Pos p) const { return p - Pos{2, 0, 2}; }
    void reset() {
        Server& s = w.server();
        PlaceOptions force;
        force.force = true;
        for (Pos p : saplings) {
            s.mapgen().place_schematic(s, corner(p), clear, force);
            s.set_node(p - Pos{0, 1, 0}, Node("wildrove:green_dirt"));
            s.set_node(p, Node("wildrove:tree_sapling"));
        }
    }
};

Field& field() {
    static Field f;
    return f;
}

void BM_GrowthAgainstDirectPlacement(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Field& f = field();
    Server& s = f.w.server();
    double rule = 0, direct = 0;
    for (auto _ : state) {
        f.reset();
        auto t0 = Clock::now();
        for (Pos p : f.saplings) wildrove::grow_sapling(s, p);
        auto t1 = Clock::now();
        f.reset();
        auto t2 = Clock::now();
        PlaceOptions opt;
        for (Pos p : f.saplings) {
            s.set_node(p, Node("air"));
            s.mapgen().place_schematic(s, f.corner(p), f.tree_path, opt);
        }
        auto t3 = Clock::now();
        rule += std::chrono::duration<double>(t1 - t0).count();
        direct += std::chrono::duration<double>(t3 - t2).count();
    }
    if (s.get_node(f.saplings.back()).name != "default:tree") state.SkipWithError("the saplings did not grow");
    state.counters["rule_over_direct"] = rule / direct;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.saplings.size()));
}
BENCHMARK(BM_GrowthAgainstDirectPlacement)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
