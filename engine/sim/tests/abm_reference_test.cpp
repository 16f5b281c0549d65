// The fast periodic-rule scan against the plain one: the same rules, seeds and land must
// give the same actions, in the same order, and the same nodes afterwards.
#include <gtest/gtest.h>
#include "engine/core/random.h"
#include "engine/sim/scheduler.h"
#include "world_fixture.h"

using namespace tv;
using namespace world_fixture;

namespace {

// Rules that change the land under the scan: grass spreading onto dirt across block faces,
// soil wetted beside water, stone crumbling, sand at the edge of the loaded map (its
// neighbour is unloaded, "ignore"), a marker that unloads its own block mid-scan, climbers
// that grow a node the same scan meets further on.
PackageDef rules_package(std::vector<std::string>* calls) {
    return tv::testing::test_package("at", [calls](Server& s) {
        auto& r = s.registry();
        struct Def { const char* name; Groups groups; };
        const Def defs[] = {
            {"at:stone", {{"cracky", 3}}},
            {"at:gravel", {{"crumbly", 2}, {"soil", 1}}},
            {"at:dirt", {{"crumbly", 3}, {"soil", 1}}},
            {"at:grass", {{"crumbly", 3}, {"soil", 1}, {"spreads", 1}}},
            {"at:water", {{"liquidish", 1}}},
            {"at:sand", {{"crumbly", 3}}},
            {"at:marker", {}},
            {"at:vine", {{"climber", 1}}},
            {"at:vine_top", {{"climber", 1}}},
        };
        for (const Def& d : defs) {
            NodeDef n;
            n.name = d.name;
            n.groups = d.groups;
            r.register_node(n);
        }
        auto record = [calls](std::string label) {
            return [calls, label](Server&, Pos p, const Node& n, int objects, int wider) {
                calls->push_back(label + " " + pos_to_string(p) + " " + n.name + " " + std::to_string(n.param1) + " " +
                                 std::to_string(n.param2) + " " + std::to_string(objects) + " " + std::to_string(wider));
            };
        };
        struct Rule { const char* label; std::vector<std::string> nodes, neighbors; double interval; int chance;
                      std::function<void(Server&, Pos, const Node&)> change; };
        const Rule rules[] = {
            {"spread", {"at:dirt"}, {"group:spreads"}, 1, 3,
             [](Server& s, Pos p, const Node&) { s.set_node(p, Node("at:grass")); }},
            {"wet", {"group:soil"}, {"at:water", "group:liquidish"}, 2, 2,
             [](Server& s, Pos p, const Node& n) { s.swap_node(p, Node(n.name, uint8_t(n.param2 + 1))); }},
            {"crumble", {"at:stone"}, {}, 1, 40,
             [](Server& s, Pos p, const Node&) { s.set_node(p, Node("at:gravel")); }},
            {"edge", {"at:sand"}, {"ignore"}, 3, 1,
             [](Server& s, Pos p, const Node&) { s.set_node(p, Node("at:dirt")); }},
            {"every", {"group:crumbly", "at:water"}, {}, 5, 97, nullptr},
            {"vanish", {"at:marker"}, {}, 4, 1, [](Server& s, Pos p, const Node&) { s.unload_block(p); }},
            // Grows the other kind of climber above, which the same scan meets further on.
            {"climb", {"group:climber"}, {}, 2, 2, [](Server& s, Pos p, const Node& n) {
                 Pos up{p.x, p.y + 1, p.z};
                 if (s.get_node(up).name == "air") s.set_node(up, Node(n.name == "at:vine" ? "at:vine_top" : "at:vine"));
             }},
        };
        for (const Rule& rule : rules) {
            AbmDef a;
            a.label = rule.label;
            a.nodenames = rule.nodes;
            a.neighbors = rule.neighbors;
            a.interval = rule.interval;
            a.chance = rule.chance;
            auto log = record(rule.label);
            auto change = rule.change;
            a.action = [log, change](Server& s, Pos p, const Node& n, int o, int w) {
                log(s, p, n, o, w);
                if (change) change(s, p, n);
            };
            s.register_abm(a);
        }
    });
}

// Land over blocks x -2..1, y -1..0, z -2..1: stone, a soil layer of dirt with patches of
// grass, ponds, sand on the top face, markers in one block.
void make_land(Server& s) {
    make_blocks(s, {-32, -16, -32}, {31, 15, 31});
    Rng rng;
    rng.seed(11);
    for (int z = -32; z <= 31; ++z)
        for (int x = -32; x <= 31; ++x) {
            int height = (x * 7 + z * 3) % 9 - 2;
            for (int y = -16; y <= 15; ++y) {
                std::string name;
                if (y < height - 2) name = rng.range(1, 10) == 1 ? "at:gravel" : "at:stone";
                else if (y < height) name = "at:dirt";
                else if (y == height) name = rng.range(1, 25) == 1 ? "at:grass" : (rng.range(1, 30) == 1 ? "at:water" : "at:dirt");
                else if (y == 15 && rng.range(1, 40) == 1) name = "at:sand";
                if (!name.empty()) s.map().set({x, y, z}, MapNode{s.registry().id_of(name), 0, 0});
            }
        }
    const Pos markers[] = {{20, 10, 20}, {21, 12, 22}, {-20, 5, 3}};
    for (Pos p : markers) s.map().set(p, MapNode{s.registry().id_of("at:marker"), 0, 0});
    const Pos vines[] = {{5, 9, 5}, {-30, 10, -30}, {17, 0, -8}};
    for (Pos p : vines) s.map().set(p, MapNode{s.registry().id_of("at:vine"), 0, 0});
}

struct RuleRun {
    std::vector<std::string> calls;
    std::vector<Pos> blocks;
    std::vector<MapNode> nodes;
};

RuleRun run_rules(bool plain, int steps) {
    RuleRun out;
    tv::testing::TestWorld w{{world_package(), rules_package(&out.calls)}, {}, {{"seed", "7"}, {"mg_name", "singlenode"}, {"random_seed", "99"}}};
    EXPECT_TRUE(w.started()) << w.server().error();
    Server& s = w.server();
    make_land(s);
    for (int i = 0; i < steps; ++i) (plain ? run_abms_plain : run_abms)(s, 1.0);
    out.blocks = s.map().loaded_blocks();
    for (Pos bp : out.blocks)
        for (const MapNode& n : s.map().get_block(bp)->nodes()) out.nodes.push_back(n);
    return out;
}

TEST(AbmReference, FastScanMatchesPlainScan) {
    const int steps = 13;
    RuleRun fast = run_rules(false, steps);
    RuleRun plain = run_rules(true, steps);
    ASSERT_FALSE(plain.calls.empty());
    // Every rule acted, so each path of the scan was taken.
    for (const char* label : {"spread ", "wet ", "crumble ", "edge ", "every ", "vanish ", "climb "}) {
        bool seen = false;
        for (const auto& c : plain.calls) seen = seen || c.rfind(label, 0) == 0;
        EXPECT_TRUE(seen) << label;
    }
    ASSERT_EQ(fast.calls.size(), plain.calls.size());
    for (size_t i = 0; i < plain.calls.size(); ++i) ASSERT_EQ(fast.calls[i], plain.calls[i]) << "call " << i;
    EXPECT_EQ(fast.blocks, plain.blocks);
    EXPECT_TRUE(fast.nodes == plain.nodes);
}

}  // namespace
