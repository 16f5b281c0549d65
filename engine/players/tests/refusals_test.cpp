// What a new player meets first: reach, refusals that say why, names, chat, privileges,
// and what `give` and a swing of a weapon do to items.
#include <gtest/gtest.h>
#include "engine/players/player_area.h"
#include "engine/players/tests/fixture.h"

namespace tv::players_test {
namespace {

// A punching bag for the object tests. It activates with 1000 hp and full "fleshy" armor, so a hit
// or two shows up as lost hp without killing it, and an untouched target still reads exactly 1000.
class Target : public EntityLogic {
public:
    void on_activate(Server&, Entity& e, const std::string&, double) override {
        e.set_armor_groups({{"fleshy", 100}});
        e.store_hp(1000);
    }
};

// Adds what the item tests need on top of "ptest", which it depends on: the target, a sword that
// both digs and does damage, and a tool repair recipe.
PackageDef target_package() {
    return testing::test_package("pmob", [](Server& s) {
        EntityDef d;
        d.name = "pmob:target";
        d.create = [] { return std::make_unique<Target>(); };
        s.registry().register_entity(std::move(d));
        ItemDef sword;
        sword.name = "pmob:sword";
        sword.stack_max = 1;
        ToolCapabilities caps;
        // The 20 is the number of uses that WeaponsWearWhenTheyHit turns into wear per hit.
        caps.groupcaps["snappy"] = GroupCap{{{1, 2.0}, {2, 1.0}, {3, 0.5}}, 20, 1};
        caps.damage_groups["fleshy"] = 6;
        sword.tool_capabilities = caps;
        s.registry().register_tool(std::move(sword));
        // Only the type is set: register_craft accepts a tool repair without output or input, and
        // the listing test relies on such a recipe being there.
        CraftRecipe repair;
        repair.type = CraftRecipe::Type::toolrepair;
        s.registry().register_craft(repair);
    }, {"ptest"});
}

struct Refusals {
    testing::TestWorld tw{{fixture_package(), target_package()}, {}, {{"mg_name", "singlenode"}, {"static_spawnpoint", "0,1,0"}}};
    // The ground is laid before sam joins, so he has a floor under the fixed spawn point from the
    // first moment.
    Refusals() {
        prepare_ground(tw.server());
        tw.run("join sam");
    }
    Server& s() { return tw.server(); }
};

// Each line, run on a fresh world with sam standing at 0 1 0 on a stone floor, ends in the
// error named, and changes nothing it names.
TEST(Refusals, EveryRefusedActionSaysWhy) {
    // `setup` may hold several console lines, or none, and runs before the line under test.
    // `error` may be just a part of the message, so rows can leave out the distance.
    struct Case {
        const char* what;
        const char* setup;
        const char* line;
        const char* error;
    };
    // Place rows name the node pointed at and a face. With +y the new node goes one higher, so
    // pointing at 1 0 1 is refused for (1,1,1). Those rows hand sam an item first, so that the
    // refusal is about the position and not about an empty hand. The chat row sends 11 bytes
    // against a limit of 10.
    const Case cases[] = {
        {"dig beyond reach", "", "dig sam 4 0 4", "error: sam cannot reach 4 0 4 (5.3 nodes away, reach 5)"},
        {"dig an unloaded node", "", "dig sam 3000 0 0", "error: position 3000 0 0 is not loaded"},
        {"place beyond reach", "give sam ptest:cobble", "place sam 4 0 -4 +y", "error: sam cannot reach 4 0 -4"},
        {"place against plain air", "give sam ptest:cobble", "place sam 1 3 0 +y", "error: sam points at nothing at 1 3 0"},
        {"place at an unloaded node", "give sam ptest:cobble", "place sam 0 100 0 +y", "error: position 0 100 0 is not loaded"},
        {"place where a node stands", "give sam ptest:cobble\nset 1 1 0 ptest:lamp", "place sam 1 0 0 +y",
         "error: no room for ptest:cobble at (1,1,0)"},
        {"place in a protected area", "give sam ptest:cobble\nprotect 0 0 0 2 3 2 kim", "place sam 1 0 1 +y",
         "error: (1,1,1) is protected; sam cannot place there"},
        {"place a craft item", "give sam ptest:gem", "place sam 1 0 1 +y", "error: ptest:gem cannot be placed"},
        {"dig in a protected area", "protect 0 0 0 2 3 2 kim", "dig sam 1 0 1",
         "error: sam cannot dig ptest:stone at (1,0,1): the position is protected"},
        {"punch beyond reach", "", "punch sam -4 0 -4", "error: sam cannot reach -4 0 -4"},
        {"punch an unloaded node", "", "punch sam 0 -100 0", "error: position 0 -100 0 is not loaded"},
        {"right-click beyond reach", "", "rightclick sam 4 0 4", "error: sam cannot reach 4 0 4"},
        {"use beyond reach", "", "use sam 4 0 4 +y", "error: sam cannot reach 4 0 4"},
        {"use at an unloaded node", "", "use sam 0 -100 0 +y", "error: position 0 -100 0 is not loaded"},
        {"a chest beyond reach", "set 4 1 4 ptest:chest\ngive sam ptest:gem",
         "invmove sam current_player main 1 nodemeta:4,1,4 main 1", "error: sam cannot reach 4 1 4"},
        {"give air", "", "give sam air", "error: unknown item air"},
        {"give ignore", "", "give sam ignore", "error: unknown item ignore"},
        {"give an unknown item", "", "give sam ptest:nothing", "error: unknown item ptest:nothing"},
        {"give wear to a craft item", "", "give sam ptest:cobble 98 5", "error: ptest:cobble is no tool and takes no wear"},
        {"grant an unknown privilege", "", "grant sam fly,nosuchpriv", "error: unknown privileges: nosuchpriv"},
        {"a chat line over the limit", "setting chat_message_max_size 10", "chat sam 12345678901",
         "error: the chat line is longer than 10 bytes (setting chat_message_max_size)"},
        {"a name taken in another case", "", "join SAM", "error: the name SAM is taken by the player sam"},
    };
    for (const Case& c : cases) {
        // A new world for each row: protections, settings and nodes made by one setup would
        // otherwise decide the outcome of the next.
        Refusals w;
        w.tw.run(c.setup);
        // Taken after the setup, so items given there count as already owned and only the refused
        // line can make a difference.
        auto before_inv = w.tw.run("pinv sam main");
        auto out = w.tw.run(c.line);
        EXPECT_TRUE(contains(out, c.error)) << c.what << ": " << ::testing::PrintToString(out);
        // An error alone is not enough: the line must not report success as well.
        EXPECT_FALSE(contains(out, "placed ")) << c.what;
        EXPECT_FALSE(contains(out, "dug ")) << c.what;
        // A refused placement must not use up the item, and a refused `give` must not add one.
        EXPECT_EQ(w.tw.run("pinv sam main"), before_inv) << c.what;
    }
}

TEST(Refusals, WithinReachTheSameActionsWork) {
    Refusals w;
    // Two cobble are given but one is placed, so slot 1 stays occupied and the pick lands in slot
    // 2, which `wield` then selects. The cobble put against the top of 2 0 2 stands at 2 1 2,
    // where it is dug again.
    auto out = w.tw.run("give sam ptest:cobble 2\nplace sam 2 0 2 +y\ngive sam ptest:pick\nwield sam 2\ndig sam 2 1 2");
    EXPECT_TRUE(contains(out, "placed sam 2 1 2 ptest:cobble")) << ::testing::PrintToString(out);
    EXPECT_TRUE(contains(out, "dug sam 2 1 2 ptest:cobble"));
    // The margin is a setting: with none, the hand's 4 nodes are all there is.
    out = w.tw.run("setting reach_margin 0\ndig sam 3 0 3");
    EXPECT_TRUE(contains(out, "error: sam cannot reach 3 0 3 (4.1 nodes away, reach 4)")) << ::testing::PrintToString(out);
    // The same node at 4.1 nodes, refused a moment ago with a reach of 4, can be dug once the
    // margin is raised.
    out = w.tw.run("setting reach_margin 2\ndig sam 3 0 3");
    EXPECT_TRUE(contains(out, "dug sam 3 0 3 ptest:stone")) << ::testing::PrintToString(out);
}

// One target stands 2 nodes from sam and one 9 nodes away, so the same command is seen both to
// work and to be refused.
TEST(Refusals, ObjectsOnlyWithinReach) {
    Refusals w;
    Entity* near = w.s().add_entity({2, 1, 0}, "pmob:target");
    Entity* far = w.s().add_entity({9, 1, 0}, "pmob:target");
    // Both pointers are dereferenced below, so a failed spawn has to end the test here.
    ASSERT_TRUE(near && far);
    std::string n = std::to_string(near->id()), f = std::to_string(far->id());
    EXPECT_TRUE(contains(w.tw.run("punchobj sam " + n), "punchobj sam " + n + " "));
    auto out = w.tw.run("punchobj sam " + f + "\nrightclickobj sam " + f);
    // Two commands, two lines: each refusal is a single error with no success line beside it.
    EXPECT_EQ(out.size(), 2u);
    EXPECT_TRUE(contains(out, "error: sam cannot reach 9 1 0")) << ::testing::PrintToString(out);
    // Still the hp stored on activation, so the refused punch did no damage.
    EXPECT_EQ(far->hp(), 1000);
}

// The wear is read back from the wielded stack, which shows that the worn sword was returned to
// sam's hand. The division is an integer one: 65535 / 20 gives 3276. For the target only a loss of
// hp is required, not its size.
TEST(Refusals, WeaponsWearWhenTheyHit) {
    Refusals w;
    Entity* target = w.s().add_entity({2, 1, 0}, "pmob:target");
    std::string id = std::to_string(target->id());
    w.tw.run("give sam pmob:sword\nstep 2\npunchobj sam " + id);
    // 20 uses of its snappy capability: 65535 / 20 a hit.
    EXPECT_EQ(w.s().get_player("sam")->wielded_item().wear, 65535 / 20);
    EXPECT_LT(target->hp(), 1000);
}

// From 20 hp, a hit of 5 leaves 15, and one of 30 stops at 0 rather than going to -15. By the time
// `player` runs, sam has already respawned at the fixed spawn point with full hp.
TEST(Refusals, ALethalHitSaysTheHitWasLethal) {
    Refusals w;
    auto out = w.tw.run("hurt sam 5\nhurt sam 30\nplayer sam");
    EXPECT_TRUE(contains(out, "hurt sam 5 hp=15"));
    EXPECT_TRUE(contains(out, "hurt sam 30 hp=0 died")) << ::testing::PrintToString(out);
    EXPECT_TRUE(contains(out, "player sam pos=(0,1,0) hp=20"));
}

TEST(Refusals, GrantingNeedsKnownPrivileges) {
    Refusals w;
    // Granted from the console, because sam needs "privs" himself before he can use /grant in
    // chat.
    w.tw.run("grant sam privs");
    auto out = w.tw.run("chat sam /grant sam nosuchpriv\nchat sam /grant sam fly\nchat sam /privs sam");
    EXPECT_TRUE(contains(out, "chat: sam: Unknown privileges: nosuchpriv")) << ::testing::PrintToString(out);
    EXPECT_TRUE(contains(out, "chat: sam: Privileges of sam: fly, interact, privs, shout"));
    // Asked again on its own: the earlier output already contains the name inside the refusal, so
    // it could not show whether the privilege was stored.
    EXPECT_FALSE(contains(w.tw.run("chat sam /privs sam"), "nosuchpriv"));
}

TEST(Refusals, NamesDifferingOnlyInCaseAreOnePlayer) {
    Refusals w;
    w.tw.run("leave sam");
    // Stored, not connected: still taken.
    EXPECT_TRUE(contains(w.tw.run("join Sam"), "error: the name Sam is taken by the player sam"));
    // The exact spelling is still let in, so the check blocks other spellings and not the owner.
    EXPECT_TRUE(contains(w.tw.run("join sam"), "sam joins game"));
    // The same rule with bob still connected.
    EXPECT_TRUE(contains(w.tw.run("join bob\njoin BOB"), "error: the name BOB is taken by the player bob"));
}

TEST(Refusals, TheCraftResultTakesNoSwap) {
    Refusals w;
    // Both cobble move one at a time into craft slots 1 and 2. That empties main slot 1 and leaves
    // the gem in main slot 2, the slot the result is aimed at below.
    w.tw.run("give sam ptest:cobble 2\ngive sam ptest:gem\n"
             "invmove sam current_player main 1 current_player craft 1 1\n"
             "invmove sam current_player main 1 current_player craft 2 1");
    ASSERT_TRUE(w.s().craft(*w.s().get_player("sam"), 1));  // the result waits in "craftresult"
    auto out = w.tw.run("invmove sam current_player craftresult 1 current_player main 2");
    EXPECT_TRUE(contains(out, "error: slot 2 of main holds another item")) << ::testing::PrintToString(out);
    // Neither side changed: both bricks still wait in the result list and the gem is still in its
    // slot.
    EXPECT_EQ(w.tw.run("pinv sam craftresult"), std::vector<std::string>{"pinv sam craftresult 1 ptest:brick 2"});
    EXPECT_TRUE(contains(w.tw.run("pinv sam main"), "pinv sam main 2 ptest:gem"));
    // Slot 3 is empty, so no swap is needed and both bricks move.
    EXPECT_TRUE(contains(w.tw.run("invmove sam current_player craftresult 1 current_player main 3"), "invmove sam 2"));
}

TEST(Refusals, HelpListsEveryCommandWithItsSyntax) {
    Refusals w;
    auto out = w.tw.run("help");
    for (const char* line : {"help set X Y Z NAME [PARAM2]", "help join NAME", "help emerge X1 Y1 Z1 X2 Y2 Z2",
                             "help addentity NAME X Y Z [STATICDATA]", "help help [COMMAND]", "help quit",
                             "help invmove NAME FROM_LOCATION FROM_LIST FROM_SLOT TO_LOCATION TO_LIST TO_SLOT [COUNT]"})
        EXPECT_TRUE(contains(out, line)) << line;
    // Every line is a command the console runs: none of them is unknown.
    for (const std::string& l : out) {
        // Cuts the command out of "help NAME ...": "help set X Y Z" has its next space at 8,
        // giving 3 characters. "help quit" has no further space, and the huge count that results
        // simply runs to the end of the line.
        std::string name = l.substr(5, l.find(' ', 5) - 5);
        // Commands run bare, so complaints about missing arguments are fine and only "unknown
        // command" fails. `quit` and `restart` are not run but looked up through `help`.
        EXPECT_FALSE(contains(w.tw.run(name == "quit" || name == "restart" ? "help " + name : name), "unknown command")) << name;
    }
    EXPECT_EQ(w.tw.run("help dig"), std::vector<std::string>{"help dig NAME X Y Z"});
    EXPECT_TRUE(contains(w.tw.run("help nosuch"), "error: unknown command 'nosuch'"));
    // Every recipe has a name in the listing; tool repair has neither output nor input.
    auto recipes = w.tw.run("registered recipes");
    EXPECT_TRUE(contains(recipes, "registered recipes toolrepair"));
    // A recipe printed without any name would leave just the prefix.
    for (const std::string& l : recipes) EXPECT_NE(l, "registered recipes ");
}

}  // namespace
}  // namespace tv::players_test
