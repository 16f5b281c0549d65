// The circuit queue file with 200,000 records: loading and saving it against the
// serializer's plain read and write of the same table (target: at most 2x each), and
// what the records cost in memory (target: a few hundred bytes each).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include "engine/core/files.h"
#include "engine/core/serialize.h"
#include "engine/testing/test_world.h"
#include "mods/duroruze/duroruze/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

using namespace sparvel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int RECORDS = 200000;

double ms_since(Clock::time_point t) {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count()) / 1000;
}
size_t heap_in_use() { return mallinfo2().uordblks; }
long peak_rss_mb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024;
}

// What a big circuit leaves pending: sources with their rule sets, notifications with
// their rules, cool-downs.
struct QueueWorld {
    std::unique_ptr<tv::testing::TestWorld> tw;
    std::string text;
    tv::Server& s() { return tw->server(); }
    QueueWorld() {
        tw = std::make_unique<tv::testing::TestWorld>(std::vector<tv::PackageDef>{duroruze::package()});
        for (int i = 0; i < RECORDS; ++i) {
            tv::Pos p{i % 1000 - 500, (i / 1000) % 64 - 32, -(i / 64000)};
            switch (i % 4) {
                case 0: receptor_on(s(), p, rules::default_()); break;
                case 1: case 2: {
                    Rule r = rules::default_().rules[size_t(i) % 12];
                    queue::add_action(s(), p, "change", {to_value(r), "on"}, 0, to_value(r), 0.5);
                    break;
                }
                default: queue::add_action(s(), p, "cooldown", {}, 1, std::nullopt, 0);
            }
        }
        text = queue::file_text(s());
        tv::write_file_atomic(queue::file_path(s()), text);
    }
};

QueueWorld& shared() {
    static QueueWorld w;
    return w;
}

// Runs first, in a fresh process, so that the peak figure is the load's own.
void BM_QueueFileLoad200k(benchmark::State& st) {
    auto& w = shared();
    get_queue(w.s()).replace_all({});
    malloc_trim(0);
    size_t before = heap_in_use();
    long rss_before = peak_rss_mb();
    double total = 0;
    for (auto _ : st) {
        get_queue(w.s()).replace_all({});
        auto t = Clock::now();
        queue::load_file(w.s());
        total += ms_since(t);
    }
    size_t after = heap_in_use();
    if (get_queue(w.s()).live != size_t(RECORDS)) st.SkipWithError("records lost");
    st.counters["load_ms"] = total / double(st.iterations());
    st.counters["bytes_per_record"] = double(after - before) / RECORDS;
    st.counters["peak_rss_mb"] = double(peak_rss_mb());
    st.counters["peak_rss_before_mb"] = double(rss_before);
    st.counters["file_mb"] = double(w.text.size()) / 1e6;
}
BENCHMARK(BM_QueueFileLoad200k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QueueFileSave200k(benchmark::State& st) {
    auto& w = shared();
    double total = 0;
    for (auto _ : st) {
        auto t = Clock::now();
        queue::save_file(w.s());
        total += ms_since(t);
    }
    st.counters["save_ms"] = total / double(st.iterations());
}
BENCHMARK(BM_QueueFileSave200k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The serializer alone on the same text: read it to a table, write the table back out
// (best of three each), next to the queue's load and save of the same file.
void BM_QueueFileAgainstPlainSerializer(benchmark::State& st) {
    auto& w = shared();
    double load = 1e300, save = 1e300, read = 1e300, write = 1e300;
    for (auto _ : st) {
        for (int rep = 0; rep < 3; ++rep) {
            get_queue(w.s()).replace_all({});
            auto t = Clock::now();
            queue::load_file(w.s());
            load = std::min(load, ms_since(t));
            t = Clock::now();
            queue::save_file(w.s());
            save = std::min(save, ms_since(t));
            t = Clock::now();
            auto v = tv::deserialize(*tv::read_file(queue::file_path(w.s())));
            read = std::min(read, ms_since(t));
            t = Clock::now();
            auto out = tv::serialize(*v);
            tv::write_file_atomic(queue::file_path(w.s()) + ".plain", *out);
            write = std::min(write, ms_since(t));
        }
    }
    st.counters["load_ms"] = load;
    st.counters["plain_read_ms"] = read;
    st.counters["load_ratio"] = load / read;
    st.counters["save_ms"] = save;
    st.counters["plain_write_ms"] = write;
    st.counters["save_ratio"] = save / write;
    std::fprintf(stderr, "load %.0f ms (plain read %.0f, ratio %.2f), save %.0f ms (plain write %.0f, ratio %.2f)\n", load,
                 read, load / read, save, write, save / write);
    if (load > 2 * read || save > 2 * write) st.SkipWithError("over 2x the plain serializer");
}
BENCHMARK(BM_QueueFileAgainstPlainSerializer)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
