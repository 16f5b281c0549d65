// Creatures in crowds: the cost of a creature's step must not grow with the crowd. Each
// benchmark runs its case and its reference in the same run and reports their ratio.
//   BM_CreaturesNextToItems: 10,000 creatures for 10 s of game time, then 10,000 dropped
//     items for the same time (target: creatures within 5x the items);
//   BM_CrowdOf1000NextTo10000: per creature, 10,000 creatures against 1,000 at the same
//     density (target: within 1.5x).
// The crowds stand on a stone floor with one player among them (they chase, never kill).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"

namespace {

constexpr double AREA_PER_OBJECT = 16;  // nodes of floor per creature or item

struct Crowd {
    tv::testing::TestWorld w{terravox::catalogue(), {"default", "nokt", "nokt2"},
                             {{"mg_name", "singlenode"}, {"seed", "1"}, {"creatures_spawn", "false"},
                              {"server_map_save_interval", "1000000"}}};
    int half = 0;
    Crowd(int largest) {
        tv::Server& s = w.server();
        half = int(std::ceil(std::sqrt(largest * AREA_PER_OBJECT) / 2));
        s.load_area({-half - 1, -1, -half - 1}, {half + 1, 8, half + 1});
        for (int x = -half; x <= half; ++x)
            for (int z = -half; z <= half; ++z) s.set_node({x, 0, z}, tv::Node{"default:stone"});
        w.run("time 0.5\njoin alice\ntp alice 0 1 0");
        s.get_player("alice")->set_armor_groups({});
    }
    void clear() {
        tv::Server& s = w.server();
        for (tv::Object* o : s.objects_inside_radius({0, 0, 0}, 1e6))
            if (!o->is_player()) s.remove_object(o->id());
        s.step(0.1);
    }
    // Adds n creatures (or items) at random on the square that holds n at the density.
    void add(int n, bool creatures, tv::Rng& rng) {
        static const char* kinds[] = {"nokt:tobbin", "nokt:kettra", "nokt:rusket", "nokt:lurrin",
                                      "nokt2:toytobbin", "nokt2:toykettra", "nokt2:snarlet", "nokt2:toylurrin"};
        double side = std::sqrt(n * AREA_PER_OBJECT);
        for (int i = 0; i < n; ++i) {
            tv::Vec3 p{(rng.unit() - 0.5) * side, creatures ? 1.5 : 0.8, (rng.unit() - 0.5) * side};
            if (creatures) w.server().add_entity(p, kinds[i % 8]);
            else w.server().add_item(p, tv::ItemStack("default:cobble"));
        }
    }
    double timed_run(double seconds) {
        auto t0 = std::chrono::steady_clock::now();
        w.server().run_for(seconds);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

void BM_CreaturesNextToItems(benchmark::State& state) {
    Crowd crowd(10000);
    tv::Rng rng(5);
    double creatures = 0, items = 0;
    for (auto _ : state) {
        crowd.clear();
        crowd.add(10000, true, rng);
        creatures += crowd.timed_run(10);
        crowd.clear();
        crowd.add(10000, false, rng);
        items += crowd.timed_run(10);
    }
    state.counters["creatures_s"] = creatures / state.iterations();
    state.counters["items_s"] = items / state.iterations();
    state.counters["ratio"] = creatures / items;  // target: at most 5
}
BENCHMARK(BM_CreaturesNextToItems)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CrowdOf1000NextTo10000(benchmark::State& state) {
    Crowd crowd(10000);
    tv::Rng rng(7);
    double small = 0, large = 0;
    for (auto _ : state) {
        crowd.clear();
        crowd.add(1000, true, rng);
        small += crowd.timed_run(10);
        crowd.clear();
        crowd.add(10000, true, rng);
        large += crowd.timed_run(10);
    }
    state.counters["per_creature_1000_us"] = small / state.iterations() / 1000 / 100 * 1e6;
    state.counters["per_creature_10000_us"] = large / state.iterations() / 10000 / 100 * 1e6;
    state.counters["ratio"] = (large / 10000) / (small / 1000);  // target: at most 1.5
}
BENCHMARK(BM_CrowdOf1000NextTo10000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
