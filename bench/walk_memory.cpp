// Memory of a player walking 2,000 nodes in a straight line on generated land, loading as
// it goes at walking pace (4 nodes a second): the heap in use at its peak next to the heap
// at the first 200 nodes. Target: peak within 2x; "ratio" reports it. The same walk with
// unloading off ("unloading:0") shows what it saves.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>

#include "app/catalogue.h"
#include "engine/testing/test_world.h"

namespace {

double heap_mb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

void BM_WalkMemory(benchmark::State& state) {
    const bool unloading = state.range(0) != 0;
    double at_200 = 0, peak = 0, end = 0;
    size_t blocks = 0;
    for (auto _ : state) {
        tv::testing::TestWorld w(terravox::catalogue(), {"default"},
                                 {{"mg_name", "v7"}, {"seed", "7"}, {"creatures_spawn", "false"},
                                  {"server_unload_unused_data_timeout", unloading ? "29" : "1000000000"}});
        w.run("join walker");
        double start = heap_mb();
        for (int x = 0; x <= 2000; x += 4) {
            w.run("tp walker " + std::to_string(x) + " 30 0\nstep 1");
            double used = heap_mb() - start;
            if (x == 200) at_200 = used;
            peak = std::max(peak, used);
            end = used;
        }
        blocks = w.server().map().block_count();
    }
    state.counters["heap_at_200_MB"] = at_200;
    state.counters["heap_peak_MB"] = peak;
    state.counters["heap_end_MB"] = end;
    state.counters["blocks_end"] = double(blocks);
    state.counters["ratio"] = at_200 > 0 ? peak / at_200 : 0;
}
BENCHMARK(BM_WalkMemory)->ArgName("unloading")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
