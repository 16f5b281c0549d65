// Themed creatures in the world: their hits on players, their drops, their weaknesses, and
// their return after a restart.
#include <set>
#include "mods/nokt/tests/world.h"

namespace {

using namespace nokt_test;

// Damage is the creature's hit times the fleshy rating over 100, taken from 20 health: the
// rusket's 60 at a rating of 20 gives 12 and leaves 8. Each case gets a new world, so no earlier
// hit or creature carries over.
TEST(ThemedLife, NearPlayerIsHurtThroughItsArmorGroups) {
    struct Case { const char* creature; int fleshy; int hp; bool dies; };
    const Case cases[] = {
        {"nokt:tobbin", 10, 15, false},         // 50 at a rating of 10
        {"nokt:rusket", 20, 8, false},          // 60 at 20
        {"nokt2:snarlet", 20, 8, false},
        {"nokt:golden_tobbin", 100, 17, false}, // 3 at full rating
        {"nokt2:strunnel", 50, 18, false},      // 1.5 rounds to 2
        {"nokt:kettra", 0, 20, false},          // no fleshy rating: no damage
        {"nokt2:toylurrin", 100, 20, true},     // 50 kills; she is back at once with full health
    };
    for (const Case& c : cases) {
        auto w = themed_world();
        w->run("join alice\ntp alice 0 1 0");
        tv::Player* alice = w->server().get_player("alice");
        // A rating of 0 becomes an empty group set, so the kettra case tests a missing rating and
        // not one stored as zero.
        alice->set_armor_groups(c.fleshy ? tv::Groups{{"fleshy", c.fleshy}} : tv::Groups{});
        ASSERT_NE(w->server().add_entity({1, 1.5, 0}, c.creature), nullptr);
        // The expected health allows for exactly one hit, so this step has to stay short; a longer
        // one could let the creature strike again.
        w->run("step 0.1");
        EXPECT_EQ(alice->hp(), c.hp) << c.creature;
        // Health alone cannot show a death, since the kettra and the toylurrin cases both end at
        // 20. The log line tells them apart.
        EXPECT_EQ(!w->lines_with("log: action: alice dies at").empty(), c.dies) << c.creature;
    }
}

TEST(ThemedLife, AKillGivesSixIngotsOneTimeInTwenty) {
    auto w = themed_world({{"random_seed", "23"}});
    w->run("join alice\ntp alice 0 1 -7");
    tv::Player* alice = w->server().get_player("alice");
    // Without a fleshy rating she takes no damage from the creatures, so she lasts through all 200
    // rounds.
    alice->set_armor_groups({});
    tv::ToolCapabilities blade;
    // Far more than a tobbin's 50 health, because one punch has to kill: removed() is checked
    // straight after it.
    blade.damage_groups = {{"fleshy", 1000}};
    std::set<int> counts;
    int kills_with_drops = 0, total = 0;
    for (int i = 0; i < 200; ++i) {
        tv::Entity* e = w->server().add_entity({0, 1.5, 0}, i % 2 ? "nokt:tobbin" : "nokt2:toykettra");
        ASSERT_NE(e, nullptr);
        int before = count_items(*w, "default:steel_ingot");
        w->server().punch_object(*e, alice, 10, blade, {0, 0, 1});
        EXPECT_TRUE(e->removed());
        // Ingots from earlier kills may still lie in the world, so only the difference belongs to
        // this kill.
        int got = count_items(*w, "default:steel_ingot") - before;
        counts.insert(got);
        if (got > 0) ++kills_with_drops;
        total += got;
    }
    // Set equality asks for two things: no kill gives another amount, and both outcomes really
    // occur in the run.
    EXPECT_EQ(counts, (std::set<int>{0, 6}));
    EXPECT_GE(kills_with_drops, 3);   // about 10 expected
    EXPECT_LE(kills_with_drops, 22);
    EXPECT_EQ(total, kills_with_drops * 6);
}

TEST(ThemedLife, PlayerKillsWithASwordAndFindsTheDrops) {
    auto w = themed_world({{"random_seed", "1"}});
    w->run("join alice\ntp alice 0 1 -3\ngive alice default:sword_diamond");
    w->server().get_player("alice")->set_armor_groups({});
    int kills = 0, ingots = 0;
    // Stops at the first drop, so the final count comes from a single kill and must be exactly 6.
    // At one in twenty, 40 rounds can still pass without a drop, and the fixed seed keeps the
    // outcome repeatable.
    for (int round = 0; round < 40 && ingots == 0; ++round) {
        tv::Entity* e = w->server().add_entity({0, 1.5, 0}, "nokt:golden_tobbin");
        const int oid = e->id();
        std::string id = std::to_string(oid);
        // By id: once the server frees the dead creature the pointer is gone with it.
        auto gone = [&] {
            tv::Object* o = w->server().get_object(oid);
            return !o || o->removed();
        };
        // gone() is asked before each punch, so no command is sent for an id that has left the
        // world.
        for (int hit = 0; hit < 40 && !gone(); ++hit) w->run("punchobj alice " + id + "\nstep 1");
        ASSERT_TRUE(gone()) << "a diamond sword kills it";
        ++kills;
        ingots = count_items(*w, "default:steel_ingot");
    }
    EXPECT_EQ(ingots, 6) << kills << " kills";
}

TEST(ThemedLife, StrongCreaturesBurnInLavaAndDaylight) {
    struct Case { const char* creature; double time; const char* body; int hp; };
    const Case cases[] = {
        {"nokt:golden_tobbin", 0.5, "air", 97},   // 1 a second in daylight
        {"nokt2:strunnel", 0, "default:lava_source", 85},
        {"nokt:golden_tobbin", 0, "air", 100},
        {"nokt:tobbin", 0.5, "air", 50},           // the others mind neither
        {"nokt2:snarlet", 0, "default:lava_source", 60},
        {"nokt:kettra", 0, "default:water_source", 50},
    };
    for (const Case& c : cases) {
        auto w = themed_world();
        w->run("time " + std::to_string(c.time));
        // The liquid fills the cell the creature is about to be put in, so it is inside from the
        // first step.
        if (std::string(c.body) != "air") w->server().set_node({0, 1, 0}, tv::Node{c.body});
        tv::Entity* e = w->server().add_entity({0, 1.5, 0}, c.creature);
        // Three seconds make three losses: 5 each in lava leaves 100 - 15 = 85, and 1 each in
        // daylight leaves 97. No case ends in death, so e can still be read afterwards.
        w->run("step 3");
        EXPECT_EQ(e->hp(), c.hp) << c.creature << " " << c.body;
    }
}

TEST(ThemedLife, SavedWithTheirBlockAndBackAfterRestart) {
    auto w = themed_world();
    w->run("join alice\ntp alice 2 1 2\ngive alice nokt:spawn_rusket\nplace alice 4 0 4 +y\nleave alice");
    ASSERT_EQ(all_of(*w, "nokt:rusket").size(), 1u);
    tv::Entity* strunnel = w->server().add_entity({-4, 1.5, -4}, "nokt2:strunnel");
    // 41 is not a starting value, so finding it again proves that health was saved and not reset
    // on load.
    w->server().set_hp(*strunnel, 41);
    // Midnight keeps daylight damage out of the health that is checked after the restart.
    w->run("time 0\nstep 1");
    ASSERT_TRUE(w->restart());
    EXPECT_TRUE(creature_names(*w).empty()) << "nothing is loaded yet";
    // The two creatures stand on opposite sides of zero in x and z, so each needs its own load.
    // They are then looked up by name, since pointers from before the restart must not be used.
    w->run("load 0 0 0\nload -4 0 -4");
    auto rusket = all_of(*w, "nokt:rusket");
    auto back = all_of(*w, "nokt2:strunnel");
    ASSERT_EQ(rusket.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(rusket[0]->hp(), 60);
    EXPECT_EQ(back[0]->hp(), 41);
    EXPECT_EQ(tv::get_group(back[0]->armor_groups(), "fleshy"), 125);
    EXPECT_NEAR(back[0]->pos().y, 1.5, 0.01);
    EXPECT_EQ(creatures::mob_of(back[0])->name, "nokt2:strunnel");
}

TEST(ThemedLife, OnlyTheFourOfEachPackageAppearByThemselves) {
    auto w = themed_world({{"creatures_spawn", "true"}});
    w->run("time 0\nstep 300");
    std::set<std::string> kinds;
    for (auto& n : creature_names(*w)) kinds.insert(n);
    // Without this the loop below would pass on an empty set.
    EXPECT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.count("nokt:golden_tobbin"), 0u);
    EXPECT_EQ(kinds.count("nokt2:strunnel"), 0u);
    for (auto& k : kinds)
        EXPECT_TRUE(k == "nokt:tobbin" || k == "nokt:kettra" || k == "nokt:rusket" || k == "nokt:lurrin" ||
                    k == "nokt2:toytobbin" || k == "nokt2:toykettra" || k == "nokt2:snarlet" ||
                    k == "nokt2:toylurrin")
            << k;
}

// The clock is put back to 0.4 before each of the five 60-second steps, so it cannot run on into
// dusk. That makes 300 seconds, as long as the night in the test above, which does bring
// creatures.
TEST(ThemedLife, NaturalSpawningNeedsTheDark) {
    auto w = themed_world({{"creatures_spawn", "true"}});
    w->run("time 0.4");
    // Daylight all through: the themed creatures' light bound of 3 keeps them away.
    for (int i = 0; i < 5; ++i) w->run("time 0.4\nstep 60");
    EXPECT_TRUE(creature_names(*w).empty());
}

}  // namespace
