/*
 * Builds a small fixed-seed world with creature spawning switched off, and offers helpers that
 * read or change it. animal_world has to come first: it joins alice, and alice() dereferences the
 * player without a check, as do the inventory helpers built on it. Item counts are taken afresh on
 * each call, so a test can compare them before and after an action.
 */
#pragma once
// A flat world for the animal package: y 0 a floor of dirt from -10 to 10 with a strip of
// stone (x 4 to 10) and one of sand (z -10 to -6), the player "alice" standing on it.
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "mods/creatures/creatures.h"
#include "mods/herdkin/init.h"

namespace herdkin_test {

using Settings = std::vector<std::pair<std::string, std::string>>;

inline std::unique_ptr<tv::testing::TestWorld> animal_world(std::vector<std::string> packages = {"default", "dye", "wool", "farming", "bucket", "herdkin"},
                                                         Settings extra = {}) {
    // Entries in extra are appended after these, so a key given in both places stands twice in the
    // list, the default first.
    Settings settings{{"mg_name", "singlenode"}, {"seed", "3"}, {"random_seed", "11"}, {"creatures_spawn", "false"}};
    for (auto& kv : extra) settings.push_back(kv);
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), packages, settings);
    EXPECT_TRUE(w->started()) << w->server().error();
    tv::Server& s = w->server();
    w->run("time 0.5\njoin alice\ntp alice 0 1 0");
    s.load_area({-20, -2, -20}, {20, 10, 20});
    for (int x = -10; x <= 10; ++x)
        for (int z = -10; z <= 10; ++z) {
            s.set_node({x, -1, z}, tv::Node{"default:stone"});  // the sand must not fall
            // The x test comes first, so stone wins where the strips cross: {5, 0, -8} is stone,
            // {0, 0, -8} is sand.
            s.set_node({x, 0, z}, tv::Node{x >= 4 ? "default:stone" : z <= -6 ? "default:sand" : "default:dirt"});
        }
    // The join and the tp above ran before the floor was laid, so her position is set again on the
    // finished floor.
    s.get_player("alice")->set_pos({0, 0.5, 0});
    return w;
}

inline tv::Player& alice(tv::testing::TestWorld& w) { return *w.server().get_player("alice"); }

// Finds only entities within 100 of the origin. The pointers are borrowed and must not be kept
// once an entity may have been removed.
inline std::vector<tv::Entity*> all_named(tv::testing::TestWorld& w, const std::string& name) {
    std::vector<tv::Entity*> out;
    for (tv::Object* o : w.server().objects_inside_radius({0, 0, 0}, 100))
        if (tv::Entity* e = o->as_entity(); e && e->name() == name) out.push_back(e);
    return out;
}

inline int count_in_main(tv::testing::TestWorld& w, const std::string& item) {
    int n = 0;
    for (const tv::ItemStack& st : alice(w).inventory().get_list("main"))
        if (st.name == item) n += st.count;
    return n;
}

// A dropped item is an entity whose static data reads as an item string, so one entity holding a
// stack of 6 adds 6.
inline int dropped(tv::testing::TestWorld& w, const std::string& item) {
    int n = 0;
    for (tv::Entity* e : all_named(w, "__builtin:item")) {
        tv::ItemStack st = tv::ItemStack::from_string(e->logic().get_staticdata(w.server(), *e));
        if (st.name == item) n += st.count;
    }
    return n;
}

// Fills "main" with stones so nothing more fits.
inline void fill_main(tv::testing::TestWorld& w) {
    tv::Inventory& inv = alice(w).inventory();
    // Slots are numbered from 1, hence the inclusive bound.
    for (int i = 1; i <= inv.get_size("main"); ++i) inv.set_stack("main", i, tv::ItemStack("default:stone", 99));
}

inline void hold(tv::testing::TestWorld& w, const std::string& itemstring) {
    alice(w).set_wield_index(1);
    alice(w).set_wielded_item(tv::ItemStack::from_string(itemstring));
}

}  // namespace herdkin_test
