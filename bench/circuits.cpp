// Circuit core: each case against the plain node reads and swaps it performs, measured
// in the same run. Counters: ratio = case time / plain time (target: at most 10).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include "app/catalogue.h"
#include "engine/map/mapblock.h"
#include "engine/testing/test_world.h"
#include "mods/duroruze/duroruze/init.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze/src/core.h"

using namespace sparvel;
using Clock = std::chrono::steady_clock;

namespace {

// On and off are separate node types, so changing state means swapping the node's name.
const std::string SRC_ON = "bench:src_on", SRC_OFF = "bench:src_off";
const std::string WIRE_ON = "bench:wire_on", WIRE_OFF = "bench:wire_off";
const std::string LAMP_ON = "bench:lamp_on", LAMP_OFF = "bench:lamp_off";

// The device is attached before registering, because the definition is moved into the registry.
void reg(tv::Server& s, const std::string& name, DeviceDef dev) {
    tv::NodeDef def;
    def.name = name;
    set_device(def, std::move(dev));
    s.registry().register_node(std::move(def));
}

// The smallest set of parts for a circuit. Each wire names its opposite, the off wire through
// onstate and the on wire through offstate, and the two must point at each other for a wire to
// switch both ways. A lamp has a swap only for the change that leaves its present state. The
// sources have no swap at all: the benchmarks change them by hand.
tv::PackageDef devices() {
    return tv::testing::test_package("bench", [](tv::Server& s) {
        reg(s, SRC_OFF, {.receptor = Receptor{state::off, {}}});
        reg(s, SRC_ON, {.receptor = Receptor{state::on, {}}});
        Conductor off, on;
        off.state = state::off;
        off.onstate = WIRE_ON;
        on.state = state::on;
        on.offstate = WIRE_OFF;
        reg(s, WIRE_OFF, {.conductor = off});
        reg(s, WIRE_ON, {.conductor = on});
        reg(s, LAMP_OFF, {.effector = Effector{{}, swap_action(LAMP_ON), {}, {}}});
        reg(s, LAMP_ON, {.effector = Effector{{}, {}, swap_action(LAMP_OFF), {}}});
    }, {"duroruze"});
}

// A test world with just the blocks a case needs, plus its stopwatch and counters. A case lays its
// nodes with put(), then for each iteration resets the counts, times its work between start() and
// stop(), and ends with report(), which needs the figures of all the iterations.
struct Rig {
    std::unique_ptr<tv::testing::TestWorld> tw;
    tv::Server& s() { return tw->server(); }
    Core& c() { return core(s()); }
    double case_ns = 0;
    // case_ns adds up over all iterations, while these two hold the counts since the last reset,
    // which is one iteration's work. That is why report() divides the time but not the counts.
    uint64_t gets = 0, swaps = 0;
    Clock::time_point t0;

