// The five creatures of this package, their spawn items and spawner nodes as registered.
#include "mods/nokt/tests/world.h"

namespace {

using namespace nokt_test;

// The expected values are written out here instead of being read from the package's own table, so
// a change to that table fails these tests until the matching row is changed too.
const Row rows[] = {
    {"nokt:tobbin", "Tobbin", 50, 50, 150, 0, 0, true, "nokt:spawn_tobbin", "spawn_tobbin.png", "nokt:spawner_tobbin",
     "tobbin_spawner.png", 8},
    {"nokt:kettra", "Kettra", 50, 50, 125, 0, 0, true, "nokt:spawn_kettra", "spawn_kettra.png", "nokt:spawner_kettra",
     "kettra_spawner.png", 8},
    {"nokt:rusket", "Rusket", 60, 60, 100, 0, 0, true, "nokt:spawn_rusket", "spawn_rusket.png", "nokt:spawner_rusket",
     "rusket_spawner.png", 8},
    {"nokt:lurrin", "Lurrin", 50, 50, 150, 0, 0, true, "nokt:lurrin", "spawn_lurrin.png", "nokt:spawner_lurrin",
     "lurrin_spawner.png", 8},
    {"nokt:golden_tobbin", "Golden Tobbin", 100, 3, 125, 5, 1, false, "nokt:spawn_golden_tobbin",
     "spawn_tobbin_gold.png", "nokt:spawner_golden_tobbin", "tobbin_spawner.png", 20},
};

TEST(Themed, CreaturesCarryTheirDefinitions) {
    auto w = themed_world();
    for (const Row& r : rows) expect_creature(*w, r);
}

TEST(Themed, SpawnItemsAndSpawnerNodes) {
    auto w = themed_world();
    for (const Row& r : rows) expect_item_and_spawner(*w, r);
    // The lurrin's item and the lurrin itself share a name in their separate registries.
    auto& reg = w->server().registry();
    EXPECT_NE(reg.item("nokt:lurrin"), nullptr);
    EXPECT_NE(reg.entity("nokt:lurrin"), nullptr);
    // The name that the other rows' pattern would give must not exist, so the lurrin keeps a
    // single spawn item.
    EXPECT_EQ(reg.item("nokt:spawn_lurrin"), nullptr);
}

// Compares whole vectors, so a missing, extra, repeated or swapped name fails, not just a wrong
// one.
TEST(Themed, RegistrationOrderFollowsTheTable) {
    auto w = themed_world();
    std::vector<std::string> entities, items;
    // With a start position of 0, rfind can match only at the beginning of the name. The colon in
    // the prefix matters: "nokt2:snarlet" has a 2 where "nokt:" has its colon and is left out.
    for (auto& n : w->server().registry().entity_names())
        if (n.rfind("nokt:", 0) == 0) entities.push_back(n);
    for (auto& n : w->server().registry().item_names())
        if (n.rfind("nokt:", 0) == 0) items.push_back(n);
    EXPECT_EQ(entities, (std::vector<std::string>{"nokt:tobbin", "nokt:kettra", "nokt:rusket", "nokt:lurrin",
                                                  "nokt:golden_tobbin"}));
    // Each creature registers its spawn item and then its spawner before the next creature
    // follows, which makes ten names for five creatures.
    EXPECT_EQ(items, (std::vector<std::string>{"nokt:spawn_tobbin", "nokt:spawner_tobbin", "nokt:spawn_kettra",
                                               "nokt:spawner_kettra", "nokt:spawn_rusket", "nokt:spawner_rusket",
                                               "nokt:lurrin", "nokt:spawner_lurrin", "nokt:spawn_golden_tobbin",
                                               "nokt:spawner_golden_tobbin"}));
}

}  // namespace
