// The explicit-stack walks against a plain recursive reference written the obvious way:
// on random small networks both must leave the same nodes and the same queue.
#include <gtest/gtest.h>
#include <random>
#include <set>
#include "engine/core/serialize.h"
#include "mods/duroruze/duroruze/tests/fixture.h"

using namespace sparvel;
using circuittest::World;

namespace {

struct Reference {
    tv::Server& s;

    // Queues a later try as the walks under test do; the snapshot compares these records as text,
    // so parameter order, priority and check must agree. The check true lets a new retry at the
    // same position replace an earlier one. The link rule is appended only when the node at the
    // far end of a link was not loaded.
    void retry(const char* func, tv::Pos p, const Rule* rule, int depth, const Rule* from) {
        std::vector<tv::Value> params{rule ? to_value(*rule) : tv::Value(), tv::Value(depth)};
        if (from) params.push_back(to_value(*from));
        queue::add_action(s, p, func, params, 0, tv::Value(true), 1);
    }

    bool find(tv::Pos pos, std::set<std::pair<tv::Pos, int>>& visited, const Rule& rule, int depth) {
        // Running out of depth counts as having found a receptor, so a very long line is taken as
        // powered.
        if (depth > STACK_SIZE) return true;
        tv::Node n = s.get_node(pos);
        if (is_receptor_on(s, n.name)) return true;
        if (!is_conductor(s, n.name)) return false;
        const RuleSet& rules = conductor_get_rules(s, n);
        // A flat conductor has no group index and uses 0. With nested rules each group gets its
        // own entry, so a crossing can be passed once along each of its lines, while a second
        // visit to the same group ends there and loops cannot run on.
        int mi = rule2metaindex(rule, rules).value_or(0);
        if (!visited.insert({pos, mi}).second) return false;
        for (const Rule& r : rule2meta(&rule, rules))
            for (const Rule& rn : rules_link_rule_all_inverted(s, pos, r))
                if (find(addPosRule(pos, rn), visited, invertRule(rn), depth + 1)) return true;
        return false;
    }

    bool connected(tv::Pos pos, const Rule* rule) {
        const RuleSet* in = get_any_inputrules(s, s.get_node(pos));
        if (!in) return false;
        for (const Rule& r : rule2meta(rule, *in))
            for (const Rule& rn : rules_link_rule_all_inverted(s, pos, r)) {
                // The visited set is new for each starting link, so one search cannot block the
                // next.
                std::set<std::pair<tv::Pos, int>> visited;
                if (find(addPosRule(pos, rn), visited, invertRule(rn), 2)) return true;
            }
        return false;
    }

    void turn(tv::Pos pos, const Rule* rule, int depth, bool on) {
        const char* func = on ? "turnon" : "turnoff";
        if (depth > STACK_SIZE) return;
        tv::Node n = s.get_node(pos);
        if (n.name == "ignore") return retry(func, pos, rule, depth + 1, nullptr);
        // Only a conductor in the opposite state is entered. One already switched fails this test,
        // which is what ends the walk in a loop.
        if (is_conductor(s, n.name) && (on ? is_conductor_off(s, n, rule) : is_conductor_on(s, n, rule))) {
            const RuleSet& rules = conductor_get_rules(s, n);
            // Without a rule it is not known which group was powered, so each rule is tried by
            // itself and followed only if it leads to a receptor.
            if (on && !rule) {
                for (const Rule& r : rules.rules)
                    if (connected(pos, &r)) turn(pos, &r, depth + 1, true);
                return;
            }
            auto twin = on ? get_conductor_on(s, n, rule) : get_conductor_off(s, n, rule);
            if (!twin) return;
            tv::Node m = n;
            m.name = *twin;
            // The node is switched before its neighbours are visited, so that a path leading back
            // here finds it done. After the recursion this would be too late.
            s.swap_node(pos, m);
            for (const Rule& r : rule2meta(rule, rules)) {
                tv::Pos np = addPosRule(pos, r);
                // An unloaded neighbour has no rules to link with, so the turn is queued for it
                // together with the rule r that led there, and the other directions go on.
                if (s.get_node(np).name == "ignore") {
                    retry(func, np, rule, depth + 1, &r);
                    continue;
                }
                for (const Rule& ir : rules_link_rule_all(s, pos, r)) turn(np, &ir, depth + 1, on);
            }
            return;
        }
        // A conductor that needed no switch also comes down to here, so a node that is both
        // conductor and effector can still get its signal.
        if (const Effector* e = get_effector(s, n.name)) {
            RuleName rn = rule ? RuleName{*rule} : RuleName{};
            changesignal(s, pos, n, rn, on ? "on" : "off", depth);
            if (on && e->action_on) activate(s, pos, n, rn, depth);
            // Losing one input is not enough to deactivate; no other input may power the node. The
            // depth is one higher than for activate, and it shows in the queued parameters, so
            // both implementations must agree on it.
            if (!on && e->action_off && !is_powered(s, pos)) deactivate(s, pos, n, rn, depth + 1);
        }
    }
};

// The two wire states are listed twice, which gives them 4 of the 17 entries, so that random
// layouts form connected lines more often.
const std::vector<std::string> kinds = {
    "air", "circuittest:wire_off", "circuittest:wire_on", "circuittest:wire_off", "circuittest:wire_on",
    "circuittest:cross_off", "circuittest:cross_01", "circuittest:cross_10", "circuittest:cross_on",
    "circuittest:lamp_off", "circuittest:lamp_on", "circuittest:probe", "circuittest:source_on",
    "circuittest:source_off", "circuittest:wirelamp_off", "circuittest:wirelamp_on", "circuittest:stone",
};

struct Snapshot {
    std::vector<std::string> nodes;
    std::vector<std::string> queue;
    std::vector<bool> answers;
};

// Covers function, position, priority, parameters and check. The time is left out, so a difference
// in waiting time would not show.
std::string action_text(const Action& a) {
    tv::Table params;
    for (const auto& p : a.params) params.push(p);
    std::string text = a.func + " " + tv::pos_to_string(a.pos) + " " + std::to_string(a.priority) + " " +
                       tv::dump(tv::Value(std::move(params)));
    if (a.owcheck) text += " check " + tv::dump(*a.owcheck);
    return text;
}

}  // namespace

