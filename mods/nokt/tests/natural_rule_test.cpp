// The themed creatures' natural spawn rule, one try at a time: its nodes, its light bound
// and its kind limit.
#include <functional>
#include "mods/nokt/tests/world.h"

namespace {

using namespace nokt_test;

// Both corners are included. If b is below a on any axis, nothing is set.
void fill(tv::Server& s, tv::Pos a, tv::Pos b, const std::string& name) {
    for (int x = a.x; x <= b.x; ++x)
        for (int y = a.y; y <= b.y; ++y)
            for (int z = a.z; z <= b.z; ++z) s.set_node({x, y, z}, tv::Node{name});
}

// Lamps one step brighter and one step darker than the rule's bound, seen from a cell beside them.
tv::PackageDef lamps() {
    return tv::testing::test_package("lamps", [](tv::Server& s) {
        // Light falls by one per node, so l4 gives 3 to the cell beside it and l5 gives 4, one
        // value on each side of the rule's limit.
        for (int light : {4, 5}) {
            tv::NodeDef d;
            d.name = "lamps:l" + std::to_string(light);
            d.paramtype = "light";
            d.light_source = light;
            s.registry().register_node(d);
        }
    }, {"default"});
}

std::unique_ptr<tv::testing::TestWorld> rule_world() {
    auto catalogue = terravox::catalogue();
    catalogue.push_back(lamps());
    Settings settings{{"mg_name", "singlenode"}, {"seed", "5"}, {"random_seed", "17"}, {"creatures_spawn", "true"}};
    auto w = std::make_unique<tv::testing::TestWorld>(catalogue, std::vector<std::string>{"default", "nokt", "nokt2", "lamps"},
                                                       settings);
    EXPECT_TRUE(w->started());
    // -1 and 1 lie in different blocks on each axis, so these eight loads cover the corner where
    // the blocks meet. The room built later reaches across zero in x, y and z and needs them all.
    for (int x : {-1, 1})
        for (int y : {-1, 1})
            for (int z : {-1, 1}) w->run("load " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    return w;
}

TEST(ThemedNaturalRule, OneTryOnTheGroundAtTheSpawnPlace) {
    // The defaults describe a try that succeeds. A row names only what it changes, so a failing
    // row points at one condition.
    struct Case {
        const char* what;
        std::string creature = "nokt:tobbin";
        std::string ground = "default:dirt_with_grass";
        std::function<void(tv::Server&)> prepare = [](tv::Server&) {};
        bool spawns = true;
    };
    // Returns a prepare step that lines creatures up from x -4 at z -4, inside the room but away
    // from the spawn place. The inner lambda returns void, which ASSERT_NE requires.
    auto near = [](const std::string& name, int count) {
        return [name, count](tv::Server& s) {
            for (int i = 0; i < count; ++i) ASSERT_NE(s.add_entity({-4.0 + i, 1.5, -4}, name), nullptr);
        };
    };
    // Limits are tested from both sides: light 3 spawns and 4 does not, 2 of its kind spawn and 3
    // do not. Three kettras do not stop a tobbin, so the count goes by kind.
    const Case cases[] = {
        {.what = "grass dirt in the dark"},
        {.what = "dirt", .ground = "default:dirt"},
        {.what = "stone", .ground = "default:stone"},
        {.what = "sand", .ground = "default:sand"},
        {.what = "desert sand", .ground = "default:desert_sand"},
        {.what = "second package", .creature = "nokt2:snarlet", .ground = "default:desert_sand"},
        {.what = "cobble is not its ground", .ground = "default:cobble", .spawns = false},
        {.what = "snow dirt is not its ground", .ground = "default:dirt_with_snow", .spawns = false},
        {.what = "light 3", .prepare = [](tv::Server& s) { s.set_node({1, 1, 0}, tv::Node{"lamps:l4"}); }},
        {.what = "light 4", .prepare = [](tv::Server& s) { s.set_node({1, 1, 0}, tv::Node{"lamps:l5"}); },
         .spawns = false},
        {.what = "2 of its kind near", .prepare = near("nokt:tobbin", 2)},
        {.what = "3 of its kind near", .prepare = near("nokt:tobbin", 3), .spawns = false},
        {.what = "3 of another kind near", .prepare = near("nokt:kettra", 3)},
        {.what = "no room above", .prepare = [](tv::Server& s) { s.set_node({0, 2, 0}, tv::Node{"default:stone"}); },
         .spawns = false},
    };
    for (const Case& c : cases) {
        auto w = rule_world();
        tv::Server& s = w->server();
        // A closed stone room, dark inside, with the case's ground in the middle of its floor.
        fill(s, {-6, -1, -6}, {6, 4, 6}, "default:stone");
        // Hollowing comes after the solid fill and leaves walls one node thick, a roof at y 4 and
        // a floor at y -1 and 0.
        fill(s, {-5, 1, -5}, {5, 3, 5}, "air");
        s.set_node({0, 0, 0}, tv::Node{c.ground});
        c.prepare(s);
        const tv::AbmDef* rule = rule_labelled(*w, "spawn " + c.creature);
        ASSERT_NE(rule, nullptr) << c.what;
        // The prepare step may already have added some of the same kind, so the check is on the
        // growth.
        size_t before = all_of(*w, c.creature).size();
        // Calling the action directly leaves out the rule's timing and chance, so each case is
        // exactly one try. No step runs in this test, so the scheduler adds nothing of its own.
        rule->action(s, {0, 0, 0}, s.get_node({0, 0, 0}), 0, 0);
        auto after = all_of(*w, c.creature);
        ASSERT_EQ(after.size(), before + (c.spawns ? 1 : 0)) << c.what;
        if (c.spawns) {
            bool on_spot = false;
            // The creatures from near() stand at z -4 and cannot match, so a hit here must be the
            // new one.
            for (tv::Entity* e : after) on_spot |= e->pos() == tv::Vec3{0, 1.5, 0};
            EXPECT_TRUE(on_spot) << c.what << ": it stands on the ground node";
        }
    }
}

}  // namespace
