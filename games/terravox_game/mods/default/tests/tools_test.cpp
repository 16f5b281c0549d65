// The base tools: better materials dig faster and last longer; the apple is food.
#include "engine/players/player_area.h"
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using default_test::base_world;
using default_test::contains;
using default_test::starting;

TEST(Tools, BetterMaterialsDigFasterAndLastLonger) {
    auto w = base_world();
    tv::Server& s = w->server();
    struct Kind { const char* kind; const char* node; };
    const Kind kinds[] = {
        {"pick", "default:cobble"}, {"shovel", "default:dirt"}, {"axe", "default:tree"}, {"sword", "default:leaves"},
    };
    // Ordered from the weakest; bronze digs as fast as steel and lasts longer.
    const char* materials[] = {"wood", "stone", "steel", "mese", "diamond"};
    for (const Kind& k : kinds) {
        const tv::Groups& groups = s.registry().node(k.node)->groups;
        double last_time = 1e9;
        for (const char* m : materials) {
            std::string name = std::string("default:") + k.kind + "_" + m;
            tv::DigParams dp = tv::get_dig_params(groups, tv::capabilities_of(s, tv::ItemStack(name)));
            EXPECT_TRUE(dp.diggable) << name << " on " << k.node;
            EXPECT_LE(dp.time, last_time) << name << " on " << k.node;
            EXPECT_GT(dp.wear, 0) << name;
            last_time = dp.time;
        }
        auto steel = tv::get_dig_params(groups, tv::capabilities_of(s, tv::ItemStack(std::string("default:") + k.kind + "_steel")));
        auto bronze = tv::get_dig_params(groups, tv::capabilities_of(s, tv::ItemStack(std::string("default:") + k.kind + "_bronze")));
        EXPECT_EQ(bronze.time, steel.time) << k.kind;
        EXPECT_LT(bronze.wear, steel.wear) << k.kind;
        // Each tool beats the bare hand at its own work, where the hand can do it at all.
        auto hand = tv::get_dig_params(groups, tv::hand_capabilities(s));
        if (hand.diggable) {
            EXPECT_LT(last_time, hand.time) << k.kind;
        }
    }
}

TEST(Tools, WornToTheEndTheToolBreaks) {
    auto w = base_world();
    w->run("join alice\ngive alice default:pick_wood\nwield alice 1");
    tv::Player* alice = w->server().get_player("alice");
    int digs = 0;
    while (digs < 50 && alice->wielded_item().name == "default:pick_wood") {
        w->run("set 3 0 0 default:stone");
        ASSERT_EQ(starting(w->run("dig alice 3 0 0"), "dug ").size(), 1u);
        ++digs;
    }
    EXPECT_NE(alice->wielded_item().name, "default:pick_wood");
    // Ten uses at its own level; stone is one level below, which wears it three times less.
    EXPECT_GE(digs, 25);
    EXPECT_LE(digs, 35);
}

TEST(Apple, EatingRestoresOneHealthPoint) {
    auto w = base_world();
    w->run("join alice\ngive alice default:apple 2\nwield alice 1\nhurt alice 5");
    tv::Player* alice = w->server().get_player("alice");
    int before = alice->hp();
    w->run("use alice");
    EXPECT_EQ(alice->hp(), before + 1);
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 default:apple"));
}

}  // namespace
