// Natural spawning: the conditions of one try, and the rules running in a world.
#include "mods/creatures/tests/fixture.h"

namespace {

using namespace creatures_test;
using creatures::SpawnRule;
using creatures::try_natural_spawn;

// Needs darkness: light up to 3, with no lower bound in effect at -1. It tries with chance 1,
// stops at 3 of its kind nearby, and its height limit of 31000 is out of the way here.
const SpawnRule brute_rule{"mobtest:brute", {"default:stone"}, 3, -1, 1, 3, 31000};
// The daylight counterpart: light from 8 to 15, so the same floor suits it at noon and refuses it
// at midnight.
const SpawnRule lamb_rule{"mobtest:lamb", {"default:stone"}, 15, 8, 1, 2, 20};

TEST(NaturalSpawn, OneTryMeetsEveryCondition) {
    struct Case {
        const char* what;
        SpawnRule rule;
        double time;
        std::vector<std::string> settings;  // "key value"
        std::function<void(tv::testing::TestWorld&)> prepare;
        bool spawns;
    };
    auto nothing = [](tv::testing::TestWorld&) {};
    auto brutes_at = [](std::vector<tv::Vec3> at) {
        return [at](tv::testing::TestWorld& w) { for (auto p : at) add(w, "mobtest:brute", p); };
    };
    SpawnRule low = brute_rule;
    // The try is made on the node at height 0, and a limit of 0 must already refuse it.
    low.max_height = 0;
    SpawnRule dirt_only = brute_rule;
    dirt_only.nodes = {"default:dirt"};
    // Each refusal changes one condition of a case that would otherwise spawn, so a failure points
    // at that condition. Neighbours at distances 3, 3 and 5 count towards the limit, and those
    // about 20 away do not.
    const Case cases[] = {
        {"dark stone", brute_rule, 0, {}, nothing, true},
        {"daylight is above its light", brute_rule, 0.5, {}, nothing, false},
        {"night is below the lamb's light", lamb_rule, 0, {}, nothing, false},
        {"the lamb by day", lamb_rule, 0.5, {}, nothing, true},
        {"too high", low, 0, {}, nothing, false},
        {"not its node", dirt_only, 0, {}, nothing, false},
        {"no room for its height", brute_rule, 0,
         {}, [](tv::testing::TestWorld& w) { w.server().set_node({0, 2, 0}, tv::Node{"default:stone"}); }, false},
        {"a glass roof still leaves room", brute_rule, 0,
         {}, [](tv::testing::TestWorld& w) { w.server().set_node({0, 3, 0}, tv::Node{"default:glass"}); }, true},
        {"two of its kind near", brute_rule, 0, {}, brutes_at({{3, 1.5, 0}, {-3, 1.5, 0}}), true},
        {"three of its kind near", brute_rule, 0, {}, brutes_at({{3, 1.5, 0}, {-3, 1.5, 0}, {0, 1.5, 5}}), false},
        {"three of its kind far away", brute_rule, 0, {}, brutes_at({{0, 1.5, 20}, {1, 1.5, 20}, {2, 1.5, 20}}), true},
        {"other kinds do not count", brute_rule, 0, {},
         [](tv::testing::TestWorld& w) { for (int i = 0; i < 4; ++i) add(w, "mobtest:lamb", {double(i), 0.51, 3}); }, true},
        {"natural spawning off", brute_rule, 0, {"creatures_spawn false"}, nothing, false},
        {"peaceful: no monster", brute_rule, 0, {"only_peaceful_mobs true"}, nothing, false},
        {"peaceful: animals still come", lamb_rule, 0.5, {"only_peaceful_mobs true"}, nothing, true},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps creatures, nodes and settings from leaking into the
        // next. Spawning is switched on first so that a case's own settings can override it.
        auto w = mob_world({{"creatures_spawn", "true"}});
        w->run("time " + std::to_string(c.time));
        for (auto& s : c.settings) w->run("setting " + s);
        c.prepare(*w);
        // Counted after the preparation, which may have placed some of the same kind: with two
        // near, the count goes from 2 to 3; with three near, it stays at 3.
        size_t before = all_of(*w, c.rule.name).size();
        tv::Entity* e = try_natural_spawn(w->server(), c.rule, {0, 0, 0});
        EXPECT_EQ(e != nullptr, c.spawns) << c.what;
        EXPECT_EQ(all_of(*w, c.rule.name).size(), before + (c.spawns ? 1 : 0)) << c.what;
        if (e) {
            // It stands on the node: the bottom of its box on the node's top face.
            const auto* def = creatures::mob_def(w->server(), c.rule.name);
            // The node is centred on height 0, so its top face is at 0.5. The box's lower edge is
            // relative to the position: an edge of -1 would need a position of 1.5.
            EXPECT_NEAR(e->pos().y + def->collisionbox[1], 0.5, 1e-9) << c.what;
            EXPECT_EQ(e->name(), c.rule.name);
        }
    }
}

TEST(NaturalSpawn, RulesRunOnTheirNodesAndKeepTheLimit) {
    auto w = mob_world({{"creatures_spawn", "true"}});
    auto rules = w->run("registered rules");
    EXPECT_NE(std::find(rules.begin(), rules.end(), "registered rules spawn mobtest:brute"), rules.end());
    // A floor of 3 by 3: every node tries (chance 1), and all lie within the counting radius.
    for (int x = -8; x <= 8; ++x)
        for (int z = -8; z <= 8; ++z)
            if (std::abs(x) > 1 || std::abs(z) > 1) w->server().set_node({x, 0, z}, tv::Node{"air"});
    // Nine stone nodes remain and each can spawn, but every new brute counts against the next try,
    // so the result is the limit of 3 and not 9.
    w->run("time 0\nstep 31");
    auto brutes = all_of(*w, "mobtest:brute");
    EXPECT_EQ(brutes.size(), 3u);
    // The floor is stone, so the lamb's rule has nothing to stand on.
    EXPECT_TRUE(all_of(*w, "mobtest:lamb").empty());
}

// Even 120 seconds in the dark must add nothing while the setting is off. Turning it on in the
// same world must then take effect without a restart.
TEST(NaturalSpawn, SettingOffKeepsTheWorldAsBuilt) {
    auto w = mob_world();
    w->run("time 0\nstep 120");
    EXPECT_TRUE(all_of(*w, "mobtest:brute").empty());
    w->run("setting creatures_spawn true\nstep 35");
    EXPECT_FALSE(all_of(*w, "mobtest:brute").empty());
}

}  // namespace
