// 200 animals of every kind on a dirt floor for one simulated minute, next to 200 plain
// physical entities for the same minute in the same run (target: animals within 5x).
#include <benchmark/benchmark.h>
#include <chrono>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"

namespace {

// The yardstick: an entity that has a collision box and takes part in physics, with no behaviour
// of its own set here.
tv::PackageDef plain_package() {
    return tv::testing::test_package("plain", [](tv::Server& s) {
        tv::EntityDef d;
        d.name = "plain:box";
        d.initial_properties.physical = true;
        d.initial_properties.collisionbox = {-0.4, -0.01, -0.4, 0.4, 1, 0.4};
        s.registry().register_entity(std::move(d));
    });
}

// The plain package is added to the catalogue and also has to be named in the list of packages
// wanted for this world.
void BM_TwoHundredAnimalsNextToPlainEntities(benchmark::State& state) {
    auto packages = terravox::catalogue();
    packages.push_back(plain_package());
    tv::testing::TestWorld w{packages, {"default", "dye", "wool", "farming", "bucket", "herdkin", "plain"},
                             {{"mg_name", "singlenode"}, {"seed", "1"}, {"creatures_spawn", "false"}}};
    tv::Server& s = w.server();
    w.run("time 0.5\njoin alice\ntp alice 8 1 8");
    s.get_player("alice")->set_armor_groups({});
    for (int x = -15; x <= 30; ++x)
        for (int z = -15; z <= 30; ++z) s.set_node({x, 0, z}, tv::Node{"default:dirt"});
    const char* kinds[] = {"herdkin:sheep", "herdkin:rat", "herdkin:bee", "herdkin:deer", "herdkin:horse",
                           "herdkin:wolf", "herdkin:pumba", "herdkin:horse3", "herdkin:horse2", "herdkin:jeraf",
                           "herdkin:medved", "herdkin:cow"};
    tv::Rng rng(5);
    // Clears what the last minute left, players excepted, lets one step pass, adds 200 entities
    // and times only the 60 seconds that follow.
    auto minute_of = [&](bool animals) {
        for (tv::Object* o : s.objects_inside_radius({8, 8, 8}, 1000))
            if (!o->is_player()) s.remove_object(o->id());
        s.step(0.1);
        // Positions run from -14 to 29, one node inside the floor's edge. As 200 = 16 * 12 + 8,
        // the first eight kinds get 17 animals and the last four 16.
        for (int i = 0; i < 200; ++i)
            s.add_entity({-14 + rng.unit() * 43, 0.6, -14 + rng.unit() * 43}, animals ? kinds[i % 12] : "plain:box");
        auto t0 = std::chrono::steady_clock::now();
        s.run_for(60);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    double animals = 0, plain = 0;
    for (auto _ : state) {
        animals += minute_of(true);
        plain += minute_of(false);
    }
    state.counters["animals_s"] = animals / state.iterations();
    state.counters["plain_s"] = plain / state.iterations();
    // Both sums cover the same number of minutes, so the iteration count cancels out.
    state.counters["ratio"] = animals / plain;  // target: at most 5
}
// Fixed at three, as each iteration simulates two minutes.
BENCHMARK(BM_TwoHundredAnimalsNextToPlainEntities)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
