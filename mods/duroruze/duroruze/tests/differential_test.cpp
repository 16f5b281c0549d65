// The propagation on content ids against the name-based paths it replaced: two worlds
// with the same random circuits, one running the present queue functions, compared node
// by node (and queue record by record) after every step.
#include <gtest/gtest.h>
#include <random>
#include "engine/core/serialize.h"
#include "mods/duroruze/duroruze/tests/fixture.h"
#include "mods/duroruze/duroruze/tests/present_network.h"

using namespace sparvel;
using circuittest::World;

namespace {

// Kinds are drawn by index with equal chance, so a repeated name comes up more often: air and
// circuittest:wire_off each hold two of the 24 places.
const std::vector<std::string> kinds = {
    "air", "air", "circuittest:wire_off", "circuittest:wire_on", "circuittest:wire_off",
    "circuittest:cross_off", "circuittest:cross_01", "circuittest:cross_10", "circuittest:cross_on",
    "circuittest:lamp_off", "circuittest:lamp_on", "circuittest:probe", "circuittest:source_on",
    "circuittest:source_off", "circuittest:wirelamp_off", "circuittest:wirelamp_on", "circuittest:stone",
    "circuittest:lever_off", "circuittest:lever_on", "duroruze:wire_00000000_off", "duroruze:wire_11110000_off",
    "duroruze:wire_11110000_on", "duroruze:wire_10100000_off", "duroruze:wire_01011111_on",
};

// Puts every compared field of a queue record into one string, so that a mismatch prints as
// readable text. The overwrite check is added only when the record has one.
std::string action_text(const Action& a) {
    tv::Table params;
    for (const auto& p : a.params) params.push(p);
    std::string text = a.func + " " + tv::pos_to_string(a.pos) + " " + std::to_string(a.priority) + " " +
                       std::to_string(a.time) + " " + tv::dump(tv::Value(std::move(params)));
    if (a.owcheck) text += " check " + tv::dump(*a.owcheck);
    return text;
}

// Two worlds built alike, except that the constructor registers the present functions in the plain
// one before anything is queued there.
struct Pair {
    World fast, plain;
    Pair() { present::register_present(plain.s()); }
    // Runs fn twice, so fn must not draw random numbers itself: the second world would get
    // different ones. The tests draw first and capture the results.
    void both(const std::function<void(World&)>& fn) {
        fn(fast);
        fn(plain);
    }
    // Every node of the cells, the queue and the probe's log alike.
    void compare(const std::vector<tv::Pos>& cells, const std::string& where) {
        // ASSERT_EQ returns from compare only, so the calling test goes on after a mismatch. The
        // text in where tells which round and step failed first.
        for (auto p : cells) {
            tv::Node a = fast.s().get_node(p), b = plain.s().get_node(p);
            ASSERT_EQ(a, b) << where << " at " << tv::pos_to_string(p);
        }
        // The records are compared in queue order, so the same actions in a different order also
        // count as a difference.
        std::vector<std::string> qa, qb;
        for (const auto& a : fast.queue()) qa.push_back(action_text(a));
        for (const auto& a : plain.queue()) qb.push_back(action_text(a));
        ASSERT_EQ(qa, qb) << where;
        ASSERT_EQ(fast.probe(), plain.probe()) << where;
    }
};

}  // namespace