TEST(Reference, ExplicitStackWalksMatchTheRecursiveReference) {
    World w;
    auto& s = w.s();
    const int nx = 7, ny = 2, nz = 7;
    std::vector<tv::Pos> cells;
    for (int y = 0; y < ny; ++y)
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x) cells.push_back({x, y, z});
    // The fixed seed and the plain modulo give the same layouts on each run, so the round number
    // in a failure message is enough to find the case again.
    std::mt19937 rng(20261227);
    int compared = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<std::string> layout;
        for (size_t i = 0; i < cells.size(); ++i) layout.push_back(kinds[rng() % kinds.size()]);
        struct Call { int what; tv::Pos pos; std::optional<Rule> rule; };
        std::vector<Call> calls;
        for (int k = 0; k < 4; ++k) {
            Call c{int(rng() % 3), cells[rng() % cells.size()], std::nullopt};
            // About two calls in three get one of the default rules; the others pass a null rule
            // and take the separate path for that.
            if (rng() % 3) {
                const RuleSet& d = rules::default_();
                c.rule = d.rules[rng() % d.rules.size()];
            }
            calls.push_back(c);
        }
        // Both runs start from the same layout and an empty queue, and all random choices are made
        // beforehand. The four calls act on one network in turn, so a later call sees what an
        // earlier one changed.
        auto run = [&](bool reference) {
            for (size_t i = 0; i < cells.size(); ++i) s.swap_node(cells[i], tv::Node(layout[i]));
            get_queue(s).replace_all({});
            Reference ref{s};
            Snapshot snap;
            for (const auto& c : calls) {
                const Rule* r = c.rule ? &*c.rule : nullptr;
                if (c.what == 0) reference ? ref.turn(c.pos, r, DEFAULT_DEPTH, true) : turnon(s, c.pos, r);
                if (c.what == 1) reference ? ref.turn(c.pos, r, DEFAULT_DEPTH, false) : turnoff(s, c.pos, r);
                if (c.what == 2) snap.answers.push_back(reference ? ref.connected(c.pos, r) : connected_to_receptor(s, c.pos, r));
            }
            for (auto p : cells) snap.nodes.push_back(s.get_node(p).name);
            for (const auto& a : get_queue(s).actions()) snap.queue.push_back(action_text(a));
            return snap;
        };
        Snapshot fast = run(false);
        Snapshot plain = run(true);
        ASSERT_EQ(fast.nodes, plain.nodes) << "round " << round;
        ASSERT_EQ(fast.queue, plain.queue) << "round " << round;
        ASSERT_EQ(fast.answers, plain.answers) << "round " << round;
        compared += !fast.queue.empty();
    }
    EXPECT_GT(compared, 50);   // the rounds reached effectors, not only empty space
}
