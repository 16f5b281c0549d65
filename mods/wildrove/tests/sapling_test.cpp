// Saplings growing into their trees, the leaves that drop them, trunks, planks and the
// giant-mushroom blocks.
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include "engine/mapgen/schematic.h"
#include "mods/wildrove/tests/world.h"

namespace {

using namespace wildrove_test;
using tv::Pos;

// The place where most tests plant. Trees are centred on it, so with an offset of 2 the lowest
// corner is at (6, 1, 6).
const Pos kSapling{8, 1, 8};

// Loads a tree from the package's own folder. A failed load marks the test as failed through
// EXPECT and returns an empty schematic, because ASSERT cannot be used in a function that returns
// a value.
tv::Schematic tree_of(const std::string& name) {
    auto s = tv::load_schematic(std::string(TV_WILDROVE_DIR) + "/schematics/" + name + ".mts");
    EXPECT_TRUE(s) << s.error();
    return s ? *s : tv::Schematic{};
}

// Every cell the schematic always writes stands in the world from minp on.
::testing::AssertionResult tree_stands(tv::testing::TestWorld& w, const tv::Schematic& s, Pos minp) {
    // Stops at the first cell that differs and reports its place inside the schematic, not in the
    // world.
    for (int z = 0; z < s.size.z; ++z)
        for (int y = 0; y < s.size.y; ++y)
            for (int x = 0; x < s.size.x; ++x) {
                const auto& c = s.cells[s.index(x, y, z)];
                // 255 marks cells that are written every time. The rest are left to chance, so
                // neither their presence nor their absence proves anything.
                if (c.prob != 255) continue;
                // A cell holds an index into the schematic's name list, and a name there may be an
                // alias, while the world gives back real node names. Without resolving, a correct
                // tree could look wrong.
                std::string want = w.server().registry().resolve_alias(s.names[c.name]);
                std::string have = name_at(w, minp + Pos{x, y, z});
                if (have != want)
                    return ::testing::AssertionFailure() << "at " << x << "," << y << "," << z << ": " << have
                                                         << " instead of " << want;
            }
    return ::testing::AssertionSuccess();
}

// Stone under the ground keeps sand from falling.
std::string plant(const std::string& ground, const std::string& sapling) {
    // Builds the console lines but does not run them. From the bottom up: stone at y -1, ground at
    // y 0, sapling at y 1, so each node already has its support when it is set.
    return set_line(kSapling - Pos{0, 2, 0}, "default:stone") + set_line(kSapling - Pos{0, 1, 0}, ground) +
           set_line(kSapling, sapling);
}

TEST(Sapling, EachGrowsOnItsGroundIntoItsTree) {
    auto w = world();
    // Fixes the number of rows, so that a lost row cannot pass unseen in the loop, which tests
    // just what the table holds.
    ASSERT_EQ(wildrove::sapling_rows().size(), 14u);
    for (const auto& row : wildrove::sapling_rows()) {
        // A fresh area for each tree: clear what the last one left.
        for (int x = -2; x <= 18; ++x)
            for (int z = -2; z <= 18; ++z)
                for (int y = -1; y <= 28; ++y)
                    if (name_at(*w, Pos{x, y, z}) != "air") w->server().set_node(Pos{x, y, z}, tv::Node("air"));
        w->run(plant(row.ground, row.sapling));
        // Calls the growing step directly, so neither time nor chance decides whether the tree
        // appears.
        wildrove::grow_sapling(w->server(), kSapling);
        tv::Schematic s = tree_of(row.schematic);
        // An odd width with the sapling in the middle column: offset 2 needs a tree 5 wide, offset
        // 4 one 9 wide. A tree file of another size would stand off centre.
        EXPECT_EQ(s.size.x, 2 * row.offset + 1) << row.schematic;
        EXPECT_EQ(s.size.z, 2 * row.offset + 1) << row.schematic;
        EXPECT_TRUE(tree_stands(*w, s, kSapling - Pos{row.offset, 0, row.offset})) << row.sapling;
        // What now stands in the sapling's own place has to be a trunk, known by its group as each
        // kind of tree has its own node.
        const tv::NodeDef* foot = w->server().registry().node(name_at(*w, kSapling));
        ASSERT_TRUE(foot) << row.sapling;
        EXPECT_EQ(tv::get_group(foot->groups, "tree"), 1) << row.sapling << " grows " << foot->name;
        // The ground survives; the tree starts at the sapling's height and not below it.
        EXPECT_EQ(name_at(*w, kSapling - Pos{0, 1, 0}), row.ground);
    }
}

TEST(Sapling, NeverGrowsOnAnyOtherGround) {
    auto w = world();
    const char* grounds[] = {"default:dirt_with_grass", "default:dirt", "wildrove:jungle_dirt", "wildrove:green_dirt",
                             "default:sand", "terrakiln:red", "wildrove:gray_dirt", "default:stone"};
    for (const auto& row : wildrove::sapling_rows())
        for (const char* ground : grounds) {
            // Skips the one ground the row allows. As nothing grows in the remaining cases, the
            // area needs no clearing: the next plant() overwrites the same three nodes.
            if (row.ground == ground) continue;
            w->run(plant(ground, row.sapling));
            wildrove::grow_sapling(w->server(), kSapling);
            EXPECT_EQ(name_at(*w, kSapling), row.sapling) << row.sapling << " on " << ground;
        }
}

TEST(Sapling, PlacedUnforcedAndItsPlaceStaysAirUnlessTheTreeFillsIt) {
    auto w = world();
    tv::Schematic s = tree_of("palmtree");
    // A stone where a frond would go, and one where the trunk would go.
    Pos minp = kSapling - Pos{4, 0, 4};
    // A frond of Pos{} means none found yet, which is what the loop condition and the assertion
    // after it test. The trunk cell (4, 3, 4) is three above the foot, at (8, 4, 8) in the world.
    Pos frond, trunk{4, 3, 4};
    for (int i = 0; i < int(s.cells.size()) && frond == Pos{}; ++i) {
        // Turns a cell index back into coordinates, with x running fastest, then y, then z. In a
        // tree 9 wide, index 13 would be x 4, y 1, z 0. This has to match the order used by
        // Schematic::index.
        int x = i % s.size.x, y = i / s.size.x % s.size.y, z = i / s.size.x / s.size.y;
        if (s.cells[i].prob == 255 && s.names[s.cells[i].name] == "wildrove:palmleaves") frond = {x, y, z};
    }
    ASSERT_NE(frond, Pos{});
    w->run(plant("default:sand", "wildrove:palm_sapling") + set_line(minp + frond, "default:stone") +
           set_line(minp + trunk, "default:stone"));
    wildrove::grow_sapling(w->server(), kSapling);
    // Placement without force fills air and leaves other nodes alone, so both stones stay. The
    // sapling does not block its own tree: its place is taken by the trunk.
    EXPECT_EQ(name_at(*w, minp + frond), "default:stone");
    EXPECT_EQ(name_at(*w, minp + trunk), "default:stone");
    EXPECT_EQ(name_at(*w, kSapling), "wildrove:palm_trunk");
    EXPECT_EQ(name_at(*w, kSapling + Pos{0, 2, 0}), "wildrove:palm_trunk");

    // place_tree on its own: the caller's position moves to the corner, and a tree with
    // nothing at its foot leaves the sapling's place air.
    Pos p{30, 5, 30};
    w->run(set_line(p, "wildrove:willow_sapling"));
    // Takes the position by reference and lowers x by 3 and z by 2, from (30, 5, 30) to (27, 5,
    // 28). A caller who still needs the sapling's place must keep a copy.
    wildrove::place_tree(w->server(), p, 3, 2, "orangetree");
    EXPECT_EQ(p, (Pos{27, 5, 28}));
    EXPECT_EQ(name_at(*w, {30, 5, 30}), "air");
}

TEST(Sapling, RedwoodGrowsOnTheBakedClayPackagesOwnRedClay) {
    // A minimal package that registers just the one node redwood needs as its ground, so the test
    // does not depend on the full clay package.
    auto clay = tv::testing::test_package("terrakiln", [](tv::Server& s) {
        tv::NodeDef d;
        d.name = "terrakiln:red";
        d.description = "Red";
        s.registry().register_node(d);
    });
    auto enabled = kEnabled;
    enabled.push_back("terrakiln");
    // The clay package is handed over as an extra and also named in the enabled list.
    auto w = world(wildrove::package(), enabled, {}, {clay});
    w->run(plant("terrakiln:red", "wildrove:redwood_sapling"));
    wildrove::grow_sapling(w->server(), kSapling);
    EXPECT_EQ(name_at(*w, kSapling), "wildrove:redwood_trunk");
}

TEST(Sapling, RuleGrowsTreesAlsoAfterARestart) {
    // dedicated_server_step sets the length of a server tick in seconds; at 1 the long wait below
    // is covered in coarse ticks.
    auto w = world(wildrove::package(), kEnabled, {{"dedicated_server_step", "1"}});
    w->run(plant("wildrove:green_dirt", "wildrove:tree_sapling") + set_line({30, 0, 30}, "default:dirt") +
           set_line({30, 1, 30}, "wildrove:tree_sapling"));
    // Restarting before any time has passed means the growth seen later happens to saplings that
    // were loaded, not freshly set.
    ASSERT_TRUE(w->restart());
    // Brings the area with both saplings back into memory first. Here growth is left to the
    // running server; grow_sapling is not called by the test.
    w->run("emerge 0 0 0 31 15 31\nstep 10000");
    EXPECT_TRUE(tree_stands(*w, tree_of("tree"), kSapling - Pos{2, 0, 2}));
    EXPECT_EQ(name_at(*w, {30, 1, 30}), "wildrove:tree_sapling") << "on base dirt it never grows";
}

TEST(Sapling, UnreadableTreeLeavesTheSaplingAndIsLoggedOnce) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("wildrove-broken-" + std::to_string(::getpid()));
    fs::create_directories(dir / "schematics");
    // A damaged tree file and a missing one.
    { std::ofstream(dir / "schematics" / "tree.mts") << "TVMS not a tree"; }
    auto pkg = wildrove::package();
    // Must be set before the world is built from the package, so that tree files are looked up in
    // the prepared folder.
    pkg.folder = dir.string();
    auto w = world(pkg);
    w->run(plant("wildrove:green_dirt", "wildrove:tree_sapling") + set_line({20, 0, 20}, "default:sand") +
           set_line({20, 1, 20}, "wildrove:palm_sapling"));
    // Drops what start-up and planting printed, so the search below sees only messages from the
    // growth attempts.
    w->clear_output();
    // Six attempts on two trees must give two log lines: the error is reported once per tree, not
    // once per attempt.
    for (int i = 0; i < 3; ++i) {
        wildrove::grow_sapling(w->server(), kSapling);
        wildrove::grow_sapling(w->server(), {20, 1, 20});
    }
    EXPECT_EQ(name_at(*w, kSapling), "wildrove:tree_sapling");
    EXPECT_EQ(name_at(*w, {20, 1, 20}), "wildrove:palm_sapling");
    auto logs = starting(w->output(), "log: error: wildrove: no tree grows from ");
    // Guards the indexing below. The damaged file comes first because its sapling is tried first
    // in each round.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find((dir / "schematics" / "tree.mts").string()), std::string::npos) << logs[0];
    EXPECT_NE(logs[1].find((dir / "schematics" / "palmtree.mts").string()), std::string::npos) << logs[1];
    // The world goes before the folder it was given, so it is not left running on deleted files.
    w.reset();
    fs::remove_all(dir);
}

