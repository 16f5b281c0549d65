// Map generation with the biome package: one 80x80x80 chunk at the surface with its 22
// biomes, 33 decorations and the palm hook, next to evaluating only the terrain's noise for
// the same chunks in the same iterations. Target: generation within 3x of its noise (counter
// gen_over_noise; full_over_noise adds inserting the blocks, the chunk hooks and light).
#include <benchmark/benchmark.h>
#include <chrono>
#include "app/catalogue.h"
#include "engine/mapgen/mapgen.h"
#include "engine/testing/test_world.h"

using namespace tv;

namespace {

struct Bench {
    tv::testing::TestWorld world{terravox::catalogue(), {"default", "stairs", "farming", "flowers", "wildrove"},
                                 {{"seed", "1234"}, {"mg_name", "v7"}}};
    Server& s = world.server();
    int next = 0;
    Pos chunk() {
        int i = next++;
        return {i % 64 - 32, 0, i / 64};
    }
};

Bench& bench() {
    static Bench b;
    return b;
}

void BM_WildroveGenerationAgainstNoise(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Bench& b = bench();
    b.next = 0;
    double noise = 0, gen = 0, full = 0, sum = 0;
    for (auto _ : state) {
        Pos c = b.chunk();
        auto t0 = Clock::now();
        sum += b.s.mapgen().evaluate_noise(b.s, c);
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(b.s.mapgen().generate_nodes_only(b.s, c));
        auto t2 = Clock::now();
        b.s.mapgen().generate_block(b.s, {c.x * CHUNK_BLOCKS, c.y * CHUNK_BLOCKS, c.z * CHUNK_BLOCKS});
        auto t3 = Clock::now();
        b.s.map().clear();  // keep memory flat; nothing is saved
        noise += std::chrono::duration<double>(t1 - t0).count();
        gen += std::chrono::duration<double>(t2 - t1).count();
        full += std::chrono::duration<double>(t3 - t2).count();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["gen_over_noise"] = gen / noise;
    state.counters["full_over_noise"] = full / noise;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WildroveGenerationAgainstNoise)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
