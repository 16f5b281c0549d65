// One sandboxed run of a small program next to a bare fresh-state compile-and-run of the same
// text, in the same binary. Counters: ratio = sandbox time / bare time (target: at most 2);
// run_bytes = peak memory of one sandboxed run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "engine/script/sandbox.h"

namespace {

const std::string kProgram = R"(
local n = 0
for i = 1, 50 do n = n + i end
local words = {}
for w in string.gmatch("the quick brown fox", "%a+") do table.insert(words, w:upper()) end
r = string.format("%d %s", n, words[2]) .. string.rep("x", 3)
)";

void bare_run(const std::string& text) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadbuffer(L, text.data(), text.size(), "=bench") == 0) lua_pcall(L, 0, 0, 0);
    lua_close(L);
}

std::size_t sandbox_run(const std::string& text) {
    tv::script::Run run;
    run.open(tv::script::lib_all);
    benchmark::DoNotOptimize(run.run(text, "bench"));
    return run.memory_peak();
}

void BM_ScriptBareRun(benchmark::State& state) {
    for (auto _ : state) bare_run(kProgram);
}
BENCHMARK(BM_ScriptBareRun)->Unit(benchmark::kMicrosecond);

void BM_ScriptSandboxRun(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) bytes = sandbox_run(kProgram);
    state.counters["run_bytes"] = double(bytes);
}
BENCHMARK(BM_ScriptSandboxRun)->Unit(benchmark::kMicrosecond);

// Both in turn within one loop, so a noisy machine slows both alike.
void BM_ScriptSandboxVsBare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double sandbox_ns = 0, bare_ns = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        bytes = sandbox_run(kProgram);
        auto t1 = Clock::now();
        bare_run(kProgram);
        auto t2 = Clock::now();
        sandbox_ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        bare_ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
    }
    const double n = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["sandbox_us"] = sandbox_ns / n / 1000;
    state.counters["bare_us"] = bare_ns / n / 1000;
    state.counters["ratio"] = bare_ns > 0 ? sandbox_ns / bare_ns : 0;
    state.counters["run_bytes"] = double(bytes);
}
BENCHMARK(BM_ScriptSandboxVsBare)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
