// Joining and leaving, damage through armor groups, death and respawn, protection.
#include <gtest/gtest.h>
#include <cmath>
#include "engine/players/player_area.h"
#include "engine/players/tests/fixture.h"

namespace tv::players_test {
namespace {

TEST(Players, NamesAtJoin) {
    World w;
    struct Case { std::string name; bool ok; };
    const Case cases[] = {
        {"sam", true}, {"A-b_9", true}, {std::string(20, 'x'), true},
        {std::string(21, 'x'), false}, {"", false}, {"bad name", false}, {"sam!", false},
        {"s\xc3\xa4m", false}, {"a:b", false},
    };
    for (auto& c : cases) {
        std::string why;
        Player* p = join_player(w.s(), c.name, &why);
        EXPECT_EQ(p != nullptr, c.ok) << "'" << c.name << "' " << why;
        if (!c.ok) EXPECT_NE(why.find("invalid player name"), std::string::npos);
    }
    EXPECT_TRUE(contains(w.run("join sam"), "error: sam is already connected"));
}

TEST(Players, NewPlayerStartsWithTheEngineDefaults) {
    World w;
    w.run("join sam");
    Player& p = *w.s().get_player("sam");
    EXPECT_EQ(p.hp(), 20);
    EXPECT_EQ(p.breath(), 11);
    EXPECT_EQ(p.armor_groups(), (Groups{{"fleshy", 100}}));
    EXPECT_EQ(p.inventory().get_size("main"), 32);
    EXPECT_EQ(p.inventory().get_size("craft"), 9);
    EXPECT_EQ(p.inventory().get_width("craft"), 3);
    EXPECT_EQ(p.inventory().get_size("craftpreview"), 1);
    EXPECT_EQ(p.inventory().get_size("craftresult"), 1);
    EXPECT_EQ(p.privs(), (std::set<std::string>{"interact", "shout"}));
    EXPECT_EQ(p.pos(), (Vec3{0, 1, 0}));
    auto out = w.run("player sam");
    EXPECT_TRUE(contains(out, "player sam pos=(0,1,0) hp=20 breath=11 armor=fleshy:100 physics=speed:1,jump:1,gravity:1 wield=1"))
        << ::testing::PrintToString(out);
    EXPECT_TRUE(contains(out, "invform sam "));
}

TEST(Players, IdsAreHandedOutInOrder) {
    World w;
    w.run("join sam\njoin kim\nleave sam\njoin sam");
    EXPECT_EQ(w.s().get_player("kim")->id(), 2);
    EXPECT_EQ(w.s().get_player("sam")->id(), 3);
    auto players = w.s().connected_players();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]->name(), "kim");
}

TEST(Players, StoredAtLeaveAndLoadedAtJoin) {
    World w;
    w.run("join sam\ngive sam ptest:gem 7\nwield sam 3\ntp sam 2 5 -1\nhurt sam 4\ngrant sam fly\nleave sam");
    EXPECT_EQ(w.s().get_player("sam"), nullptr);
    w.run("join sam");
    Player& p = *w.s().get_player("sam");
    EXPECT_EQ(p.inventory().get_stack("main", 1), ItemStack("ptest:gem", 7));
    EXPECT_EQ(p.wield_index(), 3);
    EXPECT_EQ(p.pos(), (Vec3{2, 5, -1}));
    EXPECT_EQ(p.hp(), 16);
    EXPECT_TRUE(p.has_priv("fly"));
    ASSERT_TRUE(w.tw.restart());
    prepare_ground(w.s());
    w.run("join sam");
    EXPECT_EQ(w.s().get_player("sam")->inventory().get_stack("main", 1), ItemStack("ptest:gem", 7));
}

