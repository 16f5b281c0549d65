// Serializer speed on a queue-file-sized table: 10,000 records, each a small table.
#include <benchmark/benchmark.h>

#include "engine/core/serialize.h"

namespace {

tv::Value make_records(int count) {
    tv::Value all = tv::make_table();
    for (int i = 0; i < count; ++i) {
        tv::Table pos;
        pos["x"] = i % 1000 - 500;
        pos["y"] = (i * 7) % 64 - 32;
        pos["z"] = -i;
        tv::Table params;
        params.push(i);
        params.push(i * 0.25);
        params.push("on");
        tv::Table rec;
        rec["pos"] = tv::Value(std::move(pos));
        rec["func"] = "duroruze:receptor_on";
        rec["time"] = 0.1 * i;
        rec["params"] = tv::Value(std::move(params));
        all.as_table().push(tv::Value(std::move(rec)));
    }
    return all;
}

void BM_SerializeRecords(benchmark::State& state) {
    tv::Value v = make_records(10000);
    size_t bytes = 0;
    for (auto _ : state) {
        auto text = tv::serialize(v);
        bytes = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_SerializeRecords)->Unit(benchmark::kMillisecond);

void BM_DeserializeRecords(benchmark::State& state) {
    std::string text = tv::serialize(make_records(10000)).value();
    for (auto _ : state) {
        auto v = tv::deserialize(text);
        if (!v) state.SkipWithError("records did not read back");
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DeserializeRecords)->Unit(benchmark::kMillisecond);

// Whole round trip; a saved queue of this size must come back well within a server step.
void BM_RoundTripRecords(benchmark::State& state) {
    tv::Value v = make_records(10000);
    for (auto _ : state) {
        auto back = tv::deserialize(tv::serialize(v).value());
        if (!back || !(*back == v)) state.SkipWithError("round trip changed the records");
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_RoundTripRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
