// Fishing, fences, gates, stairs and slabs as a player meets them.
#include "mods/wildrove/tests/world.h"
#include "mods/wildrove/world_rules.h"

namespace {

using namespace wildrove_test;
using tv::Pos;

// Two players face each other across a short row at y 0: flowing water at x -1, stone at x 0 and
// still water at x 1. The tests below rely on these places.
std::unique_ptr<tv::testing::TestWorld> player_world() {
    auto w = world();
    w->run("join ann\njoin bob\ntp ann 0 1 -2\ntp bob 0 1 2\n" + set_line({0, 0, 0}, "default:stone") +
           set_line({1, 0, 0}, "default:water_source") + set_line({-1, 0, 0}, "default:water_flowing"));
    return w;
}

// Calls the rod's function directly, 5000 times at each place, and counts the bites.
TEST(Fishing, OneBiteInTwentyFiveOnStillWaterOnly) {
    auto w = player_world();
    tv::Player* ann = w->server().get_player("ann");
    ASSERT_TRUE(ann);
    struct Case { Pos at; bool water; };
    // Only the water source at x 1 may give a bite; flowing water, stone and the empty spot at y 5
    // may not.
    const Case cases[] = {{{1, 0, 0}, true}, {{-1, 0, 0}, false}, {{0, 0, 0}, false}, {{0, 5, 0}, false}};
    for (const Case& c : cases) {
        int caught = 0;
        const int uses = 5000;
        for (int i = 0; i < uses; ++i) {
            // A result means a catch and holds the plain rod that replaces the baited one. The
            // test doesn't put it into ann's hand, so the next call fishes under the same
            // conditions.
            auto kept = wildrove::use_baited_rod(w->server(), ann, tv::PointedThing::node(c.at, c.at + Pos{0, 1, 0}));
            if (!kept) continue;
            EXPECT_EQ(kept->name, "wildrove:fishing_rod");
            ++caught;
            // The catch is taken out again at once, since a full inventory would turn later bites
            // into fish that get away.
            ann->inventory().remove_item("main", tv::ItemStack("wildrove:fish_raw", 99));
        }
        if (c.water) {
            // One bite in 25 gives about 200 in 5000 uses, with a spread of about 14. The bounds
            // lie some five spreads away, so chance alone hardly fails the test.
            EXPECT_GT(caught, 130);
            EXPECT_LT(caught, 280);
        } else {
            EXPECT_EQ(caught, 0) << c.at.x << " " << c.at.y;
        }
    }
    EXPECT_FALSE(wildrove::use_baited_rod(w->server(), ann, tv::PointedThing{}));
}

// Uses the rod through player commands, first with no room for a fish and then with room, so that
// the swap of the rod in the hand is covered too.
TEST(Fishing, ABiteWithAFullInventoryGetsAwayAndKeepsTheBait) {
    auto w = player_world();
    w->run("give ann wildrove:fishing_rod_baited\nwield ann 1");
    // The rod is given first and so lies in slot 1; the stone is there to fill up the rest.
    for (int i = 0; i < 40; ++i) w->run("give ann default:stone 99");
    w->clear_output();
    std::string uses;
    // At one bite in 25, the chance that 300 uses bring none is about 5 in a million, so the
    // message can be expected to appear. The uses are joined into one script and run together.
    for (int i = 0; i < 300; ++i) uses += "use ann 1 0 0 +y\n";
    w->run(uses);
    EXPECT_FALSE(w->lines_with("chat: ann: Your Fish Got Away! Inventory Full").empty());
    auto inv = w->run("pinv ann main");
    EXPECT_TRUE(contains(inv, "pinv ann main 1 wildrove:fishing_rod_baited"));
    for (const auto& l : inv) EXPECT_EQ(l.find("fish_raw"), std::string::npos) << l;
    // The two objects allowed are ann and bob; a dropped fish would be a third.
    EXPECT_TRUE(w->run("objects 1 0 0 5").size() <= 2u) << "nothing dropped beside the players";

    // With room, a catch swaps the rod in the hand for a plain one.
    tv::Player* ann = w->server().get_player("ann");
    // Clears the stone away to make room, leaving the baited rod in slot 1.
    for (int i = 0; i < 40; ++i) ann->inventory().remove_item("main", tv::ItemStack("default:stone", 99));
    // Stops at the first catch, which shows as a plain rod in slot 1. The 500 tries are only an
    // upper limit.
    for (int i = 0; i < 500; ++i) {
        w->run("use ann 1 0 0 +y");
        if (ann->inventory().get_stack("main", 1).name == "wildrove:fishing_rod") break;
    }
    EXPECT_EQ(ann->inventory().get_stack("main", 1).name, "wildrove:fishing_rod");
    EXPECT_TRUE(ann->inventory().contains_item("main", tv::ItemStack("wildrove:fish_raw")));
}

// Checks the recipes by asking the registry directly, then eats each food through a player.
TEST(Fishing, CraftsCookingAndEating) {
    auto w = world();
    auto& reg = w->server().registry();
    struct Craft { std::vector<std::string> grid; int width; const char* out; };
    const Craft crafts[] = {
        {{"default:dirt", "default:dirt"}, 2, "wildrove:worm"},
        {{"wildrove:fishing_rod", "wildrove:worm"}, 2, "wildrove:fishing_rod_baited"},
        {{"wildrove:worm", "wildrove:fishing_rod"}, 2, "wildrove:fishing_rod_baited"},
        {{"wildrove:seaweed", "wildrove:fish_raw", "wildrove:seaweed"}, 3, "wildrove:sashimi 2"},
        {{"", "", "default:stick", "", "default:stick", "farming:string", "default:stick", "", "farming:string"},
         3,
         "wildrove:fishing_rod"},
        {{"default:junglewood", "group:stick", "default:junglewood"}, 3, ""},
    };
    for (const Craft& c : crafts) {
        std::vector<tv::ItemStack> grid;
        // Empty cells and group names both become empty stacks, because a group isn't an item that
        // can lie in a grid. The last row is therefore tried with a gap between its two planks.
        for (const auto& n : c.grid) grid.push_back(n.empty() || n.rfind("group:", 0) == 0 ? tv::ItemStack() : tv::ItemStack(n));
        // The count is part of the text only above one, hence "wildrove:sashimi 2" but plain
        // "wildrove:worm". Rod and worm are listed in both orders because their recipe has no
        // fixed places.
        EXPECT_EQ(reg.get_craft_result(grid, c.width).item.to_string(), c.out) << c.out;
    }
    auto cooked = reg.get_cooking_result(tv::ItemStack("wildrove:fish_raw"));
    EXPECT_EQ(cooked.item.name, "wildrove:fish_cooked");
    EXPECT_EQ(cooked.time, 2);

    w->run("join ann");
    struct Eat { const char* item; int hp; };
    for (Eat e : {Eat{"wildrove:fish_raw", 2}, Eat{"wildrove:fish_cooked", 5}, Eat{"wildrove:sashimi", 4},
                  Eat{"wildrove:seaweed", 1}}) {
        tv::Player* ann = w->server().get_player("ann");
        // Health starts at 10 so that even the largest gain, 5 from cooked fish, shows in full.
        w->server().set_hp(*ann, 10);
        // The list is replaced with a single item, so an empty slot 1 afterwards proves that
        // eating used it up.
        ann->inventory().set_list("main", {tv::ItemStack(e.item)});
        w->run("wield ann 1\nuse ann");
        EXPECT_EQ(ann->hp(), 10 + e.hp) << e.item;
        EXPECT_TRUE(ann->inventory().get_stack("main", 1).empty()) << e.item;
    }
}

// Ann opens the gate and bob closes and reopens it, so it isn't tied to the player who used it
// first.
TEST(Gates, AnyoneOpensAndClosesThemWithTheirSounds) {
    auto w = player_world();
    w->run(set_line({0, 1, 0}, "air") + "set 0 1 0 wildrove:palmgate_closed 1");
    struct Step { const char* who; const char* node; const char* sound; };
    // The steps continue from one another, starting with a closed gate. They must end with it
    // open, because the dig after the loop tests the drop of an open gate.
    const Step steps[] = {
        {"ann", "wildrove:palmgate_open", "door_open"},
        {"bob", "wildrove:palmgate_closed", "door_close"},
        {"bob", "wildrove:palmgate_open", "door_open"},
    };
    for (const Step& s : steps) {
        w->clear_output();
        w->run(std::string("rightclick ") + s.who + " 0 1 0");
        auto got = w->run("get 0 1 0");
        ASSERT_EQ(got.size(), 1u);
        // Only the start of the line is compared, up to the end of the node name, as the rest of
        // the line isn't under test here.
        EXPECT_EQ(got[0].substr(0, std::string("node 0 1 0 ").size() + std::string(s.node).size()),
                  std::string("node 0 1 0 ") + s.node);
        EXPECT_EQ(w->server().get_node({0, 1, 0}).param2, 1) << "the facing stays";
        // Exactly one sound per click; the next check then pins its pitch, place and hearing
        // distance.
        EXPECT_EQ(w->lines_with(std::string("sound: ") + s.sound + " gain=0.3").size(), 1u) << s.who;
        EXPECT_FALSE(w->lines_with("sound: " + std::string(s.sound) + " gain=0.3 pitch=1 pos=(0,1,0) max_hear_distance=10").empty());
    }
    // The open gate drops the closed one of its wood.
    w->run("dig ann 0 1 0");
    EXPECT_TRUE(contains(w->run("pinv ann main"), "pinv ann main 1 wildrove:palmgate_closed"));
}

// Goes through the twelve woods by their name parts: a gate is wildrove: + part + gate with
// _closed or _open, and a fence is wildrove:fence_ + part.
TEST(Gates, FencesAndGatesOfEveryWoodAndTheirRecipes) {
    auto w = world();
    auto& reg = w->server().registry();
    const char* parts[] = {"wood", "junglewood", "scorched", "frostwood", "redwood", "willow",
                           "yellowwood", "palm", "banana", "mushroom", "acacia", "pine"};
    for (const char* p : parts) {
        std::string base = std::string("wildrove:") + p + "gate";
        ASSERT_TRUE(reg.node(base + "_closed")) << p;
        ASSERT_TRUE(reg.node(base + "_open")) << p;
        EXPECT_TRUE(reg.node(base + "_open")->description.empty());
        EXPECT_EQ(w->server().get_node_drops(tv::Node(base + "_open"), "")[0].name, base + "_closed");
        // The comparison works both ways: each wood but plain "wood" must have a fence, and "wood"
        // must have none.
        EXPECT_EQ(bool(reg.node(std::string("wildrove:fence_") + p)), std::string(p) != "wood") << p;
    }
    EXPECT_EQ(reg.node("wildrove:fence_yellowwood")->description, "Healing Wood Fence");
    EXPECT_EQ(reg.node("wildrove:pinegate_closed")->description, "Pine Wood Gate");
    // An open gate comes only from opening a closed one, so no recipe may make it.
    for (const auto& r : reg.recipes()) EXPECT_EQ(r.output.find("gate_open"), std::string::npos) << r.output;

    const tv::ItemStack wood("default:wood"), jungle("default:junglewood"), stick("default:stick");
    // Six cells at width 3 are two equal rows. Wood, stick, wood makes four fences; stick, wood,
    // stick makes one closed gate.
    EXPECT_EQ(reg.get_craft_result({jungle, stick, jungle, jungle, stick, jungle}, 3).item.to_string(),
              "wildrove:fence_junglewood 4");
    EXPECT_EQ(reg.get_craft_result({stick, wood, stick, stick, wood, stick}, 3).item.to_string(),
              "wildrove:woodgate_closed");
    // Asks only that the result isn't from this package, which leaves room for another package to
    // use the same pattern.
    EXPECT_TRUE(reg.get_craft_result({wood, stick, wood, wood, stick, wood}, 3).item.name.find("wildrove:") ==
                std::string::npos) << "no fence of plain wood";
}

// Looks up both nodes of each set by name and checks their groups, then samples a slab name and
// the snow sound.
TEST(StairsAndSlabs, ThirteenSetsDigLikeTheirBlocks) {
    auto w = world();
    auto& reg = w->server().registry();
    struct Set { const char* sub; const char* stair; const char* group; int rating; };
    // Each row names one group that marks its kind: put_out_fire for the cold woods, and flammable
    // 3 for the ordinary woods as against 2 for the mushroom ones.
    const Set sets[] = {
        {"crystal_block", "Crystal Block Stair", "cracky", 1}, {"icebrick", "Ice Brick Stair", "cracky", 3},
        {"snowbrick", "Snow Brick Stair", "crumbly", 3},       {"dry_dirt", "Dry Dirt Stair", "crumbly", 3},
        {"mushroom_trunk", "Mushroom Trunk Stair", "choppy", 2}, {"mushroom", "Mushroom Top Stair", "choppy", 2},
        {"frost_wood", "Frost Wood Stair", "put_out_fire", 1}, {"yellow_wood", "Healing Wood Stair", "put_out_fire", 1},
        {"palm_wood", "Palm Wood Stair", "flammable", 3},      {"banana_wood", "Banana Wood Stair", "flammable", 3},
        {"willow_wood", "Willow Wood Stair", "flammable", 3},  {"redwood_wood", "Redwood stair", "flammable", 3},
        {"acacia_wood", "Acacia Wood Stair", "flammable", 3},
    };
    for (const Set& s : sets) {
        const tv::NodeDef* stair = reg.node(std::string("stairs:stair_") + s.sub);
        const tv::NodeDef* slab = reg.node(std::string("stairs:slab_") + s.sub);
        // Must stop the test when a node is missing, since both pointers are followed right after.
        ASSERT_TRUE(stair && slab) << s.sub;
        EXPECT_EQ(stair->description, s.stair);
        for (const tv::NodeDef* d : {stair, slab}) {
            EXPECT_EQ(tv::get_group(d->groups, s.group), s.rating) << d->name;
            EXPECT_EQ(tv::get_group(d->groups, "not_in_craft_guide"), 1) << d->name;
        }
    }
    EXPECT_EQ(reg.node("stairs:slab_redwood_wood")->description, "Redwood Slab");
    // Shows that the snow sounds passed in load_stairs replace the default dirt footstep.
    EXPECT_EQ(reg.node("stairs:stair_snowbrick")->sounds.footstep->name, "default_snow_footstep");
}

}  // namespace