    // Loads each block that the box from a to b touches once widened by one node. For x from 0 to
    // 3000, floor_div(-1, 16) = -1 and floor_div(3001, 16) = 187, so the row runs from block -1 to
    // 187. Rounding down is what gives -1 here; plain division would give 0 and leave out the
    // margin.
    Rig(tv::Pos a, tv::Pos b) {
        tw = std::make_unique<tv::testing::TestWorld>(std::vector<tv::PackageDef>{duroruze::package(), devices()});
        // One node of margin: the rules reach a step up, down and aside.
        for (int z = tv::floor_div(a.z - 1, 16); z <= tv::floor_div(b.z + 1, 16); ++z)
            for (int y = tv::floor_div(a.y - 1, 16); y <= tv::floor_div(b.y + 1, 16); ++y)
                for (int x = tv::floor_div(a.x - 1, 16); x <= tv::floor_div(b.x + 1, 16); ++x)
                    s().map().insert_block(std::make_unique<tv::MapBlock>(tv::Pos{x, y, z}));
        get_queue(s()).clock = DURORUZE_RESUMETIME;   // past the idle start
    }
    // Only exchanges the node. Where the circuit has to react, the caller follows up with
    // receptor_on or receptor_off.
    void put(tv::Pos p, const std::string& name) { s().swap_node(p, tv::Node(name)); }
    // Runs the queue until it is empty.
    void drain() {
        // Gives up after 100 steps, ten simulated seconds, so a circuit that never settles cannot
        // hang the run; the cases notice it by checking that live is 0.
        for (int i = 0; i < 100 && get_queue(s()).live > 0; ++i) queue::run_step(s(), 0.1);
    }
    void reset_counts() { c().get_count = c().swap_count = 0; }
    // Turns the source at p on or off and times how long the circuit takes to settle.
    void timed_switch(tv::Pos p, bool on) {
        start();
        put(p, on ? SRC_ON : SRC_OFF);
        if (on) receptor_on(s(), p);
        else receptor_off(s(), p);
        drain();
        stop();
    }
    void start() { t0 = Clock::now(); }
    // May run several times in one iteration: the time is added up, and the counts, being totals
    // since the reset, are simply overwritten by the later ones.
    void stop() {
        case_ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
        gets = c().get_count;
        swaps = c().swap_count;
    }
    // The same number of plain reads and swaps over the given positions, best of three.
    double plain_ns(const std::vector<tv::Pos>& area) {
        // Larger than any real time, so the first pass always replaces it.
        double best = 1e300;
        for (int rep = 0; rep < 3; ++rep) {
            auto t = Clock::now();
            // Walks the positions in a circle: 2,500 reads over 1,000 positions visit the first
            // 500 three times and the others twice. The area must not be empty.
            size_t k = 0;
            uint64_t sum = 0;
            for (uint64_t i = 0; i < gets; ++i) {
                sum += s().get_node(area[k]).param2;
                if (++k == area.size()) k = 0;
            }
            for (uint64_t i = 0; i < swaps; ++i) {
                tv::Node n = s().get_node(area[k]);
                // Turns whatever stood there into a wire, so the area is no longer what the case
                // built. report() must therefore come after the last check of the nodes.
                n.name = n.name == WIRE_ON ? WIRE_OFF : WIRE_ON;
                s().swap_node(area[k], n);
                if (++k == area.size()) k = 0;
            }
            // Uses the sum, so that the compiler cannot drop the reads that fed it.
            benchmark::DoNotOptimize(sum);
            best = std::min(best, double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count()));
        }
        return best;
    }
    // Reports and checks the target; `ok` is the case's own check of nodes and queue.
    void report(benchmark::State& st, const std::vector<tv::Pos>& area, bool ok) {
        // The time for one iteration, set against a plain pass with one iteration's counts. If the
        // plain pass takes 50 us, the case may take up to 500.
        double per_case = case_ns / double(st.iterations());
        double plain = plain_ns(area);
        st.counters["gets"] = double(gets);
        st.counters["swaps"] = double(swaps);
        st.counters["case_us"] = per_case / 1000;
        st.counters["plain_us"] = plain / 1000;
        st.counters["ratio"] = per_case / plain;
        // A wrong result is reported ahead of a slow one, since its time would mean nothing.
        if (!ok) st.SkipWithError("wrong final nodes or queue");
        else if (per_case > 10 * plain) st.SkipWithError("over 10x the plain operations");
    }
};

bool all_named(Rig& r, const std::vector<tv::Pos>& ps, const std::string& name) {
    for (auto p : ps)
        if (r.s().get_node(p).name != name) return false;
    return true;
}