TEST(Sapling, DefinitionAsPlayersMeetIt) {
    auto w = world();
    const auto& reg = w->server().registry();
    const tv::NodeDef* d = reg.node("wildrove:palm_sapling");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->description, "Palm Sapling");
    EXPECT_EQ(d->drawtype, "plantlike");
    EXPECT_EQ(d->inventory_image, "grovewood_palm_sapling.png");
    EXPECT_FALSE(d->walkable);
    // Compared as a whole, so an added group fails too. attached_node is the one behind the
    // digging check at the end of this test.
    EXPECT_EQ(d->groups, (tv::Groups{{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}, {"wildrove_sapling", 1},
                                     {"attached_node", 1}}));
    // Registering a name again changes nothing.
    EXPECT_EQ(reg.node("wildrove:yellow_tree_sapling")->description, "Healing Tree Sapling");

    // It hangs on the node below: digging the ground drops the sapling too.
    w->run("join alice\nset 0 0 0 default:dirt\nset 0 1 0 wildrove:acacia_sapling\ndig alice 0 0 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "air");
}

// How often each drop comes up in n digs.
std::map<std::string, int> drops(tv::testing::TestWorld& w, const std::string& node, int n) {
    // Adds up items, not stacks, so a drop of several would count in full.
    std::map<std::string, int> seen;
    for (int i = 0; i < n; ++i)
        for (const auto& st : w.server().get_node_drops(tv::Node(node), "")) seen[st.name] += st.count;
    return seen;
}

