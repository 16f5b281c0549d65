// A clocked circuit: a blinking plant through a chain of delayers and a row of gates
// into a wire that feeds 1,000 lamps, run for one simulated minute; next to it, the plain
// reads and swaps of the same node changes. Counter ratio = circuit / plain (target: at
// most 10).
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include "app/catalogue.h"
#include "engine/server/server.h"
#include "engine/testing/test_world.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace {

using Clock = std::chrono::steady_clock;
using tv::Pos;

constexpr int LINE_START = 11, LINE_END = 510;   // 500 wires, a lamp on each side

std::unique_ptr<tv::testing::TestWorld> clocked_world(std::vector<Pos>& watched) {
    auto w = std::make_unique<tv::testing::TestWorld>(
        terravox::catalogue(),
        std::vector<std::string>{"default", "duroruze", "duroruze_lamp", "duroruze_blinkyplant", "duroruze_delayer", "duroruze_gates"},
        std::vector<std::pair<std::string, std::string>>{{"mg_name", "singlenode"}});
    tv::Server& s = w->server();
    s.load_area({-16, 0, -16}, {LINE_END + 16, 15, 15});
    auto put = [&](Pos p, const std::string& name) {
        s.set_node(p, tv::Node(name));
        watched.push_back(p);
    };
    put({0, 1, 0}, "duroruze_blinkyplant:blinky_plant_off");
    put({1, 1, 0}, sparvel::PLAIN_WIRE);
    for (int n = 1; n <= 4; ++n) put({1 + n, 1, 0}, "duroruze_delayer:delayer_off_" + std::to_string(n));
    put({6, 1, 0}, sparvel::PLAIN_WIRE);
    const char* gates[] = {"diode", "not", "not", "diode"};
    for (int i = 0; i < 4; ++i) put({7 + i, 1, 0}, std::string("duroruze_gates:") + gates[i] + "_off");
    for (int x = LINE_START; x <= LINE_END; ++x) {
        put({x, 1, 0}, sparvel::PLAIN_WIRE);
        put({x, 1, 1}, "duroruze_lamp:lamp_off");
        put({x, 1, -1}, "duroruze_lamp:lamp_off");
    }
    w->run("step 5");   // the queue's rest after start, and the gates settle
    return w;
}

void BM_ClockedCircuitOneMinute(benchmark::State& st) {
    std::vector<Pos> watched;
    auto w = clocked_world(watched);
    tv::Server& s = w->server();
    double circuit_ns = 0;
    uint64_t changes = 0, lamp_ons = 0;
    std::vector<std::string> before(watched.size());
    // The changes of the last minute run, in order, to replay plainly.
    std::vector<std::pair<Pos, tv::Node>> replay;
    std::vector<tv::Node> start(watched.size());
    for (auto _ : st) {
        replay.clear();
        for (size_t i = 0; i < watched.size(); ++i) {
            start[i] = s.get_node(watched[i]);
            before[i] = start[i].name;
        }
        for (int step = 0; step < 600; ++step) {
            auto t = Clock::now();
            s.step(0.1);
            circuit_ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count());
            st.PauseTiming();
            for (size_t i = 0; i < watched.size(); ++i) {
                tv::Node n = s.get_node(watched[i]);
                if (n.name == before[i]) continue;
                ++changes;
                if (n.name == "duroruze_lamp:lamp_on") ++lamp_ons;
                before[i] = n.name;
                replay.push_back({watched[i], n});
            }
            st.ResumeTiming();
        }
    }
    // The same node changes, as plain reads and swaps from the same start, best of three.
    std::vector<tv::Node> end(watched.size());
    for (size_t i = 0; i < watched.size(); ++i) end[i] = s.get_node(watched[i]);
    double plain_ns = 1e300;
    for (int rep = 0; rep < 3; ++rep) {
        for (size_t i = 0; i < watched.size(); ++i) s.swap_node(watched[i], start[i]);
        s.step(0.1);
        auto t = Clock::now();
        uint64_t sum = 0;
        for (const auto& [p, n] : replay) {
            sum += s.get_node(p).param2;
            s.swap_node(p, n);
        }
        benchmark::DoNotOptimize(sum);
        plain_ns = std::min(plain_ns, double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count()));
    }
    plain_ns *= double(st.iterations());
    double iters = double(st.iterations());
    double per_minute = circuit_ns / iters, plain = plain_ns / iters;
    st.counters["changes"] = double(changes) / iters;
    st.counters["lamp_ons"] = double(lamp_ons) / iters;
    st.counters["circuit_ms"] = per_minute / 1e6;
    st.counters["plain_ms"] = plain / 1e6;
    st.counters["ratio"] = per_minute / plain;
    // Every lamp follows the clock: about ten lit phases a minute.
    if (lamp_ons / st.iterations() < 1000 * 8) st.SkipWithError("the lamps did not follow the clock");
    else if (per_minute > 10 * plain) st.SkipWithError("over 10x the plain node changes");
}
BENCHMARK(BM_ClockedCircuitOneMinute)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
