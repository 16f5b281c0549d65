// The programmable controller's runs of a small program next to the sandbox's bare run of
// the same text, in the same binary. Counters: ratio = controller run / bare run (target: at
// most 2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/catalogue.h"
#include "engine/map/mapblock.h"
#include "engine/script/sandbox.h"
#include "engine/testing/test_world.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze/src/core.h"
#include "mods/duroruze/duroruze_doridovadadez/src/run.h"

using Clock = std::chrono::steady_clock;

namespace {

// The gsub and the counter run on each event; the last line's assignment to mem.last runs only
// when the event type is 'program'.
const std::string PROGRAM =
    "mem.n = (mem.n or 0) + 1\n"
    "local words = string.gsub('the quick brown fox', '%a+', string.upper)\n"
    "port.a = port.a\n"
    "if event.type == 'program' then mem.last = tostring(mem.n) .. words end\n";
// This position touches all four blocks the rig inserts: its neighbours at x -1 and z -1 lie
// across a block border.
const tv::Pos AT{0, 1, 0};

struct Rig {
    std::unique_ptr<tv::testing::TestWorld> tw;
    // Usable only after the constructor has assigned tw, so that assignment has to stay first
    // there.
    tv::Server& s() { return tw->server(); }
    Rig() {
        tw = std::make_unique<tv::testing::TestWorld>(
            terravox::catalogue(), std::vector<std::string>{"default", "duroruze", "duroruze_doridovadadez"});
        for (int x : {-1, 0})
            for (int z : {-1, 0}) s().map().insert_block(std::make_unique<tv::MapBlock>(tv::Pos{x, 0, z}));
        sparvel::get_queue(s()).clock = sparvel::DURORUZE_RESUMETIME;
        tw->run("set 0 1 0 duroruze_doridovadadez:doridovadadez0000");
    }
    // Each run counts heat and queues its cool-down: start every run cool with an empty queue.
    void cool() {
        // Both benchmarks call this before they read the clock, so the reset stays out of the
        // measured time.
        s().get_meta(AT).set_int("heat", 0);
        sparvel::get_queue(s()).replace_all({});
    }
};

// Times a sandbox from opening the libraries to the end of the program. The return value is
// computed before the locals are destroyed, so their teardown is not counted.
double bare_run_ns() {
    auto t0 = Clock::now();
    tv::script::Run run;
    run.open(tv::script::lib_all);
    tv::script::Data tables;
    // One empty table is the source for both mem and port. Each bare run therefore finds mem.n nil
    // and sets it to 1, however often it is repeated.
    tables.items.push_back(tables.new_table());
    run.set("mem", tables);
    run.set("port", tables);
    tv::script::Data event;
    const auto e = event.new_table();
    // With this type the bare run skips the assignment to mem.last, in both benchmarks.
    event.set(e, tv::script::Datum::of("type"), tv::script::Datum::of("interrupt"));
    event.items.push_back(e);
    run.set("event", event);
    benchmark::DoNotOptimize(run.run(PROGRAM, ""));
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

// Turns summed nanoseconds into microseconds per iteration: 300,000 ns over 100 iterations gives
// 3. The ratio needs no such division, as both sums cover the same iterations; it reads 0 if no
// bare time was measured.
void report(benchmark::State& st, double case_ns, double bare_ns) {
    const double n = double(std::max<std::int64_t>(1, st.iterations()));
    st.counters["case_us"] = case_ns / n / 1000;
    st.counters["bare_us"] = bare_ns / n / 1000;
    st.counters["ratio"] = bare_ns > 0 ? case_ns / bare_ns : 0;
}

void BM_ControllerProgrammingRun(benchmark::State& st) {
    Rig r;
    const tv::NodeDef* def = r.s().registry().node("duroruze_doridovadadez:doridovadadez0000");
    const tv::Fields fields{{"code", PROGRAM}, {"program", ""}};
    double case_ns = 0, bare_ns = 0;
    for (auto _ : st) {
        r.cool();
        auto t0 = Clock::now();
        def->on_receive_fields(r.s(), AT, "", fields, nullptr);
        case_ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
        // The bare run follows in the same iteration, so slow phases of the machine fall on both
        // sums. The benchmark's own reported time includes both runs and the reset; the counters
        // keep them apart.
        bare_ns += bare_run_ns();
    }
    if (r.s().get_meta(AT).get_string("lc_memory").empty()) st.SkipWithError("the run kept no memory");
    report(st, case_ns, bare_ns);
}
BENCHMARK(BM_ControllerProgrammingRun)->Unit(benchmark::kMicrosecond);

void BM_ControllerInterruptRun(benchmark::State& st) {
    Rig r;
    const tv::NodeDef* def = r.s().registry().node("duroruze_doridovadadez:doridovadadez0000");
    // Programs the controller once, untimed, so the interrupts below find code to run.
    def->on_receive_fields(r.s(), AT, "", tv::Fields{{"code", PROGRAM}, {"program", ""}}, nullptr);
    double case_ns = 0, bare_ns = 0;
    for (auto _ : st) {
        r.cool();
        // The id is read again for each interrupt and packed before the clock starts.
        std::vector<tv::Value> params{tv::Value("tick"), tv::Value(r.s().get_meta(AT).get_int("luac_id"))};
        auto t0 = Clock::now();
        duroruze_doridovadadez::lc_interrupt(r.s(), AT, params);
        case_ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
        bare_ns += bare_run_ns();
    }
    report(st, case_ns, bare_ns);
}
BENCHMARK(BM_ControllerInterruptRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
