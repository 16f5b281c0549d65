// A day and a night on a default world with one idle player: the crowd near the player stays
// under the spawn cap, the player is not killed over and over, and a creature brought by a
// spawn item far from the player is still there at the end.
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "mods/creatures/creatures.h"

namespace {

int creatures_within(tv::Server& s, tv::Vec3 p, double r) {
    int n = 0;
    for (tv::Object* o : s.objects_inside_radius(p, r))
        if (creatures::mob_of(o)) ++n;
    return n;
}

TEST(IdlePlayer, ADayAndANightOnADefaultWorld) {
    // The placed creature's block stays loaded although no player stays near it.
    tv::testing::TestWorld w{terravox::catalogue(), {}, {{"mg_name", "v7"}, {"seed", "12345"},
                                                         {"server_unload_unused_data_timeout", "1000000"}}};
    ASSERT_TRUE(w.started());
    tv::Server& s = w.server();
    w.run("join alice");
    tv::Player* alice = s.get_player("alice");
    ASSERT_NE(alice, nullptr);
    tv::Vec3 home = alice->pos();
    // A tobbin from a spawn item, far from the player.
    w.run("tp alice 60 1 0");
    int ground = 60;
    while (ground > -60 && !s.registry().node(s.get_node({60, ground, 0}).name)->walkable) --ground;
    w.run("give alice nokt:spawn_tobbin\nplace alice 60 " + std::to_string(ground) + " 0 +y");
    w.run("tp alice " + std::to_string(home.x) + " " + std::to_string(home.y) + " " + std::to_string(home.z));
    auto placed = [&] {
        int n = 0;
        for (tv::Object* o : s.objects_inside_radius({60, 0, 0}, 200))
            if (creatures::Mob* m = creatures::mob_of(o); m && !m->natural) ++n;
        return n;
    };
    ASSERT_EQ(placed(), 1);
    int most_near = 0;
    for (int i = 0; i < 12; ++i) {
        s.run_for(100);
        most_near = std::max(most_near, creatures_within(s, alice->pos(), 16));
    }
    EXPECT_LE(most_near, creatures::DEFAULT_SPAWN_CAP);
    EXPECT_GT(creatures_within(s, alice->pos(), 200), 0);  // the night brought some
    EXPECT_LE(w.lines_with("log: action: alice dies").size(), 20u);
    EXPECT_EQ(placed(), 1);
}

}  // namespace