// A straight line of 2,999 wires with the source at its head. The check demands that each wire
// follows, so the walk has to reach the far end in both directions.
void BM_Chain2999OnOff(benchmark::State& st) {
    Rig r({0, 0, 0}, {3000, 0, 0});
    std::vector<tv::Pos> wires;
    r.put({0, 0, 0}, SRC_OFF);
    for (int x = 1; x <= 2999; ++x) {
        wires.push_back({x, 0, 0});
        r.put({x, 0, 0}, WIRE_OFF);
    }
    bool ok = true;
    for (auto _ : st) {
        // One reset for both switches: the time and the counts then cover turning on and off
        // together.
        r.reset_counts();
        r.timed_switch({0, 0, 0}, true);
        st.PauseTiming();
        // Once false, ok stays false, so one bad iteration is enough to fail the case. The checks
        // run with the benchmark's timer paused and outside the rig's own stopwatch.
        ok = ok && all_named(r, wires, WIRE_ON);
        st.ResumeTiming();
        r.timed_switch({0, 0, 0}, false);
        st.PauseTiming();
        ok = ok && all_named(r, wires, WIRE_OFF) && get_queue(r.s()).live == 0;
        st.ResumeTiming();
    }
    r.report(st, wires, ok);
}
BENCHMARK(BM_Chain2999OnOff)->Unit(benchmark::kMillisecond);

// Row by row with x running fastest. The waiting-records case relies on this order when it
// compares the first and last record with the first and last position.
std::vector<tv::Pos> mesh_positions(int n) {
    std::vector<tv::Pos> out;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) out.push_back({x, 0, z});
    return out;
}

int count_named(Rig& r, const std::vector<tv::Pos>& ps, const std::string& name) {
    int n = 0;
    for (auto p : ps) n += r.s().get_node(p).name == name;
    return n;
}

// A mesh of n x n wires fed at a corner (and at the far corner). A walk deeper than
// STACK_SIZE stops: a 64 x 64 mesh snakes past it, so part of it stays unpowered and the
// search for another source, running past the limit too, counts the mesh as fed. A 40 x 40
// mesh stays within the limit and switches off whole unless the far source feeds it.
void mesh_off(benchmark::State& st, int n, bool second_source) {
    // The box takes in both places for a source, x = -1 and x = n, just outside the mesh.
    Rig r({-1, 0, 0}, {n, 0, n - 1});
    auto mesh = mesh_positions(n);
    for (auto p : mesh) r.put(p, WIRE_OFF);
    r.put({-1, 0, 0}, SRC_ON);
    receptor_on(r.s(), {-1, 0, 0});
    tv::Pos far{n, 0, n - 1};
    if (second_source) {
        r.put(far, SRC_ON);
        receptor_on(r.s(), far);
    }
    r.drain();
    const int powered = count_named(r, mesh, WIRE_ON);
    const bool within = n * n < STACK_SIZE;
    // A small mesh must be lit whole, 1,600 wires for n = 40; a large one only in part, yet beyond
    // the limit.
    bool ok = within ? powered == n * n : powered > STACK_SIZE && powered < n * n;
    // Only a small mesh with a single source goes dark. In the other three cases the wires lit
    // before must still be lit afterwards.
    const int expect_after = within && !second_source ? 0 : powered;
    for (auto _ : st) {
        r.reset_counts();
        r.timed_switch({-1, 0, 0}, false);
        st.PauseTiming();
        ok = ok && count_named(r, mesh, WIRE_ON) == expect_after && get_queue(r.s()).live == 0;
        // Puts the source back for the next iteration. Its work stays out of the figures, as
        // timed_switch has already stored the time and counts.
        r.put({-1, 0, 0}, SRC_ON);
        receptor_on(r.s(), {-1, 0, 0});
        r.drain();
        ok = ok && count_named(r, mesh, WIRE_ON) == powered;
        st.ResumeTiming();
    }
    st.counters["powered"] = powered;
    r.report(st, mesh, ok);
}
void BM_Mesh64OffOneSource(benchmark::State& st) { mesh_off(st, 64, false); }
void BM_Mesh64OffSecondFarSource(benchmark::State& st) { mesh_off(st, 64, true); }
void BM_Mesh40OffOneSource(benchmark::State& st) { mesh_off(st, 40, false); }
void BM_Mesh40OffSecondFarSource(benchmark::State& st) { mesh_off(st, 40, true); }
BENCHMARK(BM_Mesh64OffOneSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh64OffSecondFarSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh40OffOneSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh40OffSecondFarSource)->Unit(benchmark::kMillisecond);

