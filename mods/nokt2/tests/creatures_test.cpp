// The second versions of the themed creatures: each mirrors its first version's row.
#include "mods/nokt/tests/world.h"
#include "mods/nokt2/init.h"

namespace {

using namespace nokt_test;

// Written out again because the package's own table is local to its source file. A deliberate
// change to a creature must be made in both places; an accidental one fails here.
const Row rows[] = {
    {"nokt2:toytobbin", "Toy Tobbin", 50, 50, 150, 0, 0, true, "nokt2:spawn_toytobbin", "spawn_toytobbin.png",
     "nokt2:spawner_toytobbin", "toytobbin_spawner.png", 8},
    {"nokt2:toykettra", "Toy Kettra", 50, 50, 125, 0, 0, true, "nokt2:spawn_toykettra", "spawn_toykettra.png",
     "nokt2:spawner_toykettra", "toykettra_spawner.png", 8},
    {"nokt2:snarlet", "Snarlet", 60, 60, 100, 0, 0, true, "nokt2:spawn_snarlet", "spawn_snarlet.png",
     "nokt2:spawner_snarlet", "snarlet_spawner.png", 8},
    {"nokt2:toylurrin", "Toy Lurrin", 50, 50, 150, 0, 0, true, "nokt2:spawn_toylurrin", "spawn_toylurrin.png",
     "nokt2:spawner_toylurrin", "toylurrin_spawner.png", 8},
    {"nokt2:strunnel", "Strunnel", 100, 3, 125, 5, 1, false, "nokt2:spawn_strunnel", "spawn_strunnel.png",
     "nokt2:spawner_strunnel", "strunnel_spawner.png", 20},
};

TEST(Themed2, CreaturesCarryTheirDefinitions) {
    auto w = themed_world();
    for (const Row& r : rows) expect_creature(*w, r);
}

// Relies on themed_world leaving "only_peaceful_mobs" unset, since the spawner rules are expected
// too.
TEST(Themed2, SpawnItemsAndSpawnerNodes) {
    auto w = themed_world();
    for (const Row& r : rows) expect_item_and_spawner(*w, r);
}

// The second package uses the first one's functions, but that must not bring in the first one's
// creatures or items when only the second is listed.
TEST(Themed2, LoadsWithoutTheFirstPackage) {
    auto w = std::make_unique<tv::testing::TestWorld>(
        terravox::catalogue(), std::vector<std::string>{"default", "nokt2"},
        Settings{{"mg_name", "singlenode"}, {"creatures_spawn", "false"}});
    ASSERT_TRUE(w->started());
    EXPECT_NE(creatures::mob_def(w->server(), "nokt2:snarlet"), nullptr);
    EXPECT_EQ(creatures::mob_def(w->server(), "nokt:tobbin"), nullptr);
    EXPECT_EQ(w->server().registry().item("nokt:spawn_tobbin"), nullptr);
}

// Calls the spawner's action directly, so the result does not hang on the rule's chance. The
// set-up satisfies its tests: the spawner is at y 1, above ground, so it needs night, given by
// time 0; alice stands 6 nodes away, within the range of 30. The 8 is this creature's light limit
// from its row.
TEST(Themed2, ItsSpawnerAddsItsOwnCreature) {
    auto w = themed_world();
    w->server().set_node({0, 1, 0}, tv::Node{"nokt2:spawner_toytobbin"});
    w->run("time 0\njoin alice\ntp alice 0 1 6");
    tv::Entity* e = nokt::spawner_action(w->server(), "nokt2:toytobbin", 8, {0, 1, 0});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name(), "nokt2:toytobbin");
    EXPECT_EQ(creatures::mob_of(e)->name, "nokt2:toytobbin");
}

}  // namespace
