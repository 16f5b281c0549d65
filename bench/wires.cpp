// Floor-wire reshaping: the twelve neighbours and the wire itself are relinked and set
// anew on every placement and dig beside a wire, and the node movers call it for every
// node they move.
#include <benchmark/benchmark.h>
#include <memory>
#include "app/catalogue.h"
#include "engine/server/server.h"
#include "engine/testing/test_world.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace {

std::unique_ptr<tv::testing::TestWorld> wire_grid(int half) {
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), std::vector<std::string>{"default", "duroruze"},
                                                      std::vector<std::pair<std::string, std::string>>{{"mg_name", "singlenode"}});
    w->run("load 0 0 0\nload -16 0 -16\nload -16 0 0\nload 0 0 -16");
    for (int x = -half; x <= half; ++x)
        for (int z = -half; z <= half; ++z) w->server().set_node({x, 1, z}, tv::Node(sparvel::PLAIN_WIRE));
    return w;
}

// Reshaping the middle of a grid of wires: every neighbour is a wire to relink.
void BM_UpdateAutoconnectInGrid(benchmark::State& st) {
    auto w = wire_grid(3);
    for (auto _ : st) sparvel::update_autoconnect(w->server(), {0, 1, 0});
    st.counters["calls_per_s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
    if (w->server().get_node({0, 1, 0}).name != "duroruze:wire_11110000_off") st.SkipWithError("wrong shape");
}
BENCHMARK(BM_UpdateAutoconnectInGrid);

// Laying and digging one wire as a player does, through the place and dig hooks.
void BM_LayAndDigWire(benchmark::State& st) {
    auto w = wire_grid(3);
    w->server().set_node({0, 1, 0}, tv::Node("air"));
    w->run("join sam");
    tv::Player* p = w->server().get_player("sam");
    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z) w->server().set_node({x, 0, z}, tv::Node("default:stone"));
    for (auto _ : st) {
        p->inventory().set_stack("main", 1, tv::ItemStack::from_string(sparvel::PLAIN_WIRE + " 99"));
        p->set_wield_index(1);
        w->server().place_item(*p, tv::PointedThing::node({0, 0, 0}, {0, 1, 0}));
        w->server().dig_node({0, 1, 0}, p);
    }
    if (w->server().get_node({1, 1, 0}).name != "duroruze:wire_11010000_off") st.SkipWithError("wrong shape after the dig");
}
BENCHMARK(BM_LayAndDigWire);

}  // namespace

BENCHMARK_MAIN();
