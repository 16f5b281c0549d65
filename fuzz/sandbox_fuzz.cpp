// Random program texts through one sandboxed run: no crash, no memory past the cap, and an
// end within the deadline.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/script/sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tv::script;
    Limits limits;
    limits.memory = 4u << 20;
    limits.instructions = 300'000;
    limits.seconds = 0.5;
    const auto start = std::chrono::steady_clock::now();
    {
        Run run(limits);
        run.open(lib_all);
        Data mem;
        const Datum t = mem.new_table();
        mem.set(t, Datum::of("n"), Datum::of(1));
        mem.set(t, Datum::of("self"), t);
        mem.items.push_back(t);
        run.set("mem", mem);
        run.add_function("host", [](HostCall& c) {
            if (c.call > 1000) throw HostError("too many calls");
            c.results.items = c.args.items;
            c.results.tables = c.args.tables;
        });
        run.run(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
        (void)run.get("mem");
        (void)run.get("r");
        if (run.memory_peak() > limits.memory + (64u << 10)) {
            std::fprintf(stderr, "memory past the cap: %zu\n", run.memory_peak());
            std::abort();
        }
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Sanitizers slow everything several times over; the margin allows for that.
    if (took > limits.seconds * 4 + 1.0) {
        std::fprintf(stderr, "run outlasted its deadline: %.3fs\n", took);
        std::abort();
    }
    return 0;
}