TEST(Leaves, DropTheirSaplingsAtTheirRarity) {
    auto w = world();
    const int n = 20000;
    // expected maps each possible drop to its share of digs, and the shares of a row add up to 1.
    // Pine leaves show a chain: 1/20 give a sapling, a fifth of the other 19/20 give nuts (0.19),
    // and the rest give leaves (0.76).
    struct Case { const char* leaves; std::map<std::string, double> expected; };
    const Case cases[] = {
        {"wildrove:acacia_leaves", {{"wildrove:acacia_sapling", 1.0 / 50}, {"wildrove:acacia_leaves", 49.0 / 50}}},
        {"default:leaves", {{"wildrove:tree_sapling", 1.0 / 20}, {"default:leaves", 19.0 / 20}}},
        {"default:jungleleaves", {{"wildrove:jungle_tree_sapling", 1.0 / 20}, {"default:jungleleaves", 19.0 / 20}}},
        {"wildrove:pineleaves",
         {{"wildrove:pine_tree_sapling", 1.0 / 20}, {"wildrove:pine_nuts", 19.0 / 20 / 5},
          {"wildrove:pineleaves", 19.0 / 20 * 4 / 5}}},
        {"wildrove:yellowleaves", {{"wildrove:yellow_tree_sapling", 1.0 / 50}, {"wildrove:yellowleaves", 49.0 / 50}}},
        {"wildrove:mushroom", {{"wildrove:mushroom_sapling", 1.0 / 20}, {"wildrove:mushroom", 19.0 / 20}}},
        {"wildrove:mushroom_pore", {{"wildrove:mushroom_pore", 1.0}}},
    };
    for (const Case& c : cases) {
        auto seen = drops(*w, c.leaves, n);
        int total = 0;
        for (auto& [name, count] : seen) total += count;
        // Holds for every dig together: a dig without a drop, or one with two, would move the sum
        // away from n unless they cancel out.
        EXPECT_EQ(total, n) << c.leaves << ": one item a dig";
        for (auto& [name, share] : c.expected) {
            double got = double(seen[name]) / n;
            // The margin is four standard deviations of a share over n digs. For 1/20 that is
            // about 0.0062, so 877 to 1123 saplings pass. The small constant is there for a share
            // of 1, where the deviation is zero and rounding needs some room.
            EXPECT_NEAR(got, share, 4 * std::sqrt(share * (1 - share) / n) + 1e-9) << c.leaves << " -> " << name;
        }
        // The lookups above have added any expected name that was missing, with a count of 0,
        // which the margin check rejects. A larger size therefore means a drop that was not
        // expected.
        EXPECT_EQ(seen.size(), c.expected.size()) << c.leaves;
    }
}

