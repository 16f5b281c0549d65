// Node operations on loaded blocks, and what loaded blocks cost in memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include "engine/testing/test_world.h"

using namespace tv;

namespace {

constexpr int AREA_BLOCKS = 3;  // a loaded 3x3x3-block area
// 3 blocks of 16 nodes make 48 a side, so one pass over the area visits 110,592 nodes.
constexpr int AREA_NODES = AREA_BLOCKS * BLOCK_SIZE;

// Two plain nodes with no callbacks of their own, so writing them runs no node-specific code.
PackageDef bench_package() {
    return testing::test_package("bench", [](Server& s) {
        for (const char* name : {"bench:stone", "bench:dirt"}) {
            NodeDef d;
            d.name = name;
            d.description = name;
            s.registry().register_node(d);
        }
    });
}

std::unique_ptr<testing::TestWorld> make_world() {
    auto w = std::make_unique<testing::TestWorld>(std::vector<PackageDef>{bench_package()}, std::vector<std::string>{},
                                                  std::vector<std::pair<std::string, std::string>>{{"mg_name", "singlenode"}});
    // Blocks are built empty and inserted directly. The lookup first keeps a block that the world
    // already holds from being replaced.
    for (int z = 0; z < AREA_BLOCKS; ++z)
        for (int y = 0; y < AREA_BLOCKS; ++y)
            for (int x = 0; x < AREA_BLOCKS; ++x)
                if (!w->server().map().get_block({x, y, z})) w->server().map().insert_block(std::make_unique<MapBlock>(Pos{x, y, z}));
    return w;
}

// Visits the area in x-fastest order, the way searches and rules walk it.
template <class F>
void each_pos(F&& f) {
    // With x innermost, 16 positions in a row fall in one block before the walk crosses into the
    // next, at x 16 and 32.
    for (int z = 0; z < AREA_NODES; ++z)
        for (int y = 0; y < AREA_NODES; ++y)
            for (int x = 0; x < AREA_NODES; ++x) f(Pos{x, y, z});
}

void BM_GetNode(benchmark::State& state) {
    auto w = make_world();
    Server& s = w->server();
    for (auto _ : state) {
        each_pos([&](Pos p) { benchmark::DoNotOptimize(s.get_node(p)); });
    }
    state.SetItemsProcessed(state.iterations() * int64_t(AREA_NODES) * AREA_NODES * AREA_NODES);
}
BENCHMARK(BM_GetNode)->Unit(benchmark::kMillisecond);

// The same walk as BM_GetNode but straight on the map, so the gap between the two is what the
// server's get_node adds.
void BM_MapGetRaw(benchmark::State& state) {
    auto w = make_world();
    const Map& m = w->server().map();
    for (auto _ : state) {
        each_pos([&](Pos p) { benchmark::DoNotOptimize(m.get(p)); });
    }
    state.SetItemsProcessed(state.iterations() * int64_t(AREA_NODES) * AREA_NODES * AREA_NODES);
}
BENCHMARK(BM_MapGetRaw)->Unit(benchmark::kMillisecond);

void BM_SetNode(benchmark::State& state) {
    auto w = make_world();
    Server& s = w->server();
    const Node nodes[2] = {Node("bench:stone"), Node("bench:dirt")};
    int round = 0;
    for (auto _ : state) {
        // Alternating the node makes each pass change what the pass before wrote; with a single
        // node, later passes would only rewrite equal values.
        const Node& n = nodes[round++ & 1];
        each_pos([&](Pos p) { s.set_node(p, n); });
    }
    // round is already one past the last pass: after 3 passes it is 3, and (3 - 1) & 1 picks
    // stone, the node written last. One position stands for the whole area.
    if (s.get_node({1, 1, 1}) != nodes[(round - 1) & 1]) state.SkipWithError("set_node did not write");
    state.SetItemsProcessed(state.iterations() * int64_t(AREA_NODES) * AREA_NODES * AREA_NODES);
}
BENCHMARK(BM_SetNode)->Unit(benchmark::kMillisecond);

void BM_SwapNode(benchmark::State& state) {
    auto w = make_world();
    Server& s = w->server();
    // The second argument differs as well as the name, so a swap changes more than the node's
    // kind.
    const Node nodes[2] = {Node("bench:stone", 3), Node("bench:dirt", 1)};
    int round = 0;
    for (auto _ : state) {
        const Node& n = nodes[round++ & 1];
        each_pos([&](Pos p) { s.swap_node(p, n); });
    }
    if (s.get_node({1, 1, 1}) != nodes[(round - 1) & 1]) state.SkipWithError("swap_node did not write");
    state.SetItemsProcessed(state.iterations() * int64_t(AREA_NODES) * AREA_NODES * AREA_NODES);
}
BENCHMARK(BM_SwapNode)->Unit(benchmark::kMillisecond);

// Bytes the C library's allocator has handed out. Large allocations are mapped separately and
// missing from uordblks, so hblkhd has to be added.
size_t heap_in_use() {
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// 10,000 loaded blocks without metadata, against their raw node bytes (4 a node).
// Target: at most 1.5 times the raw bytes.
void BM_LoadedBlocksMemory(benchmark::State& state) {
    constexpr int BLOCK_COUNT = 10000;
    double ratio = 0, per_node = 0;
    for (auto _ : state) {
        Map map;
        // Taken after the empty map exists, so the difference covers just the blocks and what the
        // map allocates to hold them.
        size_t before = heap_in_use();
        for (int i = 0; i < BLOCK_COUNT; ++i) {
            // Lays the blocks out as a 100 by 100 sheet, each at its own position: i = 257 goes to
            // {57, 2, 0}.
            auto& b = map.insert_block(std::make_unique<MapBlock>(Pos{i % 100, i / 100, 0}));
            // One write per block, at an index that moves on with i and wraps at the block's end,
            // so storage set up on a first write would be counted too.
            b.at(i % NODES_PER_BLOCK) = MapNode{3, 0, 1};
        }
        size_t used = heap_in_use() - before;
        // 10,000 blocks of 4,096 nodes at 4 bytes are 163,840,000 bytes, which puts the limit at
        // 245,760,000.
        double raw = double(BLOCK_COUNT) * NODES_PER_BLOCK * sizeof(MapNode);
        ratio = double(used) / raw;
        per_node = double(used) / (double(BLOCK_COUNT) * NODES_PER_BLOCK);
        benchmark::DoNotOptimize(map.block_count());
    }
    // The counters hold the last iteration's figures, not an average. A ratio of exactly 1.5 still
    // meets the target.
    state.counters["bytes_per_node"] = per_node;
    state.counters["ratio_to_raw"] = ratio;
    state.counters["target_1.5x_met"] = ratio <= 1.5 ? 1 : 0;
    if (ratio > 1.5) state.SkipWithError("loaded blocks take more than 1.5x their raw node bytes");
}
BENCHMARK(BM_LoadedBlocksMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
