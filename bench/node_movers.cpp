// The node movers: a row of 16 chests with items pushed back and forth, next to plain
// moves of the same nodes and metadata. Counter ratio = mover / plain (target: at most 3).
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include "app/catalogue.h"
#include "engine/server/server.h"
#include "engine/testing/test_world.h"
#include "mods/duroruze/duroruze_mvps/mvps.h"

namespace {

using Clock = std::chrono::steady_clock;
using tv::Pos;
constexpr int CHESTS = 16, ROUNDS = 1000;

std::unique_ptr<tv::testing::TestWorld> chest_row() {
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(),
                                                      std::vector<std::string>{"default", "duroruze", "duroruze_mvps"},
                                                      std::vector<std::pair<std::string, std::string>>{{"mg_name", "singlenode"}});
    w->server().load_area({-16, 0, -16}, {31, 15, 15});
    for (int x = 0; x < CHESTS; ++x) {
        w->server().set_node({x, 1, 0}, tv::Node("default:chest"));
        auto meta = w->server().get_meta({x, 1, 0});
        meta.inventory().set_stack("main", 1, tv::ItemStack::from_string("default:dirt " + std::to_string(x + 1)));
        meta.set_string("infotext", "Chest");
    }
    return w;
}

bool row_at(tv::Server& s, int start) {
    for (int x = 0; x < CHESTS; ++x)
        if (s.get_meta({start + x, 1, 0}).inventory().get_stack("main", 1).count != x + 1) return false;
    return s.get_node({start - 1, 1, 0}).name == "air" && s.get_node({start + CHESTS, 1, 0}).name == "air";
}

// The same moves done plainly: read the metadata, remove, set one step on, write it back.
void plain_push(tv::Server& s, int start, int dx) {
    std::vector<tv::MetaTable> metas(CHESTS);
    std::vector<tv::Node> nodes(CHESTS);
    for (int i = 0; i < CHESTS; ++i) {
        Pos p{start + i, 1, 0};
        nodes[size_t(i)] = s.get_node(p);
        metas[size_t(i)] = s.get_meta(p).to_table();
        s.remove_node(p);
    }
    for (int i = 0; i < CHESTS; ++i) {
        Pos p{start + i + dx, 1, 0};
        s.set_node(p, nodes[size_t(i)]);
        s.get_meta(p).from_table(metas[size_t(i)]);
    }
}

void BM_PushSixteenChestsBackAndForth(benchmark::State& st) {
    auto w = chest_row();
    tv::Server& s = w->server();
    double mover_ns = 0, plain_ns = 0;
    bool ok = true;
    for (auto _ : st) {
        auto t = Clock::now();
        for (int i = 0; i < ROUNDS; ++i) {
            ok = sparvel::mvps_push(s, {0, 1, 0}, {1, 0, 0}, 16).has_value() && ok;
            ok = sparvel::mvps_push(s, {16, 1, 0}, {-1, 0, 0}, 16).has_value() && ok;
        }
        mover_ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count());
        ok = ok && row_at(s, 0);
        t = Clock::now();
        for (int i = 0; i < ROUNDS; ++i) {
            plain_push(s, 0, 1);
            plain_push(s, 1, -1);
        }
        plain_ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count());
        ok = ok && row_at(s, 0);
    }
    double n = double(st.iterations());
    st.counters["mover_ms"] = mover_ns / n / 1e6;
    st.counters["plain_ms"] = plain_ns / n / 1e6;
    st.counters["ratio"] = mover_ns / plain_ns;
    if (!ok) st.SkipWithError("the chests did not come back with their items");
    else if (mover_ns > 3 * plain_ns) st.SkipWithError("over 3x the plain moves");
}
BENCHMARK(BM_PushSixteenChestsBackAndForth)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