// Each lamp stands beside its own wire, one step along z, so 1,000 wires light 1,000 lamps. Only
// switching on is timed; switching off again merely prepares the next round.
void BM_RunFeeding1000Lamps(benchmark::State& st) {
    Rig r({0, 0, 0}, {1001, 0, 1});
    std::vector<tv::Pos> wires, lamps;
    r.put({0, 0, 0}, SRC_OFF);
    for (int x = 1; x <= 1000; ++x) {
        wires.push_back({x, 0, 0});
        lamps.push_back({x, 0, 1});
        r.put({x, 0, 0}, WIRE_OFF);
        r.put({x, 0, 1}, LAMP_OFF);
    }
    bool ok = true;
    for (auto _ : st) {
        r.reset_counts();
        r.timed_switch({0, 0, 0}, true);
        st.PauseTiming();
        ok = ok && all_named(r, lamps, LAMP_ON) && all_named(r, wires, WIRE_ON) && get_queue(r.s()).live == 0;
        r.put({0, 0, 0}, SRC_OFF);
        receptor_off(r.s(), {0, 0, 0});
        r.drain();
        ok = ok && all_named(r, lamps, LAMP_OFF);
        st.ResumeTiming();
    }
    // The lamps' own swaps are plain swaps the case performs.
    r.swaps += lamps.size();
    // Every lamp is credited with a read to go with its swap, so the plain pass grows by 1,000 of
    // each.
    r.gets += lamps.size();
    r.report(st, wires, ok);
}
BENCHMARK(BM_RunFeeding1000Lamps)->Unit(benchmark::kMillisecond);

// 10,000 records that wait: one runner step works through them all.
void BM_Runner10000Waiting(benchmark::State& st) {
    // No nodes are laid, because the records are never carried out: their time of 1e12 lies far
    // beyond what steps of 0.1 can reach. The same 10,000 records thus serve every iteration.
    Rig r({0, 0, 0}, {99, 0, 99});
    std::vector<tv::Pos> area = mesh_positions(100);
    for (size_t i = 0; i < area.size(); ++i)
        queue::add_action(r.s(), area[i], "activate", {to_value(Rule(1, 0, 0))}, 1e12, tv::Value(true), 1);
    for (auto _ : st) {
        r.start();
        queue::run_step(r.s(), 0.1);
        r.stop();
    }
    auto list = get_queue(r.s()).actions();
    // Nothing may be lost, and the first and last record must still be in the places they were
    // added in.
    bool ok = list.size() == area.size() && list.front().pos == area.front() && list.back().pos == area.back();
    // Weighed against one plain read per record.
    r.gets = area.size();
    r.swaps = 0;
    r.report(st, area, ok);
}
BENCHMARK(BM_Runner10000Waiting)->Unit(benchmark::kMillisecond);

// 10,000 due records: each lamp reads its node and swaps.
void BM_Runner10000Due(benchmark::State& st) {
    Rig r({0, 0, 0}, {99, 0, 99});
    std::vector<tv::Pos> area = mesh_positions(100);
    bool ok = true;
    for (auto _ : st) {
        st.PauseTiming();
        // The step before used up the records and lit the lamps, so both are set up again for each
        // iteration, untimed.
        for (auto p : area) r.put(p, LAMP_OFF);
        for (auto p : area) queue::add_action(r.s(), p, "activate", {to_value(Rule(1, 0, 0))}, 0, tv::Value(true), 1);
        st.ResumeTiming();
        r.start();
        queue::run_step(r.s(), 0.1);
        r.stop();
        st.PauseTiming();
        // A single step has to carry out all 10,000 records; one left over makes the case fail.
        ok = ok && all_named(r, area, LAMP_ON) && get_queue(r.s()).live == 0;
        st.ResumeTiming();
    }
    // One read and one swap for each record, in place of the core's own counts.
    r.gets = area.size();
    r.swaps = area.size();
    r.report(st, area, ok);
}
BENCHMARK(BM_Runner10000Due)->Unit(benchmark::kMillisecond);