TEST(Differential, RandomCircuitsMatchThePresentPathsAfterEveryStep) {
    Pair p;
    const int nx = 8, ny = 3, nz = 8;
    std::vector<tv::Pos> cells;
    for (int y = 0; y < ny; ++y)
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x) cells.push_back({x, y, z});
    // The queue runner does nothing for its first four seconds; passing them here lets the steps
    // below really execute actions.
    p.both([](World& w) { w.idle(); });
    // The fixed seed repeats the same circuits on each run, so a failing round can be found again
    // by its number.
    std::mt19937 rng(27122026);
    int busy = 0;
    for (int round = 0; round < 120; ++round) {
        std::vector<std::pair<std::string, uint8_t>> layout;
        // Drawn once, outside both, so the two worlds get the same layout. The braces also fix the
        // order of the two draws: kind first, then state byte.
        for (size_t i = 0; i < cells.size(); ++i) layout.push_back({kinds[rng() % kinds.size()], uint8_t(rng() % 4)});
        p.both([&](World& w) {
            // Actions and log lines left from the last round would otherwise act on, or be
            // compared against, the new circuit.
            get_queue(w.s()).replace_all({});
            w.probe().clear();
            for (size_t i = 0; i < cells.size(); ++i) w.s().swap_node(cells[i], tv::Node(layout[i].first, layout[i].second));
        });
        for (int event = 0; event < 8; ++event) {
            tv::Pos at = cells[rng() % cells.size()];
            int what = int(rng() % 4);
            std::optional<Rule> rule;
            // About half the events enter by one of twelve default rules and the rest by none, so
            // both ways of calling are covered. The pointer r refers to this local and is valid
            // for one event.
            if (rng() % 2) rule = rules::default_().rules[rng() % 12];
            const Rule* r = rule ? &*rule : nullptr;
            std::string where = "round " + std::to_string(round) + " event " + std::to_string(event);
            if (what == 0) {
                // A source switched as a player would: swap, then the queued entry.
                std::string name = p.fast.s().get_node(at).name;
                bool was_on = name == "circuittest:source_on";
                // An event that picked something other than a source ends here, without stepping
                // either world.
                if (name != "circuittest:source_on" && name != "circuittest:source_off") continue;
                p.both([&](World& w) {
                    w.s().swap_node(at, tv::Node(was_on ? "circuittest:source_off" : "circuittest:source_on"));
                    if (was_on) receptor_off(w.s(), at);
                    else receptor_on(w.s(), at);
                });
            } else if (what == 1) {
                // Called directly rather than through the queue, so the propagation itself is
                // compared, whatever node stands at the position.
                turnon(p.fast.s(), at, r);
                present::p_turnon(p.plain.s(), at, r);
            } else if (what == 2) {
                turnoff(p.fast.s(), at, r);
                present::p_turnoff(p.plain.s(), at, r);
            } else {
                ASSERT_EQ(connected_to_receptor(p.fast.s(), at, r), present::p_connected_to_receptor(p.plain.s(), at, r))
                    << where;
            }
            p.compare(cells, where);
            busy += !p.fast.queue().empty();
            // Compares after each 0.1 s step, because an early difference could cancel out before
            // the queue runs empty.
            for (int step = 0; step < 4; ++step) {
                p.both([](World& w) { w.steps(1); });
                p.compare(cells, where + " step " + std::to_string(step));
            }
        }
    }
    // At most 120 * 8 = 960 events could count. Without this bound the test would also pass if
    // nothing ever happened.
    EXPECT_GT(busy, 100) << "the events reached devices, not only empty space";
}

TEST(Differential, SearchesPastTheDepthLimitMatchToo) {
    // A 56 x 56 mesh holds more wires than the depth limit: the search for another source
    // runs into it, and the shared visited set must fall back to one search per branch.
    Pair p;
    // 56 * 56 = 3136 wires, against a STACK_SIZE of 3000.
    const int n = 56;
    std::vector<tv::Pos> mesh;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) mesh.push_back({x, 0, z});
    p.both([&](World& w) {
        // A World loads only up to 31 along x and z, so the rest of the mesh, with a margin for
        // the source at x = -1, has to be loaded first.
        w.load_area({-2, -1, -2}, {n + 2, 1, n + 2});
        for (auto c : mesh) w.s().swap_node(c, tv::Node("circuittest:wire_off"));
        w.s().swap_node({-1, 0, 0}, tv::Node("circuittest:source_on"));
        w.idle();
        receptor_on(w.s(), {-1, 0, 0});
        w.settle();
    });
    p.compare(mesh, "powered");
    int on = 0;
    for (auto c : mesh) on += p.fast.s().get_node(c).name == "circuittest:wire_on";
    // Shows that power spread past the limit, so the searches below really have more lit wires
    // than hops.
    EXPECT_GT(on, STACK_SIZE);
    // Beside the source, in the middle and at the far corner, so the search starts at very
    // different distances from the source.
    for (tv::Pos at : {tv::Pos{0, 0, 0}, tv::Pos{n / 2, 0, n / 2}, tv::Pos{n - 1, 0, n - 1}})
        EXPECT_EQ(connected_to_receptor(p.fast.s(), at), present::p_connected_to_receptor(p.plain.s(), at));
    p.both([](World& w) {
        w.s().swap_node({-1, 0, 0}, tv::Node("circuittest:source_off"));
        receptor_off(w.s(), {-1, 0, 0});
        w.settle();
    });
    p.compare(mesh, "switched off");
    // A dug wire in the middle: its neighbours search for another source.
    p.both([&](World& w) {
        w.s().swap_node({-1, 0, 0}, tv::Node("circuittest:source_on"));
        receptor_on(w.s(), {-1, 0, 0});
        w.settle();
        tv::Pos hole{n / 2, 0, n / 2};
        // Read before the swap, since on_dignode needs the node that stood there. swap_node only
        // replaces it, so the dig service is called by hand.
        tv::Node old = w.s().get_node(hole);
        w.s().swap_node(hole, tv::Node("air"));
        on_dignode(w.s(), hole, old);
        w.settle();
    });
    p.compare(mesh, "dug");
}
