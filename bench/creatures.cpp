// 200 themed creatures on a stone floor for one simulated minute (600 server steps of
// 0.1 s) with two players among them: target search, chasing, hits, wandering, physics.
#include <benchmark/benchmark.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"

namespace {

void BM_TwoHundredCreaturesOneMinute(benchmark::State& state) {
    tv::testing::TestWorld w{terravox::catalogue(), {"default", "nokt", "nokt2"},
                             {{"mg_name", "singlenode"}, {"seed", "1"}, {"creatures_spawn", "false"}}};
    tv::Server& s = w.server();
    w.run("join alice\njoin bob\ntp bob 10 1 10");
    for (int x = -15; x <= 30; ++x)
        for (int z = -15; z <= 30; ++z) s.set_node({x, 0, z}, tv::Node{"default:stone"});
    const char* kinds[] = {"nokt:tobbin", "nokt:kettra", "nokt2:snarlet", "nokt2:strunnel"};
    tv::Rng rng(5);
    for (auto _ : state) {
        state.PauseTiming();
        for (tv::Object* o : s.objects_inside_radius({8, 8, 8}, 1000))
            if (!o->is_player()) s.remove_object(o->id());
        s.step(0.1);
        for (int i = 0; i < 200; ++i)
            s.add_entity({-14 + rng.unit() * 43, 1.5, -14 + rng.unit() * 43}, kinds[i % 4]);
        for (tv::Player* p : s.connected_players()) p->set_armor_groups({});  // they stay to be chased
        state.ResumeTiming();
        s.run_for(60);
    }
    state.counters["creature_steps_per_s"] = benchmark::Counter(200.0 * 600 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoHundredCreaturesOneMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