// Digging a wire inside a powered 64x64 mesh and placing it back.
void BM_PlaceDigInPoweredMesh(benchmark::State& st) {
    Rig r({-1, 0, 0}, {64, 0, 63});
    auto mesh = mesh_positions(64);
    for (auto p : mesh) r.put(p, WIRE_OFF);
    r.put({-1, 0, 0}, SRC_ON);
    receptor_on(r.s(), {-1, 0, 0});
    r.drain();
    const int powered = count_named(r, mesh, WIRE_ON);
    // The mesh must be lit beyond the search limit, or the check after digging would rest on a
    // false assumption.
    bool ok = powered > STACK_SIZE;
    tv::Pos hole{32, 0, 32};
    for (auto _ : st) {
        st.PauseTiming();
        r.reset_counts();
        // Kept because on_dignode is told which node was there, and by then the position already
        // holds air.
        tv::Node old = r.s().get_node(hole);
        r.s().swap_node(hole, tv::Node("air"));
        st.ResumeTiming();
        // First of two timed stretches, digging and then placing. With one reset before both, the
        // final counts cover the two together.
        r.start();
        on_dignode(r.s(), hole, old);
        r.drain();
        r.stop();
        st.PauseTiming();
        // Too deep to search: every neighbour counts as fed and stays on.
        ok = ok && get_queue(r.s()).live == 0 && r.s().get_node({32, 0, 33}).name == WIRE_ON;
        // Goes back in its off state, so finding it on afterwards proves that placing it drew
        // power from its neighbours.
        r.s().swap_node(hole, tv::Node(WIRE_OFF));
        st.ResumeTiming();
        r.start();
        on_placenode(r.s(), hole, tv::Node(WIRE_OFF));
        r.drain();
        r.stop();
        st.PauseTiming();
        // The number of lit wires may grow when the wire returns, but must not fall.
        ok = ok && r.s().get_node(hole).name == WIRE_ON && count_named(r, mesh, WIRE_ON) >= powered &&
             get_queue(r.s()).live == 0;
        st.ResumeTiming();
    }
    r.report(st, mesh, ok);
}
BENCHMARK(BM_PlaceDigInPoweredMesh)->Unit(benchmark::kMillisecond);


// A switch feeding a 32 x 32 mesh of the game's floor wires, toggled on and off, each way
// against a bare read and swap of the same 1,024 wires (target: at most 2x each way).
void BM_SwitchOn32x32GameWires(benchmark::State& st);
void BM_SwitchOff32x32GameWires(benchmark::State& st);

