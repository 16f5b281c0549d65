// Digging, placing, crafting and the node inventory round, driven through the console.
#include <gtest/gtest.h>
#include "engine/players/player_area.h"
#include "engine/players/tests/fixture.h"

namespace tv::players_test {
namespace {

// Light may change param1; placement sets the name and the state byte.
std::string name_param2(const Node& n) { return n.name + " " + std::to_string(n.param2); }

// One round in which each step feeds the next: the hole dug at (1,0,1) is the spot filled again,
// and the cobble left over goes into the craft. The slot numbers checked later hold only if the
// earlier steps left the inventory as expected.
TEST(PlayerActions, DigPlaceCraftAndChestRound) {
    World w;
    auto out = w.run(
        "join sam\n"
        "give sam ptest:pick\n"
        "give sam ptest:cobble 2\n"
        "dig sam 1 0 1\n"
        "pinv sam main\n");
    EXPECT_TRUE(contains(out, "dug sam 1 0 1 ptest:stone")) << ::testing::PrintToString(out);
    // The pick is one level above the stone: 65535 / (10 uses * 3).
    EXPECT_TRUE(contains(out, "pinv sam main 1 ptest:pick 1 2184"));
    // The cobble dropped by the stone joins the stack already there: 2 given + 1 dug = 3.
    EXPECT_TRUE(contains(out, "pinv sam main 2 ptest:cobble 3"));
    EXPECT_EQ(w.s().get_node({1, 0, 1}).name, "air");

    // Pointing at the -z face of (1,0,2) places one step towards -z, at (1,0,1), which the dig
    // above left as air.
    out = w.run("wield sam 2\nplace sam 1 0 2 -z\npinv sam main\n");
    EXPECT_TRUE(contains(out, "placed sam 1 0 1 ptest:cobble")) << ::testing::PrintToString(out);
    EXPECT_TRUE(contains(out, "pinv sam main 2 ptest:cobble 2"));
    EXPECT_EQ(w.s().get_node({1, 0, 1}).name, "ptest:cobble");

    // The last number of these moves is a count: one cobble goes to craft slot 1 and one to slot
    // 2. That empties main slot 2, which is where the bricks land. "current_player" and
    // "player:sam" must reach the same inventory.
    out = w.run(
        "invmove sam current_player main 2 current_player craft 1 1\n"
        "invmove sam player:sam main 2 player:sam craft 2 1\n"
        "pinv sam craftpreview\n"
        "craft sam\n"
        "pinv sam main\n"
        "pinv sam craft\n");
    EXPECT_TRUE(contains(out, "pinv sam craftpreview 1 ptest:brick 2")) << ::testing::PrintToString(out);
    EXPECT_TRUE(contains(out, "crafted sam ptest:brick 2"));
    EXPECT_TRUE(contains(out, "pinv sam main 2 ptest:brick 2"));
    EXPECT_FALSE(contains(out, "pinv sam craft "));  // the ingredients are used up

    // Without a count the whole stack of 5 is offered to the chest. The gems are in main slot 3
    // because the pick and the bricks hold 1 and 2.
    out = w.run(
        "set 2 1 2 ptest:chest\n"
        "give sam ptest:gem 5\n"
        "invmove sam current_player main 3 nodemeta:2,1,2 main 1\n"
        "pinv sam main\n"
        "meta 2 1 2\n");
    // The chest's put callback allows 2 of the 5: the other 3 stay with the player.
    EXPECT_TRUE(contains(out, "invmove sam 2")) << ::testing::PrintToString(out);
    EXPECT_TRUE(contains(out, "pinv sam main 3 ptest:gem 3"));
    EXPECT_TRUE(contains(out, "inv 2 1 2 main 1 ptest:gem 2"));
    EXPECT_TRUE(contains(out, "log: action: sam puts ptest:gem 2 into chest at (2,1,2)"));
}

// A refused dig must report who, what and where. The cases run with an empty hand; the pick is
// given only afterwards, so the same two nodes can be tried again with a tool.
TEST(PlayerActions, DigRefusals) {
    World w;
    w.s().set_node({2, 1, 0}, Node("ptest:hard"));
    w.s().set_node({3, 1, 0}, Node("ptest:unbreakable"));
    w.s().set_node({0, 1, 3}, Node("ptest:owned"));
    struct Case { const char* line; const char* refusal; };
    const Case cases[] = {
        {"dig sam 1 0 0", "error: sam cannot dig ptest:stone at (1,0,0)"},      // the hand cannot dig cracky
        {"dig sam 2 1 0", "error: sam cannot dig ptest:hard at (2,1,0)"},       // level above the tool's maxlevel
        {"dig sam 3 1 0", "error: sam cannot dig ptest:unbreakable at (3,1,0)"},
        {"dig sam 0 1 3", "error: sam cannot dig ptest:owned at (0,1,3)"},      // can_dig refuses
        {"dig sam 0 5 0", "error: sam cannot dig air at (0,5,0)"},
        {"dig nobody 1 0 0", "error: no player nobody is connected"},
    };
    w.run("join sam");
    for (auto& c : cases) {
        auto out = w.run(c.line);
        EXPECT_TRUE(contains(out, c.refusal)) << c.line << ": " << ::testing::PrintToString(out);
    }
    // With the pick the stone gives way while the hard node still refuses, so having the right
    // group is not enough when the level is too high.
    w.run("give sam ptest:pick\nwield sam 1");
    EXPECT_TRUE(contains(w.run("dig sam 2 1 0"), "error: sam cannot dig ptest:hard"));
    EXPECT_TRUE(contains(w.run("dig sam 1 0 0"), "dug sam 1 0 0 ptest:stone"));
    EXPECT_EQ(w.s().get_node({0, 1, 3}).name, "ptest:owned");
}

// Digging through the server rather than as a player must still ask can_dig: the owned node makes
// dig_node return false and stays in place.
TEST(PlayerActions, EngineDigRunsCanDigWithoutAPlayer) {
    World w;
    w.s().set_node({0, 1, 3}, Node("ptest:owned"));
    EXPECT_FALSE(w.s().dig_node({0, 1, 3}));
    EXPECT_EQ(w.s().get_node({0, 1, 3}).name, "ptest:owned");
    // No digger: the drop lies at the position as an item.
    EXPECT_TRUE(w.s().dig_node({2, 0, 2}));
    EXPECT_EQ(w.s().get_node({2, 0, 2}).name, "air");
    int items = 0;
    // The search returns objects of every kind, so only entities with the item's name are counted.
    for (Object* o : w.s().objects_inside_radius({2, 0, 2}, 1.0))
        if (Entity* e = o->as_entity(); e && e->name() == "__builtin:item") ++items;
    EXPECT_EQ(items, 1);
}

// By the time after_dig_node runs the node has been dug, so the old node and its metadata must be
// handed over as arguments. The owner is set before the dig to prove that the metadata survives
// it.
TEST(PlayerActions, DigCallbacksSeeOldNodeAndMetadataInOrder) {
    World w;
    std::vector<std::string> seen;
    w.s().set_node({1, 1, 1}, Node("ptest:chest"));
    w.s().get_meta({1, 1, 1}).set_string("owner", "sam");
    // The registry hands out const definitions; the cast lets the test hook a callback into this
    // world's chest without registering another node.
    const_cast<NodeDef*>(w.s().registry().node("ptest:chest"))->after_dig_node =
        [&](Server&, Pos, const Node& old, const MetaTable& meta, Player* digger) {
            // The first name comes from the metadata and the second from the digger, so "sam sam"
            // needs both. at() throws on a missing field, so lost metadata cannot pass as an empty
            // owner.
            seen.push_back("after_dig " + old.name + " " + meta.fields.at("owner") + " " + (digger ? digger->name() : "-"));
        };
    w.run("join sam");
    ASSERT_TRUE(contains(w.run("dig sam 1 1 1"), "dug sam 1 1 1 ptest:chest"));
    // Must hold before seen[0] is read, and shows that one dig runs the callback once.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "after_dig ptest:chest sam sam");
    EXPECT_TRUE(contains(w.run("pinv sam main"), "pinv sam main 1 ptest:chest"));
}

// The three gifts fill main slots 1 (lamp), 2 (torch) and 3 (keep), which the wield commands below
// rely on. The steps share one world, so later ones build on nodes placed earlier.
TEST(PlayerActions, PlacementRules) {
    World w;
    w.run("join sam\ngive sam ptest:lamp 5\ngive sam ptest:torch 5\ngive sam ptest:keep 2");
    // Stays valid for the whole test because sam never leaves; leaving destroys the player object.
    Player& p = *w.s().get_player("sam");

    // facedir from the look: yaw 90 degrees looks along -x, which is facedir 3.
    w.run("look sam 90 0\nwield sam 1\nplace sam 0 0 -2 +y");
    EXPECT_EQ(name_param2(w.s().get_node({0, 1, -2})), name_param2(Node("ptest:lamp", 3)));
    w.run("look sam 0 0\nplace sam 1 0 -2 +y");
    EXPECT_EQ(name_param2(w.s().get_node({1, 1, -2})), name_param2(Node("ptest:lamp", 0)));

    // wallmounted from the pointed face: on the floor, then on the side of a lamp.
    w.run("wield sam 2\nplace sam 2 0 -2 +y\nplace sam 0 1 -2 +x");
    EXPECT_EQ(name_param2(w.s().get_node({2, 1, -2})), name_param2(Node("ptest:torch", 1)));
    EXPECT_EQ(w.s().get_node({1, 1, -2}).name, "ptest:lamp");  // not buildable: nothing replaced it

    // Into a buildable_to node, the pointed node itself is replaced.
    w.s().set_node({3, 1, 3}, Node("ptest:tallgrass"));
    // Were the grass treated as solid, the +y face would put the lamp at (3,2,3); that spot is
    // checked to be still air.
    w.run("wield sam 1\nplace sam 3 1 3 +y");
    EXPECT_EQ(w.s().get_node({3, 1, 3}).name, "ptest:lamp");
    EXPECT_EQ(w.s().get_node({3, 2, 3}).name, "air");

    // Occupied spot: refused, nothing taken.
    int before = p.inventory().get_stack("main", 1).count;
    // Fills the spot above (0,0,0), so placing on that node's top has nowhere to go. The count is
    // compared with the one read just before, not with a number that depends on the lamps used so
    // far.
    w.s().set_node({0, 1, 0}, Node("ptest:cobble"));
    w.run("place sam 0 0 0 +y");
    EXPECT_EQ(p.inventory().get_stack("main", 1).count, before);

    // after_place_node returning true keeps the item.
    w.run("wield sam 3\nplace sam -2 0 -2 +y");
    EXPECT_EQ(w.s().get_node({-2, 1, -2}).name, "ptest:keep");
    EXPECT_EQ(p.inventory().get_stack("main", 3).count, 2);
}

// Two sets of hooks are registered under different tags, and the full list is compared, so a
// swapped order, a missing call or an extra one all fail.
TEST(PlayerActions, PlaceCallbacksRunInRegistrationOrder) {
    auto seen = std::make_shared<std::vector<std::string>>();
    auto hooks = testing::test_package("phooks", [seen](Server& s) {
        for (const char* tag : {"first", "second"}) {
            s.register_on_placenode([seen, tag](Server&, Pos p, const Node& n, Player* pl, const Node& old, const ItemStack& st, const PointedThing&) {
                // The stack is logged as it was before the placement took one from it: 3 were
                // given, and both callbacks see 3.
                seen->push_back(std::string(tag) + " place " + n.name + " over " + old.name + " by " + pl->name() + " " + st.to_string());
            });
            s.register_on_dignode([seen, tag](Server&, Pos, const Node& old, Player* pl) {
                seen->push_back(std::string(tag) + " dig " + old.name + " by " + (pl ? pl->name() : "-"));
            });
        }
    }, {"ptest"});
    testing::TestWorld tw({fixture_package(), hooks}, {}, {{"mg_name", "singlenode"}});
    prepare_ground(tw.server());
    tw.run("join sam\ngive sam ptest:cobble 3\nplace sam 0 0 0 +y\ndig sam 0 1 0");
    std::vector<std::string> expected = {
        "first place ptest:cobble over air by sam ptest:cobble 3",
        "second place ptest:cobble over air by sam ptest:cobble 3",
    };
    // The hand cannot dig cobble: no dig callbacks.
    EXPECT_EQ(*seen, expected);
    // Digging through the server needs no tool and has no player, so the dig hooks run now and log
    // "-" for the digger.
    tw.server().dig_node({0, 1, 0});
    expected.push_back("first dig ptest:cobble by -");
    expected.push_back("second dig ptest:cobble by -");
    EXPECT_EQ(*seen, expected);
}

// Swaps the lamp's on_place for the rotating one, then places against the top of the ground and
// five faces of a lone block. Each face must give a param2 of its own.
TEST(PlayerActions, RotateAndPlaceFollowsThePointedFace) {
    World w;
    const_cast<ItemDef*>(w.s().registry().item("ptest:lamp"))->on_place = w.s().rotate_and_place();
    // Hangs two nodes above the ground layer, so the bottom and the sides are all free to place
    // against.
    w.s().set_node({0, 3, 0}, Node("ptest:cobble"));
    w.run("join sam\ngive sam ptest:lamp 9\nwield sam 1");
    struct Case { const char* line; Pos at; uint8_t param2; };
    const Case cases[] = {
        {"place sam 2 0 2 +y", {2, 1, 2}, 0},
        {"place sam 0 3 0 -y", {0, 2, 0}, 20},
        {"place sam 0 3 0 +x", {1, 3, 0}, 12},
        {"place sam 0 3 0 -x", {-1, 3, 0}, 16},
        {"place sam 0 3 0 +z", {0, 3, 1}, 4},
        {"place sam 0 3 0 -z", {0, 3, -1}, 8},
    };
    for (auto& c : cases) {
        w.run(c.line);
        EXPECT_EQ(name_param2(w.s().get_node(c.at)), name_param2(Node("ptest:lamp", c.param2))) << c.line;
    }
}

// Four uses, in order: the gem at water sees nothing, the gem at the ground sees a node, the bowl
// at water sees a node, and the bowl with no target sees nothing.
TEST(PlayerActions, UsePointsAtLiquidsOnlyWithLiquidsPointable) {
    World w;
    auto seen = std::make_shared<std::vector<std::string>>();
    for (auto [name, pointable] : {std::pair{"ptest:gem", false}, std::pair{"ptest:bowl", true}}) {
        auto* def = const_cast<ItemDef*>(w.s().registry().item(name));
        def->liquids_pointable = pointable;
        // The name is copied into the callback, since the loop variable is gone by the time an
        // item is used. Returning nullopt gives no replacement stack.
        def->on_use = [seen, n = std::string(name)](Server&, ItemStack st, Player*, const PointedThing& pt) -> std::optional<ItemStack> {
            seen->push_back(n + (pt.is_node() ? " node" : " nothing"));
            return std::nullopt;
        };
    }
    w.s().set_node({1, 1, 1}, Node("ptest:water"));
    w.run("join sam\ngive sam ptest:gem\ngive sam ptest:bowl\n"
          "use sam 1 1 1 +y\nuse sam 1 0 1 +y\nwield sam 2\nuse sam 1 1 1 +y\nuse sam");
    std::vector<std::string> expected = {"ptest:gem nothing", "ptest:gem node", "ptest:bowl node", "ptest:bowl nothing"};
    EXPECT_EQ(*seen, expected);
}

// Each apple heals 2 and leaves a core. HP runs 20 - 5 = 15, then 17, 19, and a last step that
// would reach 21 but stops at the maximum. The core goes to a free slot, to the ground, or into
// the emptied slot, depending on the room.
TEST(PlayerActions, EatWithAStackOfMoreThanOne) {
    World w;
    w.run("join sam\ngive sam ptest:apple 3\nhurt sam 5");
    Player& p = *w.s().get_player("sam");
    ASSERT_EQ(p.hp(), 15);
    w.run("use sam");
    EXPECT_EQ(p.hp(), 17);
    EXPECT_EQ(p.inventory().get_stack("main", 1), ItemStack("ptest:apple", 2));
    EXPECT_EQ(p.inventory().get_stack("main", 2), ItemStack("ptest:core", 1));

    // With "main" full, the core is dropped beside the player: never lost.
    for (int i = 3; i <= p.inventory().get_size("main"); ++i) p.inventory().set_stack("main", i, ItemStack("ptest:brick", 99));
    // Slot 2 holds the first core, and a second one could stack onto it; replacing it with a full
    // stack of gems leaves no room anywhere.
    p.inventory().set_stack("main", 2, ItemStack("ptest:gem", 99));
    w.run("use sam");
    EXPECT_EQ(p.hp(), 19);
    EXPECT_EQ(p.inventory().get_stack("main", 1), ItemStack("ptest:apple", 1));
    int dropped = 0;
    // The player is an object within this radius too, and as_entity() gives null for what is not
    // an entity, hence the check before name().
    for (Object* o : w.s().objects_inside_radius(p.pos(), 1.0))
        if (o->as_entity() && o->as_entity()->name() == "__builtin:item") ++dropped;
    EXPECT_EQ(dropped, 1);

    // The last apple turns into its core in the same slot; HP stops at 20.
    w.run("use sam");
    EXPECT_EQ(p.hp(), PLAYER_HP_MAX);
    EXPECT_EQ(p.inventory().get_stack("main", 1), ItemStack("ptest:core", 1));
}

TEST(PlayerActions, DeadlyFoodIsNotDuplicatedByADeathHandler) {
    // A death handler that empties "main" (a death chest would) must not see the food
    // come back after it.
    auto hooks = testing::test_package("pbones", [](Server& s) {
        ItemDef poison;
        poison.name = "pbones:poison";
        // More than a full 20 HP, so a single use kills.
        poison.on_use = s.item_eat(-30);
        s.registry().register_craftitem(std::move(poison));
        s.register_on_dieplayer([](Server& s, Player& p) {
            for (int i = 1; i <= p.inventory().get_size("main"); ++i) p.inventory().set_stack("main", i, {});
        });
    });
    testing::TestWorld tw({fixture_package(), hooks}, {}, {{"mg_name", "singlenode"}});
    prepare_ground(tw.server());
    // One of the 3 is eaten and the handler clears the other 2 during that same use. Writing the
    // remaining stack back after the HP change would make them reappear, and the last check would
    // fail.
    tw.run("join sam\ngive sam pbones:poison 3\nuse sam");
    Player& p = *tw.server().get_player("sam");
    EXPECT_EQ(p.hp(), PLAYER_HP_MAX);  // died and came back
    EXPECT_TRUE(p.inventory().is_empty("main"));
}

// Covers the random choice between entries first, then the fixed drops: an item string, no drop
// set, and an unknown node, which gives nothing.
TEST(PlayerActions, DropTables) {
    World w;
    Server& s = w.s();
    Node ore("ptest:ore");
    // max_items 1: the gem (1 in 4) when it comes up, else the cobble; never both.
    auto roll = [&](uint64_t seed) {
        // Seeding anew on each call makes a roll repeatable, so the bounds below cannot fail by
        // chance from run to run.
        s.random().seed(seed);
        std::map<std::string, int> counts;
        for (int i = 0; i < 4000; ++i) {
            auto drops = s.get_node_drops(ore, "");
            EXPECT_EQ(drops.size(), 1u);
            for (auto& d : drops) counts[d.name] += d.count;
        }
        return counts;
    };
    auto a = roll(7);
    // Compared before the map is indexed below, as operator[] adds a zero entry for a missing key.
    EXPECT_EQ(a, roll(7));  // the same seed gives the same drops
    // 1 in 4 of 4000 is 1000; the bounds leave 150 either way, over five standard deviations
    // (about 27).
    EXPECT_GT(a["ptest:gem"], 850);
    EXPECT_LT(a["ptest:gem"], 1150);
    // With one stack per roll, a total of 4000 also means that nothing else dropped and every
    // count was 1.
    EXPECT_EQ(a["ptest:gem"] + a["ptest:cobble"], 4000);

    struct Case { const char* node; std::vector<ItemStack> drops; };
    const Case cases[] = {
        {"ptest:stone", {ItemStack("ptest:cobble")}},   // a single item string
        {"ptest:cobble", {ItemStack("ptest:cobble")}},  // unset: the node itself
        {"ptest:nothing_here", {}},
    };
    for (auto& c : cases) EXPECT_EQ(s.get_node_drops(Node(c.node), ""), c.drops) << c.node;
}

// Every entry has rarity 1, so only the tool decides. With no tool just the unrestricted middle
// entry drops, both of its items; with the pick all three do, in table order.
TEST(PlayerActions, DropTableToolsAndRollingEveryEntry) {
    World w;
    auto* def = const_cast<NodeDef*>(w.s().registry().node("ptest:dirt"));
    Drop d;
    d.is_table = true;
    // The last list of an entry names the tools it needs, and an empty list accepts anything.
    // "~pi" matches part of a name, here "ptest:pick", where a plain entry gives the whole name.
    d.items = {{{"ptest:gem"}, 1, {"ptest:pick"}}, {{"ptest:core", "ptest:bowl"}, 1, {}}, {{"ptest:brick"}, 1, {"~pi"}}};
    def->drop = d;
    using V = std::vector<ItemStack>;
    EXPECT_EQ(w.s().get_node_drops(Node("ptest:dirt"), ""), (V{ItemStack("ptest:core"), ItemStack("ptest:bowl")}));
    EXPECT_EQ(w.s().get_node_drops(Node("ptest:dirt"), "ptest:pick"),
              (V{ItemStack("ptest:gem"), ItemStack("ptest:core"), ItemStack("ptest:bowl"), ItemStack("ptest:brick")}));
}

// Tries get_dig_params without a world. Each level below the tool's maxlevel triples the uses:
// three levels give 20 * 27 = 540, and 65535 / 540 is 121 in whole numbers. Time is divided by the
// level difference once that exceeds 1, so one level below still takes the full 2.0.
TEST(PlayerActions, DigParams) {
    ToolCapabilities pick;
    pick.groupcaps["cracky"] = GroupCap{{{1, 4.0}, {2, 2.0}, {3, 1.0}}, 20, 3};
    struct Case { Groups groups; bool diggable; double time; int wear; };
    const Case cases[] = {
        {{{"cracky", 3}}, true, 1.0 / 3, 65535 / (20 * 27)},             // level 0: three levels below maxlevel
        {{{"cracky", 3}, {"level", 3}}, true, 1.0, 65535 / 20},         // at the tool's own level
        {{{"cracky", 2}, {"level", 2}}, true, 2.0, 65535 / 60},
        {{{"cracky", 1}, {"level", 4}}, false, 0, 0},                   // above maxlevel
        {{{"crumbly", 3}}, false, 0, 0},
        {{{"dig_immediate", 3}}, true, 0.0, 0},
        {{{"dig_immediate", 2}, {"cracky", 3}}, true, 0.5, 0},
    };
    for (auto& c : cases) {
        DigParams dp = get_dig_params(c.groups, pick);
        EXPECT_EQ(dp.diggable, c.diggable) << ::testing::PrintToString(c.groups);
        // For a refused dig only the refusal counts; its time and wear are not compared.
        if (!c.diggable) continue;
        EXPECT_DOUBLE_EQ(dp.time, c.time) << ::testing::PrintToString(c.groups);
        EXPECT_EQ(dp.wear, c.wear) << ::testing::PrintToString(c.groups);
    }
}

TEST(PlayerActions, ToolFallsBackOnTheHandForGroupsItLacks) {
    // The pick digs only cracky; for other nodes the hand's capabilities apply and the pick
    // takes no wear.
    struct Case { const char* node; bool diggable; int wear; };
    const Case cases[] = {
        {"ptest:dirt", true, 0},      // crumbly: the hand's
        {"ptest:lamp", true, 0},      // oddly_breakable_by_hand: the hand's
        {"ptest:chest", true, 0},     // choppy the pick lacks, but the hand digs it by hand
        {"ptest:stone", true, 2184},  // the pick's own group wears it
        {"ptest:hard", false, 0},     // neither the pick nor the hand can
    };
    for (const Case& c : cases) {
        // A new world for each case keeps the pick unworn and the inventory empty, so wear from
        // one dig cannot show up in the next.
        World w;
        w.s().set_node({2, 1, 0}, Node(c.node));
        w.run("join sam\ngive sam ptest:pick\nwield sam 1");
        auto out = w.run("dig sam 2 1 0\npinv sam main");
        EXPECT_EQ(contains(out, std::string("dug sam 2 1 0 ") + c.node), c.diggable) << c.node << ": " << ::testing::PrintToString(out);
        // An unworn pick is printed without count and wear. That shorter text also begins the line
        // of a worn pick, so the check after it rules out the longer form.
        std::string pick = c.wear ? "pinv sam main 1 ptest:pick 1 " + std::to_string(c.wear) : "pinv sam main 1 ptest:pick";
        EXPECT_TRUE(contains(out, pick)) << c.node << ": " << ::testing::PrintToString(out);
        if (!c.wear) { EXPECT_FALSE(contains(out, "pinv sam main 1 ptest:pick 1 ")) << c.node; }
        EXPECT_EQ(w.s().get_node({2, 1, 0}).name, c.diggable ? "air" : c.node);
    }
}

// The same dig is refused and then succeeds, with only the hand changed in between. Sam is already
// connected, so the new capabilities must apply without joining again.
TEST(PlayerActions, PackagesCanChangeTheHand) {
    World w;
    w.run("join sam");
    EXPECT_TRUE(contains(w.run("dig sam 1 0 1"), "error: sam cannot dig ptest:stone"));
    ToolCapabilities quick;
    quick.groupcaps["cracky"] = GroupCap{{{1, 0.5}, {2, 0.5}, {3, 0.5}}, 0, 3};
    set_hand_capabilities(w.s(), quick);
    EXPECT_TRUE(contains(w.run("dig sam 1 0 1"), "dug sam 1 0 1 ptest:stone"));
    EXPECT_TRUE(contains(w.run("pinv sam main"), "pinv sam main 1 ptest:cobble"));
}

// One stone costs this pick 2184 wear, and 64000 + 2184 = 66184 passes the limit of 65535. The dig
// still succeeds, the pick vanishes, and the cobble takes the slot it freed.
TEST(PlayerActions, ToolBreaksWhenWornOut) {
    World w;
    w.run("join sam\ngive sam ptest:pick 1 64000");
    EXPECT_TRUE(contains(w.run("dig sam 0 0 0"), "dug sam 0 0 0 ptest:stone"));
    auto out = w.run("pinv sam main");
    EXPECT_FALSE(contains(out, "ptest:pick"));
    EXPECT_TRUE(contains(out, "pinv sam main 1 ptest:cobble"));
}

}  // namespace
}  // namespace tv::players_test
