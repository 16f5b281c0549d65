// The player model service and what survives a restart of the world.
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using default_test::base_world;
using default_test::contains;

TEST(PlayerModel, JoinSetsTheCharacterAndTexturesReplaceAtOnce) {
    auto w = base_world();
    w->run("join alice");
    tv::Player* alice = w->server().get_player("alice");
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->model, "character.b3d");
    // Joining gives one texture. Setting three below replaces the whole list rather than adding to
    // it.
    EXPECT_EQ(alice->textures, std::vector<std::string>{"character.png"});
    const default_::PlayerModel* m = default_::player_model(w->server(), "character.b3d");
    ASSERT_TRUE(m);
    // The expected animation is taken from the registered model, so changing its frames does not
    // break this test.
    EXPECT_EQ(alice->animation(), m->animations.at("stand"));

    default_::player_set_textures(w->server(), *alice, {"skin.png", "armor.png", "wield.png"});
    EXPECT_EQ(alice->textures, (std::vector<std::string>{"skin.png", "armor.png", "wield.png"}));

    default_::PlayerModel horse_rider;
    horse_rider.textures = {"rider.png"};
    horse_rider.animations["stand"] = {1, 2, 10, true};
    // The model is registered under its name before it is set on the player, so that its stand
    // animation can be found. Its own rider.png must not replace the three textures set earlier.
    default_::player_register_model(w->server(), "rider.b3d", horse_rider);
    default_::player_set_model(w->server(), *alice, "rider.b3d");
    EXPECT_EQ(alice->model, "rider.b3d");
    EXPECT_EQ(alice->animation(), (tv::Animation{1, 2, 10, true}));
    EXPECT_EQ(alice->textures, (std::vector<std::string>{"skin.png", "armor.png", "wield.png"}))
        << "a new model keeps the textures already set";
}

TEST(Restart, ChestSignAndLockedChestKeepTheirState) {
    auto w = base_world();
    // The chest is placed by alice, not set, so that it gets her as owner. It leaves slot 1, while
    // the dirt is in slot 2; four of the nine go to chest slot 3.
    w->run("join alice\nset 0 0 0 default:stone\ngive alice default:chest_locked\ngive alice default:dirt 9\n"
           "place alice 0 0 0 +y\ninvmove alice current_player main 2 nodemeta:0,1,0 main 3 4\n"
           "set 2 1 0 default:sign_wall\nrightclick alice 2 1 0\nfields alice nodemeta:2,1,0 text=hi");
    w->run("restart");
    // The test area is loaded again before any metadata is read, since the restart replaced the
    // running world.
    default_test::load_test_area(*w);
    auto meta = w->run("meta 0 1 0\nmeta 2 1 0");
    EXPECT_TRUE(contains(meta, "meta 0 1 0 owner=alice"));
    EXPECT_TRUE(contains(meta, "inv 0 1 0 main 3 default:dirt 4"));
    EXPECT_TRUE(contains(meta, "meta 2 1 0 text=hi"));
    EXPECT_TRUE(contains(meta, "meta 2 1 0 infotext=\"hi\""));
    w->run("join alice");
    // After joining again alice is still accepted as the owner, and all four dirt come back out.
    EXPECT_TRUE(contains(w->run("invmove alice nodemeta:0,1,0 main 3 current_player main 5"), "invmove alice 4"));
}

}  // namespace
