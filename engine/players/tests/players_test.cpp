// Joining and leaving, damage through armor groups, death and respawn, protection.
#include <gtest/gtest.h>
#include <cmath>
#include "engine/core/files.h"
#include "engine/players/player_area.h"
#include "engine/players/tests/fixture.h"
#include "engine/server/internals.h"

namespace tv::players_test {
namespace {

TEST(Players, NamesAtJoin) {
    World w;
    struct Case { std::string name; bool ok; };
    // Letters, digits, - and _ are allowed, and 20 characters are the limit: 20 pass and 21 do
    // not. The letter outside ASCII is refused although it is a letter, and the colon although it
    // is plain ASCII.
    const Case cases[] = {
        {"sam", true}, {"A-b_9", true}, {std::string(20, 'x'), true},
        {std::string(21, 'x'), false}, {"", false}, {"bad name", false}, {"sam!", false},
        {"s\xc3\xa4m", false}, {"a:b", false},
    };
    for (auto& c : cases) {
        std::string why;
        Player* p = join_player(w.s(), c.name, &why);
        EXPECT_EQ(p != nullptr, c.ok) << "'" << c.name << "' " << why;
        if (!c.ok) { EXPECT_NE(why.find("invalid player name"), std::string::npos); }
    }
    // The first case has left sam connected, so a second join under that name is refused.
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
    // Nine slots at width 3 make the 3 by 3 grid that shaped recipes are matched against.
    EXPECT_EQ(p.inventory().get_width("craft"), 3);
    EXPECT_EQ(p.inventory().get_size("craftpreview"), 1);
    EXPECT_EQ(p.inventory().get_size("craftresult"), 1);
    EXPECT_EQ(p.privs(), (std::set<std::string>{"interact", "shout"}));
    // This is the static_spawnpoint that World sets.
    EXPECT_EQ(p.pos(), (Vec3{0, 1, 0}));
    auto out = w.run("player sam");
    EXPECT_TRUE(contains(out, "player sam pos=(0,1,0) hp=20 breath=11 armor=fleshy:100 physics=speed:1,jump:1,gravity:1 wield=1"))
        << ::testing::PrintToString(out);
    EXPECT_TRUE(contains(out, "invform sam "));
}

TEST(Players, IdsAreHandedOutInOrder) {
    World w;
    // Sam gets id 1 and kim 2. When sam joins again the id is 3, for the freed 1 is not handed out
    // a second time.
    w.run("join sam\njoin kim\nleave sam\njoin sam");
    EXPECT_EQ(w.s().get_player("kim")->id(), 2);
    EXPECT_EQ(w.s().get_player("sam")->id(), 3);
    auto players = w.s().connected_players();
    // Stops the test if the count is wrong, as the next line reads the first element. Kim comes
    // first now because sam's new id is higher.
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]->name(), "kim");
}

TEST(Players, StoredAtLeaveAndLoadedAtJoin) {
    World w;
    // Each command changes another part of the record: items, wielded slot, position, HP (20 - 4 =
    // 16) and privileges. Leaving is what stores them.
    w.run("join sam\ngive sam ptest:gem 7\nwield sam 3\ntp sam 2 5 -1\nhurt sam 4\ngrant sam fly\nleave sam");
    EXPECT_EQ(w.s().get_player("sam"), nullptr);
    w.run("join sam");
    Player& p = *w.s().get_player("sam");
    EXPECT_EQ(p.inventory().get_stack("main", 1), ItemStack("ptest:gem", 7));
    EXPECT_EQ(p.wield_index(), 3);
    EXPECT_EQ(p.pos(), (Vec3{2, 5, -1}));
    EXPECT_EQ(p.hp(), 16);
    EXPECT_TRUE(p.has_priv("fly"));
    // The first join read the record within the same run; this one has to find it in the world's
    // files after a new start. The floor is laid again as well.
    ASSERT_TRUE(w.tw.restart());
    prepare_ground(w.s());
    w.run("join sam");
    EXPECT_EQ(w.s().get_player("sam")->inventory().get_stack("main", 1), ItemStack("ptest:gem", 7));
}

