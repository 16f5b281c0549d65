// Map generation: one 80x80x80 chunk with a registration like the game's (10 ores, 20
// biomes, 30 decorations), next to evaluating only the terrain's noise for the same chunks
// in the same run. Target: generation within 3x of its noise (counter gen_over_noise of
// BM_GenerationAgainstNoise; full_over_noise adds inserting the blocks and computing their
// light). items_per_second is chunks per second on one core.
// BM_EmergeBoxAgainstRow: a tall box of chunks costs per chunk what a row does.
// BM_EmergeAllCoresAgainstOne: a 64-chunk emerge on every core next to one core. Target:
// all_over_one_speedup at least 6 on 8 or more cores (counter cores).
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include "engine/mapgen/tests/fixture.h"

using namespace tv;
using namespace mapgen_fixture;

namespace {

Schematic tree_schematic() {
    Schematic s;
    s.size = {5, 7, 5};
    s.names = {"air", "fx:tree", "fx:leaves"};
    s.cells.assign(size_t(5 * 7 * 5), Schematic::Cell{0, 0, 0});
    for (int y = 0; y < 5; ++y) s.cells[s.index(2, y, 2)] = {1, 255, 0};
    for (int y = 3; y < 7; ++y)
        for (int z = 0; z < 5; ++z)
            for (int x = 0; x < 5; ++x)
                if (s.cells[s.index(x, y, z)].name == 0) s.cells[s.index(x, y, z)] = {2, uint8_t(y == 6 ? 160 : 230), 0};
    return s;
}

void realistic(Server& s) {
    MapGenerator& g = s.mapgen();
    const char* tops[] = {"fx:grass", "fx:snowdirt", "fx:desert_sand", "fx:sand", "fx:dirt"};
    for (int i = 0; i < 20; ++i) {
        BiomeDef b;
        b.name = "biome" + std::to_string(i);
        b.node_top = tops[i % 5];
        b.depth_top = 1 + i % 3;
        b.node_filler = i % 4 == 0 ? "fx:gravel" : "fx:dirt";
        b.depth_filler = 2 + i % 5;
        b.y_min = i == 0 ? -31000 : 1 + i % 4;
        b.y_max = i == 0 ? 3 : 40 + 5 * i;
        b.heat_point = (i * 37) % 100;
        b.humidity_point = (i * 53) % 100;
        if (i % 7 == 3) b.heat_point = 10, b.humidity_point = 40;  // some tied points
        g.register_biome(b);
    }
    NoiseParams blob_noise{0.35, 0.2, {5, 5, 5}, 0, 1, 0.5, 2.0, ""};
    const char* blobs[] = {"fx:clay", "fx:sand", "fx:dirt", "fx:gravel"};
    for (int i = 0; i < 4; ++i) {
        OreDef o;
        o.ore_type = "blob";
        o.ore = blobs[i];
        o.wherein = {"fx:stone"};
        o.clust_scarcity = 24 * 24 * 24;
        o.clust_size = 7;
        o.y_min = -31000;
        o.y_max = 31000;
        blob_noise.seed = 100 + i;
        o.noise_params = blob_noise;
        g.register_ore(o);
    }
    struct Scatter { const char* ore; int scarcity, count, size; };
    const Scatter scatters[] = {{"fx:coal", 512, 8, 3}, {"fx:coal", 13824, 27, 6}, {"fx:iron", 1728, 3, 2},
                                {"fx:iron", 729, 5, 3}, {"fx:cobble", 5832, 3, 2}, {"fx:ice", 2744, 5, 3}};
    for (const auto& sc : scatters) {
        OreDef o;
        o.ore = sc.ore;
        o.wherein = {"fx:stone"};
        o.clust_scarcity = sc.scarcity;
        o.clust_num_ores = sc.count;
        o.clust_size = sc.size;
        g.register_ore(o);
    }
    auto tree = std::make_shared<const Schematic>(tree_schematic());
    const double schematic_fill[] = {0.01, 0.015, 0.04, 0.01, 0.07, 0.012, 0.01, 0.3, 0.025, 0.025, 0.03, 0.005, 0.005, 0.004, 0.01};
    for (int i = 0; i < 15; ++i) {
        DecoDef d;
        d.deco_type = "schematic";
        d.place_on = {tops[i % 5]};
        d.sidelen = 80;
        d.fill_ratio = schematic_fill[i];
        d.biomes = {"biome" + std::to_string(i), "biome" + std::to_string(i + 5)};
        d.schematic_data = tree;
        d.flags = "place_center_x, place_center_z";
        g.register_decoration(d);
    }
    const double simple_fill[] = {0.006, 0.055, 0.25, 0.015, 0.03, 0.05, 0.02, 0.2, 0.05, 0.01, 0.01, 0.015, 0.18, 0.4, 0.8};
    for (int i = 0; i < 15; ++i) {
        DecoDef d;
        d.place_on = {tops[i % 5], tops[(i + 1) % 5]};
        d.sidelen = 80;
        d.fill_ratio = simple_fill[i];
        d.biomes = {"biome" + std::to_string(i), "biome" + std::to_string(19 - i)};
        d.decoration = i % 3 == 0 ? std::vector<std::string>{"fx:reed"} : std::vector<std::string>{"fx:flower", "fx:marker"};
        d.height_max = i % 3 == 0 ? 4 : 1;
        if (i == 14) d.spawn_by = {"fx:water"};
        g.register_decoration(d);
    }
}

struct Bench {
    tv::testing::TestWorld world{{fixture_package(realistic)}, {}, world_settings("1234", "v7")};
    Server& s = world.server();
    int next = 0;
    Pos chunk() { return {next++ % 64 - 32, 0, next / 64}; }
};

Bench& bench() {
    static Bench b;
    return b;
}

void BM_GenerateChunk(benchmark::State& state) {
    Bench& b = bench();
    b.next = 0;
    for (auto _ : state) {
        Pos c = b.chunk();
        b.s.mapgen().generate_block(b.s, {c.x * CHUNK_BLOCKS, c.y * CHUNK_BLOCKS, c.z * CHUNK_BLOCKS});
        state.PauseTiming();
        b.s.map().clear();  // keep memory flat; nothing is saved
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateChunk)->Unit(benchmark::kMillisecond);

// The generator's own work: terrain, caves, ores and decorations, without inserting the
// blocks into the map or computing light.
void BM_GenerateChunkNodes(benchmark::State& state) {
    Bench& b = bench();
    b.next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(b.s.mapgen().generate_nodes_only(b.s, b.chunk()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateChunkNodes)->Unit(benchmark::kMillisecond);

void BM_ChunkNoiseOnly(benchmark::State& state) {
    Bench& b = bench();
    b.next = 0;
    double sum = 0;
    for (auto _ : state) sum += b.s.mapgen().evaluate_noise(b.s, b.chunk());
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChunkNoiseOnly)->Unit(benchmark::kMillisecond);

// Both measured on the same chunks in the same iterations.
void BM_GenerationAgainstNoise(benchmark::State& state) {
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
        b.s.map().clear();
        noise += std::chrono::duration<double>(t1 - t0).count();
        gen += std::chrono::duration<double>(t2 - t1).count();
        full += std::chrono::duration<double>(t3 - t2).count();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["gen_over_noise"] = gen / noise;
    state.counters["full_over_noise"] = full / noise;
}
BENCHMARK(BM_GenerationAgainstNoise)->Unit(benchmark::kMillisecond);

// Emerging a 4x4x4 box of chunks (stacked: each layer arrives on the one below) next to a
// row of 64 chunks, per chunk, each on a fresh world. Target: box_over_row within 1.3.
void BM_EmergeBoxAgainstRow(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto emerge = [](Pos chunks) {
        tv::testing::TestWorld world{{fixture_package(realistic)}, {}, world_settings("1234", "v7")};
        Server& s = world.server();
        auto t0 = Clock::now();
        for (int y = 0; y < chunks.y; ++y)  // bottom-up, the costly order for light
            for (int z = 0; z < chunks.z; ++z)
                for (int x = 0; x < chunks.x; ++x)
                    s.load_area(MapGenerator::chunk_min({x, y - 1, z}), MapGenerator::chunk_max({x, y - 1, z}));
        return std::chrono::duration<double>(Clock::now() - t0).count() / (chunks.x * chunks.y * chunks.z);
    };
    double box = 0, row = 0;
    for (auto _ : state) {
        box += emerge({4, 4, 4});
        row += emerge({64, 1, 1});
    }
    state.counters["box_ms_per_chunk"] = 1000 * box / double(state.iterations());
    state.counters["row_ms_per_chunk"] = 1000 * row / double(state.iterations());
    state.counters["box_over_row"] = box / row;
}
BENCHMARK(BM_EmergeBoxAgainstRow)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same 4x4x4 box of chunks through the console's emerge, on a fresh world each time,
// with mapgen_threads at the machine's cores and at 1.
void BM_EmergeAllCoresAgainstOne(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    auto emerge = [](unsigned threads) {
        tv::testing::TestWorld world{{fixture_package(realistic)}, {}, world_settings("1234", "v7")};
        world.run("setting mapgen_threads " + std::to_string(threads));
        auto t0 = Clock::now();
        auto out = world.run("emerge -32 -192 -32 287 127 287");
        double t = std::chrono::duration<double>(Clock::now() - t0).count();
        if (out.empty() || out.back() != "emerged 8000 of 8000 blocks") return -1.0;
        return t;
    };
    double all = 0, one = 0;
    for (auto _ : state) {
        all += emerge(cores);
        one += emerge(1);
    }
    if (all <= 0 || one <= 0) {
        state.SkipWithError("the emerge did not load the whole box");
        return;
    }
    state.counters["cores"] = cores;
    state.counters["all_cores_ms_per_chunk"] = 1000 * all / 64 / double(state.iterations());
    state.counters["one_core_ms_per_chunk"] = 1000 * one / 64 / double(state.iterations());
    state.counters["all_over_one_speedup"] = one / all;
}
BENCHMARK(BM_EmergeAllCoresAgainstOne)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
