// The periodic save as one save point (the changed blocks, every connected player and the
// generator's pending writes in one transaction over both databases), next to saving only
// the same blocks in one transaction of the map database. Target: within 1.2x; "ratio"
// reports it. Both run in turn in each iteration, on the same world.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/server/internals.h"
#include "engine/testing/test_world.h"

namespace {

using Clock = std::chrono::steady_clock;

tv::PackageDef bench_package() {
    return tv::testing::test_package("sbench", [](tv::Server& s) {
        for (const char* n : {"sbench:stone", "sbench:ore", "sbench:gem"}) {
            tv::NodeDef d;
            d.name = n;
            s.registry().register_node(d);
        }
    });
}

void BM_PeriodicSave(benchmark::State& state) {
    const int blocks = int(state.range(0));
    const int players = 8;
    tv::testing::TestWorld w({bench_package()}, {}, {{"mg_name", "singlenode"}});
    tv::Server& s = w.server();
    std::vector<tv::MapBlock*> list;
    for (int i = 0; i < blocks; ++i) {
        tv::Pos bp{i % 10, (i / 10) % 10, i / 100};
        s.map().insert_block(std::make_unique<tv::MapBlock>(bp));
        tv::MapBlock* b = s.map().get_block(bp);
        tv::Pos o = tv::block_origin(bp);
        for (int k = 0; k < 4096; k += 3) s.map().set(o + tv::Pos{k % 16, k / 16 % 16, k / 256}, {s.registry().id_of(k % 7 ? "sbench:stone" : "sbench:ore"), 0, 0});
        list.push_back(b);
    }
    for (int p = 0; p < players; ++p) {
        std::string name = "p" + std::to_string(p);
        w.run("join " + name);
        for (int k = 0; k < 16; ++k) w.run("give " + name + " sbench:gem " + std::to_string(1 + k));
    }
    double plain = 0, point = 0;
    for (auto _ : state) {
        for (tv::MapBlock* b : list) b->dirty = true;
        auto t0 = Clock::now();
        tv::storage_begin(s);
        tv::storage_save_blocks(s, list);
        bool ok = tv::storage_commit(s);
        auto t1 = Clock::now();
        for (tv::MapBlock* b : list) b->dirty = true;
        auto t2 = Clock::now();
        ok = tv::save_point(s) && ok;
        auto t3 = Clock::now();
        if (!ok) state.SkipWithError("a save failed");
        plain += std::chrono::duration<double>(t1 - t0).count();
        point += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t3 - t2).count());
    }
    state.counters["blocks_only_ms"] = 1000 * plain / double(state.iterations());
    state.counters["save_point_ms"] = 1000 * point / double(state.iterations());
    state.counters["ratio"] = plain > 0 ? point / plain : 0;
}
BENCHMARK(BM_PeriodicSave)->ArgName("blocks")->Arg(20)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