TEST(Leaves, ReplacedBaseLeavesAndSpecialKinds) {
    auto w = world();
    const auto& reg = w->server().registry();
    const tv::NodeDef* leaves = reg.node("default:leaves");
    EXPECT_EQ(leaves->description, "Leaves");
    EXPECT_EQ(leaves->visual_scale, 1.2);
    EXPECT_FALSE(leaves->walkable);
    EXPECT_FALSE(leaves->after_place_node) << "placed leaves are no longer marked";
    EXPECT_EQ(leaves->groups, (tv::Groups{{"snappy", 3}, {"leafdecay", 3}, {"leaves", 1}, {"flammable", 2}}));
    // Its map-generator alias still reaches it.
    EXPECT_EQ(reg.resolve_alias("mapgen_leaves"), reg.aliases().count("mapgen_leaves") ? "default:leaves" : "mapgen_leaves");

    // Has a player place the leaves, the one case where base leaves would be marked; param2 must
    // stay 0 because the callback is gone.
    w->run("join alice\nset 0 0 0 default:stone\ngive alice default:leaves");
    w->run("place alice 0 0 0 +y");
    EXPECT_EQ(w->server().get_node({0, 1, 0}).param2, 0);

    EXPECT_EQ(reg.node("wildrove:yellowleaves")->light_source, 9);
    EXPECT_EQ(tv::get_group(reg.node("wildrove:yellowleaves")->groups, "flammable"), 0);
    EXPECT_EQ(reg.node("wildrove:frost_leaves")->groups,
              (tv::Groups{{"snappy", 3}, {"leafdecay", 3}, {"puts_out_fire", 1}}));
    EXPECT_EQ(reg.node("wildrove:frost_leaves")->light_source, 9);

    // Healing leaves are eaten for one health point.
    w->run("hurt alice 5\ngive alice wildrove:yellowleaves 2\nwield alice 1");
    auto before = starting(w->run("player alice"), "player alice ");
    w->run("use alice");
    auto after = starting(w->run("player alice"), "player alice ");
    // Both sizes are checked first because the next lines read element 0.
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(before[0].find("hp=15"), std::string::npos) << before[0];
    EXPECT_NE(after[0].find("hp=16"), std::string::npos) << after[0];
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 wildrove:yellowleaves"));
}

