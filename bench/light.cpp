// Light updates in a loaded area of 3x3x3 blocks (48 nodes a side) with a floor, a roof
// and a few pillars: placing and removing a light source, shading a sun column, and
// lighting a block as it loads.
#include <benchmark/benchmark.h>
#include "engine/sim/tests/world_fixture.h"

using namespace tv;
using namespace world_fixture;

namespace {

struct Area {
    tv::testing::TestWorld w{{world_package()}, {}, quiet_world()};
    Area() {
        Server& s = w.server();
        make_blocks(s, {0, 0, 0}, {47, 47, 47});
        fill(s, {0, 0, 0}, {47, 3, 47}, "wt:stone");
        fill(s, {10, 20, 10}, {37, 20, 37}, "wt:stone");   // a roof
        for (int x = 12; x < 36; x += 6) fill(s, {x, 4, 12}, {x, 19, 12}, "wt:stone");
    }
    Server& s() { return w.server(); }
};

void BM_LightSourcePlaceAndRemove(benchmark::State& state) {
    Area a;
    const Pos spots[] = {{24, 10, 24}, {5, 10, 5}, {24, 30, 24}};
    Pos p = spots[state.range(0)];
    for (auto _ : state) {
        a.s().set_node(p, Node("wt:torch"));
        a.s().set_node(p, Node("air"));
    }
    benchmark::DoNotOptimize(a.s().get_node_light(p));
}
// 0: under the roof (night light only grows); 1: in the open; 2: above the roof.
BENCHMARK(BM_LightSourcePlaceAndRemove)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_SunColumnShadeAndOpen(benchmark::State& state) {
    Area a;
    for (auto _ : state) {
        a.s().set_node({5, 47, 5}, Node("wt:stone"));
        a.s().set_node({5, 47, 5}, Node("air"));
    }
}
BENCHMARK(BM_SunColumnShadeAndOpen)->Unit(benchmark::kMicrosecond);

void BM_LightBlockAsItLoads(benchmark::State& state) {
    Area a;
    for (auto _ : state) light_block_loaded(a.s(), *a.s().map().get_block({1, 1, 1}));
}
BENCHMARK(BM_LightBlockAsItLoads)->Unit(benchmark::kMicrosecond);

void BM_LightWholeArea(benchmark::State& state) {
    Area a;
    auto blocks = a.s().map().loaded_blocks();
    for (auto _ : state) relight_blocks(a.s(), blocks);
}
BENCHMARK(BM_LightWholeArea)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