TEST(Players, StoredItemsUnderAnAliasComeBackAsTheItemItNames) {
    // The world is saved before the item is renamed and started again after.
    auto renamed = std::make_shared<bool>(false);
    auto rename = testing::test_package("rename", [renamed](Server& s) {
        if (*renamed) s.registry().register_alias("ptest:oldgem", "ptest:gem");
    }, {"ptest"});
    testing::TestWorld tw({fixture_package(), rename}, {}, {{"mg_name", "singlenode"}});
    prepare_ground(tw.server());
    tw.run("join sam");
    Inventory& inv = tw.server().get_player("sam")->inventory();
    // The stacks are set directly, because the give command refuses an item name that is not
    // registered. One goes into the craft grid, to show that the alias is applied beyond main, and
    // the brick checks that other items keep their names.
    inv.set_stack("main", 2, ItemStack("ptest:oldgem", 4));
    inv.set_stack("craft", 5, ItemStack("ptest:oldgem", 1));
    inv.set_stack("main", 3, ItemStack("ptest:brick", 2));
    tw.run("leave sam");
    *renamed = true;
    ASSERT_TRUE(tw.restart());
    prepare_ground(tw.server());
    tw.run("join sam");
    auto out = tw.run("pinv sam main\npinv sam craft");
    // The whole output is compared, so empty slots must print nothing. A single item prints
    // without its count, as the gem in the craft grid does.
    std::vector<std::string> want = {"pinv sam main 2 ptest:gem 4", "pinv sam main 3 ptest:brick 2", "pinv sam craft 5 ptest:gem"};
    EXPECT_EQ(out, want);
}

// For each damage group the armor also names, damage * rating / 100 is scaled by the charge and
// summed up. The charge is the time since the last punch over the full interval, at most 1. The
// sum is rounded, with halves going up, and is at least 0. A group the armor lacks adds nothing:
// with fleshy 100 alone the fire 2 is left out and 5 remains. An immortal group makes the result
// 0.
TEST(Players, PunchDamageThroughArmorGroups) {
    ToolCapabilities caps;
    // An interval of 1 second makes the since column the charge itself.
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
            // The returned number becomes the change, so giving back delta leaves the damage as it
            // was.
            return delta;
        });
        s.register_on_dieplayer([seen](Server&, Player& p) {
            seen->push_back("die at " + pos_to_string(p.pos()) + " hp " + std::to_string(p.hp()));
        });
        s.register_on_respawnplayer([seen](Server&, Player& p) {
            seen->push_back("respawn");
            // Returning false leaves the placing to the engine, which puts the player at the spawn
            // point.
            return false;
        });
    });
    testing::TestWorld tw({fixture_package(), hooks}, {}, {{"mg_name", "singlenode"}, {"static_spawnpoint", "0,1,0"}});
    prepare_ground(tw.server());
    // The HP go from 20 to 12, and the next hit of 30 kills. By the time the last command asks,
    // the player has respawned with full HP.
    auto out = tw.run("join sam\ntp sam 3 1 3\nhurt sam 8\nhurt sam 30\nplayer sam");
    EXPECT_TRUE(contains(out, "hurt sam 8 hp=12")) << ::testing::PrintToString(out);
    EXPECT_TRUE(contains(out, "hurt sam 30 hp=0 died"));
    EXPECT_TRUE(contains(out, "player sam pos=(0,1,0) hp=20"));
    // The second change is -12 and not -30, since only the 12 HP that were left can be lost. The
    // death callback sees 0 HP and the place of death, so it runs before the respawn moves the
    // player.
    std::vector<std::string> expected = {"hp -8 punch", "hp -12 punch", "die at (3,1,3) hp 0", "respawn"};
    EXPECT_EQ(*seen, expected);
}

