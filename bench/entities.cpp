// 1,000 physical entities stepping for one simulated minute (600 server steps of 0.1 s)
// over a floor in a loaded 3x3x3-block area: gravity, collision, landing and their steps.
#include <benchmark/benchmark.h>
#include "engine/sim/tests/world_fixture.h"

using namespace tv;
using namespace world_fixture;

namespace {

void BM_ThousandEntitiesOneMinute(benchmark::State& state) {
    tv::testing::TestWorld w{{world_package()}, {}, quiet_world()};
    Server& s = w.server();
    make_blocks(s, {0, 0, 0}, {47, 47, 47});
    fill(s, {0, 0, 0}, {47, 0, 47}, "wt:stone");
    for (int x = 4; x < 44; x += 8) fill(s, {x, 1, 4}, {x, 6, 43}, "wt:stone");  // walls to run into
    Rng rng(99);
    for (auto _ : state) {
        state.PauseTiming();
        for (Object* o : s.objects_inside_radius({24, 24, 24}, 1000)) s.remove_object(o->id());
        s.step(0.1);
        for (int i = 0; i < 1000; ++i) {
            Vec3 p{1 + rng.unit() * 46, 2 + rng.unit() * 44, 1 + rng.unit() * 46};
            Entity* e = s.add_entity(p, "wt:ball");
            e->set_velocity({rng.unit() * 4 - 2, rng.unit() * 4, rng.unit() * 4 - 2});
        }
        state.ResumeTiming();
        s.run_for(60);
    }
    state.counters["entity_steps_per_s"] = benchmark::Counter(1000.0 * 600 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandEntitiesOneMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