// The same idea as Rig, but with the game's own switch and floor wires, whose names vary with
// their shape. Lit wires are therefore told by the ending of the name and not by one fixed name.
struct GameMesh {
    std::unique_ptr<tv::testing::TestWorld> tw;
    std::vector<tv::Pos> wires;
    const tv::Pos sw{-1, 1, 0};
    tv::Server& s() { return tw->server(); }
    GameMesh() {
        tw = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(),
                                                      std::vector<std::string>{"default", "duroruze", "duroruze_switch"});
        for (int x : {-16, 0, 16, 32})
            for (int z : {-16, 0, 16, 32})
                for (int y : {-16, 0}) {
                    tv::Pos bp{tv::floor_div(x, 16), tv::floor_div(y, 16), tv::floor_div(z, 16)};
                    // Adds only the blocks that are not there yet and leaves the others alone.
                    if (!s().map().get_block(bp)) s().map().insert_block(std::make_unique<tv::MapBlock>(bp));
                }
        for (int z = 0; z < 32; ++z)
            for (int x = 0; x < 32; ++x) {
                wires.push_back({x, 1, z});
                s().set_node({x, 1, z}, tv::Node(PLAIN_WIRE));
            }
        s().set_node(sw, tv::Node("duroruze_switch:sparvel_switch_off"));
        // A second pass, once all the wires and the switch are in place: a wire's shape depends on
        // its neighbours, and joined up any earlier it would miss those still to come.
        for (auto p : wires) update_autoconnect(s(), p);
        get_queue(s()).clock = DURORUZE_RESUMETIME;
    }
    void drain() {
        for (int i = 0; i < 100 && get_queue(s()).live > 0; ++i) queue::run_step(s(), 0.1);
    }
    // The switch node changes before the circuit is told, so whatever reads the switch during the
    // update finds its new state.
    void toggle(bool on) {
        s().swap_node(sw, tv::Node(on ? "duroruze_switch:sparvel_switch_on" : "duroruze_switch:sparvel_switch_off"));
        if (on) receptor_on(s());
        else receptor_off(s());
        drain();
    }
    // Inside the class these members hide the library functions of the same name, hence the
    // qualified call.
    void receptor_on(tv::Server& srv) { sparvel::receptor_on(srv, sw); }
    void receptor_off(tv::Server& srv) { sparvel::receptor_off(srv, sw); }
    int powered() {
        int n = 0;
        for (auto p : wires) n += s().get_node(p).name.ends_with("_on");
        return n;
    }
    // One bare read and swap of every wire, best of three.
    double plain_ns() {
        double best = 1e300;
        for (int rep = 0; rep < 3; ++rep) {
            auto t = Clock::now();
            for (auto p : wires) {
                tv::Node n = s().get_node(p);
                // Cuts the three letters of "_on" or the four of "_off" and adds the other ending,
                // leaving the shape in the name as it is.
                n.name = n.name.ends_with("_on") ? n.name.substr(0, n.name.size() - 3) + "_off"
                                                 : n.name.substr(0, n.name.size() - 4) + "_on";
                s().swap_node(p, n);
            }
            best = std::min(best, double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count()));
        }
        return best;
    }
};

// Times one direction only. Each iteration begins and ends with the mesh off: to time switching
// off, it is first lit untimed and all 1,024 wires are checked; to time switching on, it is put
// out again afterwards.
void game_mesh(benchmark::State& st, bool timed_on) {
    GameMesh m;
    uint64_t gets = 0, swaps = 0;
    bool ok = true;
    double case_ns = 0;
    for (auto _ : st) {
        st.PauseTiming();
        if (!timed_on) m.toggle(true);
        ok = ok && (timed_on || m.powered() == 1024);
        st.ResumeTiming();
        // Reset here, after the untimed toggle, so that only the timed one is counted.
        core(m.s()).get_count = core(m.s()).swap_count = 0;
        auto t = Clock::now();
        m.toggle(timed_on);
        // Read before any further toggle, which would add to the counts.
        gets = core(m.s()).get_count;
        swaps = core(m.s()).swap_count;
        case_ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count());
        st.PauseTiming();
        ok = ok && m.powered() == (timed_on ? 1024 : 0) && get_queue(m.s()).live == 0;
        if (timed_on) m.toggle(false);
        st.ResumeTiming();
    }
    double per_case = case_ns / double(st.iterations());
    // The bare pass swaps every wire an odd number of times: put them back.
    double plain = m.plain_ns();
    m.plain_ns();
    st.counters["case_us"] = per_case / 1000;
    st.counters["plain_us"] = plain / 1000;
    st.counters["ratio"] = per_case / plain;
    st.counters["gets"] = double(gets);
    st.counters["swaps"] = double(swaps);
    // Counters are not shown for a case over its target: the figures go to stderr too.
    std::fprintf(stderr, "%s: case %.1f us, plain %.1f us, ratio %.2f, gets %lu, swaps %lu\n", timed_on ? "on" : "off",
                 per_case / 1000, plain / 1000, per_case / plain, (unsigned long)gets, (unsigned long)swaps);
    if (!ok) st.SkipWithError("wrong final nodes or queue");
    else if (per_case > 2 * plain) st.SkipWithError("over 2x the bare reads and swaps");
}
void BM_SwitchOn32x32GameWires(benchmark::State& st) { game_mesh(st, true); }
void BM_SwitchOff32x32GameWires(benchmark::State& st) { game_mesh(st, false); }
BENCHMARK(BM_SwitchOn32x32GameWires)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchOff32x32GameWires)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