TEST(Players, HpChangeCallbackCanChangeTheDamage) {
    auto hooks = testing::test_package("halve", [](Server& s) {
        // A change of -8 becomes -4, so 20 goes to 16. The reply still repeats the 8 that was
        // asked for.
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
    // The box runs from 0,0,0 to 2,3,2 with its borders, and its owner need not be connected when
    // it is made. Kim gets the pick in slot 1 and the cobble in slot 2, which the wield command
    // below relies on.
    tw.run("protect 0 0 0 2 3 2 sam\njoin sam\njoin kim\ngive kim ptest:pick\ngive kim ptest:cobble 2\ngive sam ptest:pick");
    EXPECT_TRUE(s.is_protected({1, 0, 1}, "kim"));
    EXPECT_FALSE(s.is_protected({1, 0, 1}, "sam"));
    // x = 3 is one node past the border at 2.
    EXPECT_FALSE(s.is_protected({3, 0, 1}, "kim"));

    // Placing against the top face of 1,0,1 would fill 1,1,1, so that is the position which is
    // checked and reported, and not the node pointed at.
    auto out = tw.run("dig kim 1 0 1\nwield kim 2\nplace kim 1 0 1 +y");
    EXPECT_TRUE(contains(out, "error: kim cannot dig ptest:stone at (1,0,1)"));
    EXPECT_TRUE(contains(out, "log: action: protection violation: kim at (1,0,1)"));
    EXPECT_TRUE(contains(out, "log: action: protection violation: kim at (1,1,1)"));
    EXPECT_EQ(s.get_node({1, 0, 1}).name, "ptest:stone");
    EXPECT_EQ(s.get_node({1, 1, 1}).name, "air");
    // The refused placement must not use up an item.
    EXPECT_EQ(s.get_player("kim")->inventory().get_stack("main", 2), ItemStack("ptest:cobble", 2));
    std::vector<std::string> expected = {"kim (1,0,1)", "kim (1,1,1)"};
    EXPECT_EQ(*seen, expected);
    EXPECT_TRUE(contains(tw.run("dig sam 1 0 1"), "dug sam 1 0 1 ptest:stone"));

    // The areas outlive a restart.
    ASSERT_TRUE(tw.restart());
    // Asks the server that runs after the restart, which knows the area only from the stored file.
    EXPECT_TRUE(tw.server().is_protected({1, 0, 1}, "kim"));
}

TEST(Players, DamagedProtectionLinesStopTheStartAndAreKept) {
    const struct { const char* what; std::string text; const char* reason; } cases[] = {
        {"a word that is not a number", "1 0 1 2 1 2 kim\n0 0 0 zz 1 1 kim\n", "line 2 is damaged"},
        {"control bytes", std::string("\x01\x02 garbage\x00 here\n", 17), "line 1 is damaged"},
        {"an owner cut short", "1 0 1 2 1 2 kim\n5 0 5 6 1 6 ad", "line 2 is damaged (cut short)"},
        {"a word too many", "1 0 1 2 1 2 kim sam\n", "line 1 is damaged"},
        {"corners out of order", "2 0 1 1 1 2 kim\n", "line 1 is damaged"},
        {"a number beyond int", "1 0 1 2 1 99999999999 kim\n", "line 1 is damaged"},
    };
    for (const auto& c : cases) {
        testing::TestWorld tw({fixture_package()}, {}, {{"mg_name", "singlenode"}});
        // The world has started once without the file, so the restart is the first to read the
        // damaged text.
        ASSERT_TRUE(write_file_atomic(tw.dir() + "/protected_areas", c.text));
        EXPECT_FALSE(tw.restart()) << c.what;
        bool named = false;
        for (const auto& line : tw.lines_with("error: "))
            named = named || (line.find("protected_areas " + std::string(c.reason)) != std::string::npos);
        EXPECT_TRUE(named) << c.what;
        // The bytes must be the same as before: neither stopping the server nor the failed start
        // may write the file anew.
        EXPECT_EQ(read_file(tw.dir() + "/protected_areas"), c.text) << c.what;
    }
}

TEST(Players, DamagedStoredRecordIsRefusedAndKept) {
    struct Case { const char* what; std::string inventory, extra; };
    // A case damages one field and leaves the other as it was stored. The first text never closes
    // its braces, the second is well formed but holds a number where a table belongs, and the
    // third is a statement in place of data.
    const Case cases[] = {
        {"inventory", "{main = {\"ptest:gem 7\"", ""},
        {"inventory not a table", "42", ""},
        {"extra", "", "return os.exit()"},
    };
    for (const Case& c : cases) {
        World w;
        w.run("join sam\ngive sam ptest:gem 7\nleave sam");
        // The record exists because sam has left. It is changed through the storage functions, as
        // no console line would write such text.
        auto rec = storage_load_player(w.s(), "sam");
        ASSERT_TRUE(rec) << c.what;
        if (!c.inventory.empty()) rec->inventory = c.inventory;
        if (!c.extra.empty()) rec->extra = c.extra;
        ASSERT_TRUE(storage_save_player(w.s(), *rec)) << c.what;
        EXPECT_TRUE(contains(w.run("join sam"), "error: the stored record of sam is damaged (")) << c.what;
        EXPECT_EQ(w.s().get_player("sam"), nullptr) << c.what;
        // The refused join and the shutdown must both leave the record alone. Otherwise an empty
        // player would replace data that can still be repaired by hand.
        ASSERT_TRUE(w.tw.restart());
        auto after = storage_load_player(w.s(), "sam");
        ASSERT_TRUE(after) << c.what;
        EXPECT_EQ(after->inventory, rec->inventory) << c.what;
        EXPECT_EQ(after->extra, rec->extra) << c.what;
    }
}

TEST(Players, ConsoleRefusesBadLines) {
    World w;
    w.run("join sam");
    struct Case { const char* line; const char* refusal; };
    // Sam is the first to join and has id 1, so "punchobj sam 1" is a punch at sam itself. The
    // number -1e308 can be read and fails only on the pitch range, while inf is not accepted as a
    // number at all. The position -31000.5 lies just half a node beyond the edge.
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
        {"look sam 0 91", "bad pitch 91 (-90 to 90)"},
        {"look sam 0 -1e308", "bad pitch -1e308 (-90 to 90)"},
        {"tp sam 1 two 3", "bad number two"},
        {"tp sam 1e300 0 0", "position beyond the world's edge (31000 each way)"},
        {"tp sam 0 -31000.5 0", "position beyond the world's edge (31000 each way)"},
        {"tp sam inf 0 0", "bad number inf"},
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
    // None of the refused lines may have given anything away.
    EXPECT_TRUE(w.s().get_player("sam")->inventory().is_empty("main"));
}

TEST(Players, GiveAddsOnlyWhatFitsWhole) {
    World w;
    w.run("join sam");
    Inventory& inv = w.s().get_player("sam")->inventory();
    // Thirty-one slots are full at 99 and the last has 98, so there is room for exactly one more
    // gem and for no other item.
    for (int i = 1; i <= 32; ++i) inv.set_stack("main", i, ItemStack("ptest:gem", i == 32 ? 98 : 99));
    auto gems = [&] {
        int n = 0;
        for (int i = 1; i <= 32; ++i) n += inv.get_stack("main", i).count;
        return n;
    };
    // 31 * 99 + 98 = 3167.
    const int full = 31 * 99 + 98;
    struct Case { const char* line; const char* refusal; int gems_after; };
    // The order matters, since the cases share the inventory. Two gems are refused although one
    // would fit, then a single gem goes in and makes 3168, and after that even one finds no room.
    const Case cases[] = {
        {"give sam ptest:gem 2", "error: no room in sam's main list for ptest:gem 2", full},  // not half of it
        {"give sam ptest:brick", "error: no room in sam's main list for ptest:brick", full},
        {"give sam ptest:gem", nullptr, full + 1},
        {"give sam ptest:gem", "error: no room in sam's main list for ptest:gem", full + 1},
    };
    for (const Case& c : cases) {
        auto out = w.run(c.line);
        // A give that succeeds prints nothing, so a case without a refusal expects no output at
        // all.
        if (c.refusal) EXPECT_TRUE(contains(out, c.refusal)) << c.line << ": " << ::testing::PrintToString(out);
        else EXPECT_TRUE(out.empty()) << c.line << ": " << ::testing::PrintToString(out);
        EXPECT_EQ(gems(), c.gems_after) << c.line;
    }
}

TEST(Players, ActingNeedsTheInteractPrivilege) {
    World w;
    w.s().set_node({2, 1, 2}, Node("ptest:chest"));
    w.run("join sam\ngive sam ptest:pick\ngive sam ptest:cobble 3");
    // Replaces the whole set, so interact is gone and shout is left. The items were handed out
    // before, so slot 2 holds the cobble that the invmove line names.
    w.s().set_player_privs("sam", {"shout"});
    const char* lines[] = {
        "dig sam 1 0 1", "place sam 1 0 1 +y", "use sam 1 0 1 +y", "rightclick sam 2 1 2",
        "invmove sam current_player main 2 nodemeta:2,1,2 main 1", "craft sam",
    };
    for (const char* line : lines)
        EXPECT_TRUE(contains(w.run(line), "error: sam does not have the privilege interact")) << line;
    // Right-clicking the chest would have shown its form, and a refused click must not send one.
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
    // The horizontal part has length cos 30, about 0.866, and yaw 90 turns it wholly onto -x.
    EXPECT_NEAR(d.x, -std::cos(M_PI / 6), 1e-9);  // yaw 90 looks along -x
    EXPECT_NEAR(d.y, -0.5, 1e-9);                  // pitch 30 looks down
    EXPECT_NEAR(d.z, 0, 1e-9);
    EXPECT_EQ(p.pos(), (Vec3{1.5, 2, -3}));
    // The eyes are 1.5 above the feet: 2 + 1.5 = 3.5.
    EXPECT_EQ(p.eye_pos(), (Vec3{1.5, 3.5, -3}));
}

TEST(Players, AnyYawNamesADirection) {
    World w;
    w.run("join sam");
    Player& p = *w.s().get_player("sam");
    struct Case { const char* line; double x, z; };
    // Full turns drop out: 450 - 360 and -270 + 360 are both 90, which looks along -x. 720 is the
    // same as 0, along +z, and -90 looks along +x. The pitch is 0, so the horizontal part has
    // length 1.
    const Case cases[] = {
        {"look sam 450 0", -1, 0}, {"look sam -270 0", -1, 0}, {"look sam 720 0", 0, 1}, {"look sam -90 0", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(w.run(c.line).empty()) << c.line;
        EXPECT_NEAR(p.look_dir().x, c.x, 1e-9) << c.line;
        EXPECT_NEAR(p.look_dir().z, c.z, 1e-9) << c.line;
    }
    // So large a yaw can still be read as a number, but it must not turn the stored angle or the
    // direction into infinity or NaN.
    w.run("look sam 1e308 0");
    EXPECT_TRUE(std::isfinite(p.look_yaw()));
    EXPECT_TRUE(std::isfinite(p.look_dir().x) && std::isfinite(p.look_dir().z));
}

TEST(Players, DrowningUsesBreathThenHp) {
    World w;
    // The registry hands out const definitions and the fixture's water does not set drowning, so
    // the test changes it in place. The world belongs to this test alone, so others do not see the
    // change.
    const_cast<NodeDef*>(w.s().registry().node("ptest:water"))->drowning = 1;
    // The eyes of a player at y = 1 are at 2.5, so three nodes of water cover them.
    for (int y = 1; y <= 3; ++y) w.s().set_node({0, y, 0}, Node("ptest:water"));
    w.run("join sam");
    Player& p = *w.s().get_player("sam");
    w.run("step 6");  // a breath each half second: 11 are gone
    EXPECT_EQ(p.breath(), 0);
    w.run("step 2");
    // With no breath left the HP go down. The bounds allow a loss of 1 to 5, so the test does not
    // depend on the exact number of drowning ticks in 2 seconds.
    EXPECT_LT(p.hp(), 20);
    EXPECT_GT(p.hp(), 14);
    // At 3,1,3 there is air, so the breath climbs again from 0.
    w.run("tp sam 3 1 3\nstep 1.5");
    EXPECT_GE(p.breath(), 2);
}

}  // namespace
}  // namespace tv::players_test

namespace tv::players_test {
namespace {

// An entity that keeps the text it was activated with.
struct NoteLogic : EntityLogic {
    std::string text;
    void on_activate(Server&, Entity&, const std::string& data, double) override { text = data; }
    // Hands back the activation text unchanged, which lets the test read what the console passed
    // on.
    std::string get_staticdata(Server&, Entity&) override { return text; }
};

TEST(Players, AddentityPassesTheRestOfTheLineAsTyped) {
    auto notes = testing::test_package("ntest", [](Server& s) {
        EntityDef d;
        d.name = "ntest:note";
        d.create = [] { return std::make_unique<NoteLogic>(); };
        s.registry().register_entity(std::move(d));
    }, {"ptest"});
    testing::TestWorld tw({fixture_package(), notes}, {}, {{"mg_name", "singlenode"}});
    prepare_ground(tw.server());
    struct Case { const char* line; const char* data; };
    // Spaces around the text are dropped, while those inside it stay, so neither the double space
    // nor the one within the braces may shrink. With nothing after the position the text is empty.
    const Case cases[] = {
        {"addentity ntest:note 0 1 0", ""},
        {"addentity ntest:note 0 1 0 one", "one"},
        {"addentity ntest:note 0 1 0   two  spaces apart  ", "two  spaces apart"},
        {"addentity ntest:note 0 1 0 {\"a\":  1}", "{\"a\":  1}"},
    };
    for (const Case& c : cases) {
        auto out = tw.run(c.line);
        // The checks on the count and on the start of the line come before its parsing, because
        // the id is cut out by position.
        ASSERT_EQ(out.size(), 1u) << c.line;
        ASSERT_EQ(out[0].rfind("object ", 0), 0u) << c.line << ": " << out[0];
        // "object " has 7 characters, so the id begins at index 7, and stoi stops at whatever
        // follows the digits.
        int id = std::stoi(out[0].substr(7));
        // The lookup by id gives a general object, and only an entity has the logic that holds the
        // text. The cast gives null for anything else.
        auto* e = dynamic_cast<Entity*>(tw.server().get_object(id));
        ASSERT_NE(e, nullptr) << c.line;
        EXPECT_EQ(e->logic().get_staticdata(tw.server(), *e), c.data) << c.line;
    }
}

}  // namespace
}  // namespace tv::players_test
