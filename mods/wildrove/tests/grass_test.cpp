// Coloured grass dirts: their definitions as a player meets them, recolouring of base grass
// and grass turning to dirt under cover.
#include "mods/wildrove/tests/world.h"

namespace {

using namespace wildrove_test;
using tv::Pos;

// The box of two nodes each way covers 6 to 10 on each axis. Its index runs along x first, then y,
// then z: 0 is (6,6,6), 62 is the centre itself and 124 is (10,10,10).
const Pos kCentre{8, 8, 8};

// Index of a cell of the 5x5x5 box around the centre in the engine's search order.
Pos box_cell(int index) { return kCentre + Pos{index % 5 - 2, index / 5 % 5 - 2, index / 25 - 2}; }

// The colours in the box are counted in search order, and a colour takes the lead by exceeding the
// leader's count, so a later colour that merely draws level does not replace it. With three each,
// what decides is whose third node comes first: index 4 beats 30 in one case, 5 beats 30 in the
// other. An empty box gives green.
TEST(GrassColour, MostCommonAroundWinsFirstToReachItOnATie) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> cells;  // search index -> node
        const char* result;
    };
    // The case of the old names is chosen so that it would fail without resolving them. The old
    // gray name and the gray node count together as two against one fiery. If the old name were
    // ignored, gray and fiery would tie at one and fiery, found first, would win.
    const Case cases[] = {
        {"nothing near", {}, "wildrove:green_dirt"},
        {"only green", {{3, "wildrove:green_dirt"}, {90, "wildrove:green_dirt"}}, "wildrove:green_dirt"},
        {"four jungle, three grove",
         {{0, "wildrove:grove_dirt"}, {1, "wildrove:grove_dirt"}, {2, "wildrove:grove_dirt"},
          {100, "wildrove:jungle_dirt"}, {101, "wildrove:jungle_dirt"}, {110, "wildrove:jungle_dirt"},
          {124, "wildrove:jungle_dirt"}},
         "wildrove:jungle_dirt"},
        // Grove comes first, but jungle reaches three first.
        {"three each, jungle's third first",
         {{0, "wildrove:grove_dirt"}, {1, "wildrove:grove_dirt"}, {2, "wildrove:jungle_dirt"},
          {3, "wildrove:jungle_dirt"}, {4, "wildrove:jungle_dirt"}, {30, "wildrove:grove_dirt"}},
         "wildrove:jungle_dirt"},
        {"three each, grove's third first",
         {{0, "wildrove:grove_dirt"}, {1, "wildrove:grove_dirt"}, {2, "wildrove:jungle_dirt"},
          {3, "wildrove:jungle_dirt"}, {5, "wildrove:grove_dirt"}, {30, "wildrove:jungle_dirt"}},
         "wildrove:grove_dirt"},
        {"one of each, the first found", {{10, "wildrove:fiery_dirt"}, {80, "wildrove:cold_dirt"}}, "wildrove:fiery_dirt"},
        {"other base grass and dirt do not count",
         {{0, "default:dirt_with_grass"}, {1, "default:dirt_with_grass"}, {2, "default:dirt"}, {60, "wildrove:gray_dirt"}},
         "wildrove:gray_dirt"},
        {"old names count as what they resolve to",
         {{0, "wildrove:gray_dirt_top"}, {1, "wildrove:fiery_dirt"}, {2, "wildrove:gray_dirt"}},
         "wildrove:gray_dirt"},
    };
    auto w = world();
    for (const Case& c : cases) {
        std::string lines;
        // All 125 cells are cleared first, because the cases share one world and colours left by
        // the previous case would be counted. The centre is one of these cells, so it is set after
        // them.
        for (int i = 0; i < 125; ++i) lines += set_line(box_cell(i), "air");
        for (auto [i, node] : c.cells) lines += set_line(box_cell(i), node);
        lines += set_line(kCentre, "default:dirt_with_grass");
        w->run(lines);
        // Calls the rule's function directly, so the result does not depend on when the rule would
        // run by itself.
        wildrove::recolour_grass(w->server(), kCentre);
        EXPECT_EQ(name_at(*w, kCentre), c.result) << c.what;
    }
}

// The function is not called here, so this shows that the rule is registered and runs as time
// passes. The grass at x 0 has prairie dirt beside it and takes that colour, while the one at x 10
// is too far from it and falls back to green.
TEST(GrassColour, RuleRecoloursBaseGrassOverTime) {
    auto w = world();
    w->run("set 0 0 0 default:dirt_with_grass\nset 1 0 0 wildrove:prairie_dirt\nset 10 0 0 default:dirt_with_grass");
    w->run("step 200");
    EXPECT_EQ(name_at(*w, {0, 0, 0}), "wildrove:prairie_dirt");
    EXPECT_EQ(name_at(*w, {10, 0, 0}), "wildrove:green_dirt");
    EXPECT_EQ(name_at(*w, {1, 0, 0}), "wildrove:prairie_dirt") << "open to the sky it stays grass";
}

// The deciding matter is what lies on top: full opaque blocks and both forms of water smother the
// grass, while air, plants, leaves and glass let it live.
TEST(GrassCover, OpaqueNodesAndLiquidsTurnItToDirt) {
    struct Case { const char* above; bool to_dirt; };
    const Case cases[] = {
        {"default:stone", true},        {"default:dirt", true},
        {"default:water_source", true}, {"default:water_flowing", true},
        {"air", false},                 {"flowers:rose", false},
        {"wildrove:tree_sapling", false}, {"default:leaves", false},
        {"wildrove:pineleaves", false}, {"default:glass", false},
    };
    auto w = world();
    for (const Case& c : cases) {
        // Sets both nodes afresh, since a case that turned the grass to dirt would otherwise leave
        // nothing for the next one to turn.
        w->run(set_line({0, 0, 0}, "wildrove:jungle_dirt") + set_line({0, 1, 0}, c.above));
        wildrove::cover_grass(w->server(), {0, 0, 0});
        EXPECT_EQ(name_at(*w, {0, 0, 0}), c.to_dirt ? "default:dirt" : "wildrove:jungle_dirt") << c.above;
    }
}