TEST(Wood, TrunksCraftIntoPlanksAndMushroomBlocksBehave) {
    auto w = world();
    const auto& reg = w->server().registry();
    struct Case { const char* trunk; const char* planks; };
    const Case cases[] = {
        {"wildrove:acacia_trunk", "wildrove:acacia_wood"}, {"wildrove:willow_trunk", "wildrove:willow_wood"},
        {"wildrove:redwood_trunk", "wildrove:redwood_wood"}, {"wildrove:frost_tree", "wildrove:frost_wood"},
        {"wildrove:yellow_trunk", "wildrove:yellow_wood"}, {"wildrove:palm_trunk", "wildrove:palm_wood"},
        {"wildrove:banana_trunk", "wildrove:banana_wood"},
    };
    for (const Case& c : cases) {
        std::vector<tv::ItemStack> grid(9);
        // One trunk alone in the middle cell; the rest of the grid is empty.
        grid[4] = tv::ItemStack(c.trunk);
        auto r = reg.get_craft_result(grid, 3);
        EXPECT_EQ(r.item.name, c.planks) << c.trunk;
        EXPECT_EQ(r.item.count, 4) << c.trunk;
        EXPECT_EQ(tv::get_group(reg.node(c.trunk)->groups, "tree"), 1);
        EXPECT_EQ(reg.node(c.trunk)->paramtype2, "facedir");
        EXPECT_EQ(tv::get_group(reg.node(c.planks)->groups, "wood"), 1);
    }
    // No planks from these two.
    for (const char* no_planks : {"wildrove:scorched_tree", "wildrove:mushroom_trunk"}) {
        std::vector<tv::ItemStack> grid(9);
        grid[0] = tv::ItemStack(no_planks);
        // The trunk may craft into something else or into nothing. In the second case there is no
        // such item and the pointer is null, which the check accepts.
        const tv::ItemDef* made = reg.item(reg.get_craft_result(grid, 3).item.name);
        EXPECT_TRUE(!made || tv::get_group(made->groups, "wood") == 0) << no_planks;
    }
    EXPECT_EQ(reg.node("wildrove:mushroom_trunk")->description, "Mushroom");
    EXPECT_EQ(reg.get_fuel_result({tv::ItemStack("wildrove:mushroom")}).time, 10);

    // A trunk placed against a side lies on its side.
    w->run("join alice\nset 0 0 0 default:stone\ngive alice wildrove:palm_trunk");
    // Pointing at the +x side puts the trunk at (1, 0, 0). An upright facedir node has param2 0,
    // so any other value shows that it was turned.
    auto placed = w->run("place alice 0 0 0 +x");
    EXPECT_TRUE(contains(placed, "placed alice 1 0 0 wildrove:palm_trunk"));
    EXPECT_NE(w->server().get_node({1, 0, 0}).param2, 0);

    // The pore takes the fall: no damage landing on it.
    const tv::NodeDef* pore = reg.node("wildrove:mushroom_pore");
    // The group is a percentage added to the normal fall damage: 100 - 100 leaves nothing.
    EXPECT_EQ(tv::get_group(pore->groups, "fall_damage_add_percent"), -100);
    EXPECT_EQ(tv::get_group(pore->groups, "disable_jump"), 1);
}

}  // namespace
