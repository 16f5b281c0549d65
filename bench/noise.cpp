// The noise kernel over an 80x80x80 grid of nodes: the grid evaluation next to evaluating
// each point on its own (the reference), in the same run, at one and three octaves.
// Target: grid_speedup at least 1.6 at both.
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>
#include "engine/mapgen/noise.h"

using namespace tv;

namespace {

constexpr int N = 80;

void BM_NoiseGridAgainstPoints(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    NoiseParams np{0, 1, {48, 24, 48}, 34329, int(state.range(0)), 0.5, 2.0, ""};
    Noise noise(np, 1234);
    std::vector<double> out(size_t(N) * N * N);
    double grid = 0, points = 0, sum = 0;
    int chunk = 0;
    for (auto _ : state) {
        Vec3 origin{double(chunk * N), -32, double(-chunk * N)};
        ++chunk;
        auto t0 = Clock::now();
        noise.grid(origin, {1, 1, 1}, N, N, N, out.data());
        auto t1 = Clock::now();
        size_t i = 0;
        for (int z = 0; z < N; ++z)
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x, ++i) out[i] -= noise.at(origin.x + x, origin.y + y, origin.z + z);
        auto t2 = Clock::now();
        for (double v : out) sum += v;  // zero: the two agree
        grid += std::chrono::duration<double>(t1 - t0).count();
        points += std::chrono::duration<double>(t2 - t1).count();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["grid_ms"] = 1000 * grid / double(state.iterations());
    state.counters["points_ms"] = 1000 * points / double(state.iterations());
    state.counters["grid_speedup"] = points / grid;
    state.counters["M_samples_per_s_grid"] = double(N) * N * N * double(state.iterations()) / grid / 1e6;
}
BENCHMARK(BM_NoiseGridAgainstPoints)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