TEST(GrassCover, UnloadedAboveLeavesItAlone) {
    auto w = world();
    // The chunk above 0..47 is not generated: y 48 reads "ignore".
    w->run("set 0 47 0 wildrove:cold_dirt");
    // Makes sure that the node above is really unknown. Grass must not be turned to dirt on a
    // guess, as open air may be generated there later.
    ASSERT_EQ(name_at(*w, {0, 48, 0}), "ignore");
    wildrove::cover_grass(w->server(), {0, 47, 0});
    EXPECT_EQ(name_at(*w, {0, 47, 0}), "wildrove:cold_dirt");
}

// Runs ten colours side by side, two nodes apart. Those at z 0 lie under cobble, and those at z 4
// are open to the sky as a control, so a rule that misses a colour fails and so does one that
// turns uncovered grass.
TEST(GrassCover, RuleWorksOnEveryColour) {
    auto w = world();
    const char* colours[] = {"green", "bamboo", "jungle", "grove", "prairie", "cold", "crystal", "mushroom", "fiery", "gray"};
    std::string lines;
    for (int i = 0; i < 10; ++i) {
        lines += set_line({2 * i, 0, 0}, std::string("wildrove:") + colours[i] + "_dirt");
        lines += set_line({2 * i, 1, 0}, "default:cobble");
        lines += set_line({2 * i, 0, 4}, std::string("wildrove:") + colours[i] + "_dirt");
    }
    // The step is appended behind the placements, so time starts to pass once all the nodes stand.
    w->run(lines + "step 600");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(name_at(*w, {2 * i, 0, 0}), "default:dirt") << colours[i];
        EXPECT_EQ(name_at(*w, {2 * i, 0, 4}), std::string("wildrove:") + colours[i] + "_dirt") << colours[i];
    }
}

TEST(GrassDirts, DigDropsAndDriedDirt) {
    auto w = world();
    struct Case { const char* node; const char* drop; };
    const Case cases[] = {
        {"wildrove:green_dirt", "default:dirt"}, {"wildrove:gray_dirt", "default:dirt"},
        {"wildrove:crystal_dirt", "default:dirt"}, {"wildrove:dry_dirt", "wildrove:dry_dirt"},
    };
    w->run("join alice");
    int slot = 0;
    for (const Case& c : cases) {
        w->run("set 3 0 3 " + std::string(c.node));
        // The dug line names the node that was removed, so this confirms that the coloured dirt
        // itself was dug, while the inventory below shows what it dropped.
        EXPECT_TRUE(contains(w->run("dig alice 3 0 3"), std::string("dug alice 3 0 3 ") + c.node));
        (void)slot;
    }
    auto inv = w->run("pinv alice main");
    // The three grass dirts drop the same item and stack to three in slot 1. Dried dirt drops
    // itself, so it opens slot 2.
    EXPECT_TRUE(contains(inv, "pinv alice main 1 default:dirt 3"));
    EXPECT_TRUE(contains(inv, "pinv alice main 2 wildrove:dry_dirt"));

    const auto& reg = w->server().registry();
    const tv::NodeDef* dry = reg.node("wildrove:dry_dirt");
    // The whole group map is compared, so any additional group, soil included, fails the check.
    EXPECT_EQ(dry->groups, (tv::Groups{{"crumbly", 3}})) << "no soil: plants do not spread onto it";
    auto cooked = reg.get_cooking_result(tv::ItemStack("default:dirt"));
    EXPECT_EQ(cooked.item.name, "wildrove:dry_dirt");
    EXPECT_EQ(cooked.time, 3);

    const tv::NodeDef* cold = reg.node("wildrove:cold_dirt");
    EXPECT_EQ(cold->description, "Cold Dirt");
    // The tiles are top, bottom and side in that order, and the side lays a coloured edge over the
    // plain dirt picture.
    EXPECT_EQ(cold->tiles, (std::vector<std::string>{"wildrove_grass_cold_top.png", "default_dirt.png",
                                                     "default_dirt.png^wildrove_grass_cold_side.png"}));
    EXPECT_EQ(reg.node("wildrove:green_dirt")->tiles[2], "default_dirt.png^default_grass_side.png");
}

TEST(GrassDirts, OldNamesShowTheCurrentNode) {
    auto w = world();
    struct Case { const char* old_name; const char* now; };
    const Case cases[] = {
        {"wildrove:crystal_topped_dirt", "wildrove:crystal_dirt"}, {"wildrove:fiery_dirt_top", "wildrove:fiery_dirt"},
        {"wildrove:gray_dirt_top", "wildrove:gray_dirt"},          {"wildrove:green_dirt_top", "wildrove:green_dirt"},
    };
    // The nodes stand two apart and stay in place after the loop, since the second loop looks for
    // them at the same positions after the restart.
    int x = 0;
    for (const Case& c : cases) {
        w->run(set_line({x, 0, 0}, c.old_name));
        EXPECT_EQ(name_at(*w, {x, 0, 0}), c.now);
        x += 2;
    }
    // Still there after the world is stored and read back.
    ASSERT_TRUE(w->restart());
    // The restarted world has to load the area around the origin before the names can be read from
    // it.
    w->run("load 0 0 0");
    x = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(name_at(*w, {x, 0, 0}), c.now);
        x += 2;
    }
}

}  // namespace