TEST(Players, PunchDamageThroughArmorGroups) {
    ToolCapabilities caps;
    caps.full_punch_interval = 1.0;
    caps.damage_groups = {{"fleshy", 5}, {"fire", 2}};
    struct Case { Groups armor; double since; int damage; };
    const Case cases[] = {
        {{{"fleshy", 100}}, 1.0, 5},
        {{{"fleshy", 100}}, 5.0, 5},                   // charged at most fully
        {{{"fleshy", 100}}, 0.5, 3},                   // 2.5 rounds to 3
        {{{"fleshy", 100}}, 0.0, 0},
        {{{"fleshy", 50}}, 1.0, 3},                    // 2.5 rounds to 3
        {{{"fleshy", 40}, {"fire", 100}}, 1.0, 4},     // 2 + 2
        {{{"fleshy", 0}}, 1.0, 0},
        {{{"fleshy", -100}}, 1.0, 0},                  // never below 0
        {{{"fleshy", 100}, {"immortal", 1}}, 1.0, 0},
        {{}, 1.0, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(get_punch_damage(c.armor, caps, c.since), c.damage) << ::testing::PrintToString(c.armor) << " " << c.since;
}

TEST(Players, DeathAndRespawnCallbacks) {
    auto seen = std::make_shared<std::vector<std::string>>();
    auto hooks = testing::test_package("lifehooks", [seen](Server& s) {
        s.register_on_player_hpchange([seen](Server&, Player& p, int delta, const HpChangeReason& r) {
            seen->push_back("hp " + std::to_string(delta) + " " + r.type);
            return delta;
        });
        s.register_on_dieplayer([seen](Server&, Player& p) {
            seen->push_back("die at " + pos_to_string(p.pos()) + " hp " + std::to_string(p.hp()));
        });
        s.register_on_respawnplayer([seen](Server&, Player& p) {
            seen->push_back("respawn");
            return false;
        });
    });
    testing::TestWorld tw({fixture_package(), hooks}, {}, {{"mg_name", "singlenode"}, {"static_spawnpoint", "0,1,0"}});
    prepare_ground(tw.server());
    auto out = tw.run("join sam\ntp sam 3 1 3\nhurt sam 8\nhurt sam 30\nplayer sam");
    EXPECT_TRUE(contains(out, "hurt sam 8 hp=12")) << ::testing::PrintToString(out);
    EXPECT_TRUE(contains(out, "hurt sam 30 hp=20"));
    EXPECT_TRUE(contains(out, "player sam pos=(0,1,0) hp=20"));
    std::vector<std::string> expected = {"hp -8 punch", "hp -12 punch", "die at (3,1,3) hp 0", "respawn"};
    EXPECT_EQ(*seen, expected);
}

TEST(Players, HpChangeCallbackCanChangeTheDamage) {
    auto hooks = testing::test_package("halve", [](Server& s) {
        s.register_on_player_hpchange([](Server&, Player&, int delta, const HpChangeReason&) { return delta / 2; });
    });
    testing::TestWorld tw({fixture_package(), hooks}, {}, {{"mg_name", "singlenode"}});
    prepare_ground(tw.server());
    EXPECT_TRUE(contains(tw.run("join sam\nhurt sam 8"), "hurt sam 8 hp=16"));
}

TEST(Players, ProtectionRefusesOthersAndIsLogged) {
    auto seen = std::make_shared<std::vector<std::string>>();
    auto hooks = testing::test_package("watch", [seen](Server& s) {
        s.register_on_protection_violation([seen](Server&, Pos p, const std::string& name) {
            seen->push_back(name + " " + pos_to_string(p));
        });
    });
    testing::TestWorld tw({fixture_package(), hooks}, {}, {{"mg_name", "singlenode"}});
    prepare_ground(tw.server());
    Server& s = tw.server();
    EXPECT_FALSE(s.is_protected({1, 0, 1}, "kim"));  // nothing is protected by default
    tw.run("protect 0 0 0 2 3 2 sam\njoin sam\njoin kim\ngive kim ptest:pick\ngive kim ptest:cobble 2\ngive sam ptest:pick");
    EXPECT_TRUE(s.is_protected({1, 0, 1}, "kim"));
    EXPECT_FALSE(s.is_protected({1, 0, 1}, "sam"));
    EXPECT_FALSE(s.is_protected({3, 0, 1}, "kim"));

    auto out = tw.run("dig kim 1 0 1\nwield kim 2\nplace kim 1 0 1 +y");
    EXPECT_TRUE(contains(out, "error: kim cannot dig ptest:stone at (1,0,1)"));
    EXPECT_TRUE(contains(out, "log: action: protection violation: kim at (1,0,1)"));
    EXPECT_TRUE(contains(out, "log: action: protection violation: kim at (1,1,1)"));
    EXPECT_EQ(s.get_node({1, 0, 1}).name, "ptest:stone");
    EXPECT_EQ(s.get_node({1, 1, 1}).name, "air");
    EXPECT_EQ(s.get_player("kim")->inventory().get_stack("main", 2), ItemStack("ptest:cobble", 2));
    std::vector<std::string> expected = {"kim (1,0,1)", "kim (1,1,1)"};
    EXPECT_EQ(*seen, expected);
    EXPECT_TRUE(contains(tw.run("dig sam 1 0 1"), "dug sam 1 0 1 ptest:stone"));

    // The areas outlive a restart.
    ASSERT_TRUE(tw.restart());
    EXPECT_TRUE(tw.server().is_protected({1, 0, 1}, "kim"));
}

TEST(Players, ConsoleRefusesBadLines) {
    World w;
    w.run("join sam");
    struct Case { const char* line; const char* refusal; };
    const Case cases[] = {
        {"give sam nosuch:item", "unknown item nosuch:item"},
        {"give nobody ptest:gem", "no player nobody is connected"},
        {"wield sam 33", "slot 33 out of range for list main (1 to 32)"},
        {"wield sam x", "bad slot x"},
        {"control sam fly on", "unknown key fly"},
        {"control sam jump maybe", "expected on or off"},
        {"place sam 0 0 0 up", "bad face up"},
        {"place sam 0 0 0", "usage: place NAME X Y Z FACE"},
        {"look sam north 0", "bad angle"},
        {"tp sam 1 two 3", "bad number two"},
        {"punchobj sam 999", "no object 999"},
        {"punchobj sam 1", "sam cannot punch itself"},
        {"hurt sam -3", "bad amount -3"},
        {"protect 0 0 0 1 1 1 bad!name", "invalid player name bad!name"},
        {"grant sam bad-priv", "bad privilege name bad-priv"},
        {"pinv sam nosuch", "sam has no list nosuch"},
        {"leave nobody", "no player nobody is connected"},
    };
    for (auto& c : cases) {
        auto out = w.run(c.line);
        EXPECT_TRUE(contains(out, std::string("error: ") + c.refusal)) << c.line << ": " << ::testing::PrintToString(out);
    }
    EXPECT_TRUE(w.s().get_player("sam")->inventory().is_empty("main"));
}

TEST(Players, ActingNeedsTheInteractPrivilege) {
    World w;
    w.s().set_node({2, 1, 2}, Node("ptest:chest"));
    w.run("join sam\ngive sam ptest:pick\ngive sam ptest:cobble 3");
    w.s().set_player_privs("sam", {"shout"});
    const char* lines[] = {
        "dig sam 1 0 1", "place sam 1 0 1 +y", "use sam 1 0 1 +y", "rightclick sam 2 1 2",
        "invmove sam current_player main 2 nodemeta:2,1,2 main 1", "craft sam",
    };
    for (const char* line : lines)
        EXPECT_TRUE(contains(w.run(line), "error: sam does not have the privilege interact")) << line;
    EXPECT_TRUE(w.tw.lines_with("form:").empty());
    EXPECT_EQ(w.s().get_node({1, 0, 1}).name, "ptest:stone");
    EXPECT_EQ(w.s().get_node({1, 1, 1}).name, "air");
    EXPECT_EQ(w.s().get_player("sam")->inventory().get_stack("main", 2), ItemStack("ptest:cobble", 3));
    // The server's own entry points refuse as well.
    EXPECT_FALSE(w.s().dig_node({1, 0, 1}, w.s().get_player("sam")));
}

TEST(Players, ControlsLookAndTeleport) {
    World w;
    w.run("join sam\ncontrol sam sneak on\ncontrol sam up on\ncontrol sam up off\nlook sam 90 30\ntp sam 1.5 2 -3");
    Player& p = *w.s().get_player("sam");
    EXPECT_TRUE(p.controls().sneak);
    EXPECT_FALSE(p.controls().up);
    Vec3 d = p.look_dir();
    EXPECT_NEAR(d.x, -std::cos(M_PI / 6), 1e-9);  // yaw 90 looks along -x
    EXPECT_NEAR(d.y, -0.5, 1e-9);                  // pitch 30 looks down
    EXPECT_NEAR(d.z, 0, 1e-9);
    EXPECT_EQ(p.pos(), (Vec3{1.5, 2, -3}));
    EXPECT_EQ(p.eye_pos(), (Vec3{1.5, 3.5, -3}));
}

TEST(Players, DrowningUsesBreathThenHp) {
    World w;
    const_cast<NodeDef*>(w.s().registry().node("ptest:water"))->drowning = 1;
    for (int y = 1; y <= 3; ++y) w.s().set_node({0, y, 0}, Node("ptest:water"));
    w.run("join sam");
    Player& p = *w.s().get_player("sam");
    w.run("step 6");  // a breath each half second: 11 are gone
    EXPECT_EQ(p.breath(), 0);
    w.run("step 2");
    EXPECT_LT(p.hp(), 20);
    EXPECT_GT(p.hp(), 14);
    w.run("tp sam 3 1 3\nstep 1.5");
    EXPECT_GE(p.breath(), 2);
}

}  // namespace
}  // namespace tv::players_test
