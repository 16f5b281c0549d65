// The package's biomes and decorations in place of the base ones, the palm trees of the
// beaches, and what a fresh default world looks like with them.
#include <set>
#include "engine/core/random.h"
#include "engine/mapgen/mapgen.h"
#include "mods/wildrove/tests/world.h"
#include "mods/wildrove/world_rules.h"

namespace {

using namespace wildrove_test;
using tv::Pos;

// In registration order: the test compares the whole vector with what the console reports, so a
// swapped pair or a repeated name fails as surely as a missing one.
const std::vector<std::string> kBiomeNames = {
    "bamboo", "mesa",     "alpine", "healing", "snowy",  "frost",       "grassy",    "caves",
    "grayness", "grassytwo", "prairie", "jumble", "junglee", "desert", "grove",   "mushroom",
    "desertstone", "quicksand", "lake", "plains", "fiery", "sandclay",
};

// Both arguments are taken by value, so a caller can pass literals and the helper can append to
// its own copy. The tunables go to the package's constructor function, which is how a test flips
// biome switches before the world starts.
std::unique_ptr<tv::testing::TestWorld> v7_world(std::vector<std::pair<std::string, std::string>> settings = {},
                                                 wildrove::Tunables tunables = {}) {
    // Goes in after the caller's settings; the biome and decoration tests all build on this one
    // generator.
    settings.push_back({"mg_name", "v7"});
    return world(wildrove::package(tunables), kEnabled, settings);
}

// Lists the names the console knows for a kind such as "biomes" or "ores", in printed order. Each
// line is expected to open with "registered <kind> ", which is cut off unchecked: "registered
// biomes lake" loses 18 characters and gives "lake". A line shorter than that prefix would make
// substr throw.
std::vector<std::string> registered(tv::testing::TestWorld& w, const std::string& kind) {
    std::vector<std::string> names;
    for (const auto& l : w.run("registered " + kind)) names.push_back(l.substr(("registered " + kind + " ").size()));
    return names;
}

TEST(Biomes, TheBaseOnesAreReplacedByTheTwentyTwo) {
    auto w = v7_world();
    EXPECT_EQ(registered(*w, "biomes"), kBiomeNames);
    auto& mg = w->server().mapgen();
    // An exact count and the baseline for the two tests below: the redo setting adds three to it,
    // and the switches leave it alone. Adding or removing a decoration in the package means
    // changing all three numbers.
    EXPECT_EQ(mg.decorations().size(), 33u);
    for (const auto& d : mg.decorations())
        for (const auto& on : d.place_on)
            EXPECT_NE(on, "default:dirt_with_grass") << "a base or flower decoration is left: " << d.name;
    // Ores stay: the base game's beside the package's undersea sand.
    auto ores = registered(*w, "ores");
    EXPECT_TRUE(contains(ores, "default:stone_with_coal"));
    EXPECT_TRUE(contains(ores, "wildrove:sandy"));
    // With default settings the package prints no notice. The next test is the counterpart, where
    // the farming setting brings exactly one.
    EXPECT_TRUE(w->lines_with("console: [MOD] Wildrove").empty());
}

TEST(Biomes, RedoFarmingAddsThreeCropDecorationsAndSaysSo) {
    auto w = v7_world({{"farming_mod", "redo"}});
    EXPECT_EQ(w->server().mapgen().decorations().size(), 36u);
    EXPECT_EQ(w->lines_with("console: [MOD] Wildrove - Detected and using Farming Redo mod").size(), 1u);
    // Relies on decorations being kept in registration order with the crops registered last; a
    // decoration added after them would make back() return something else.
    const auto& last = w->server().mapgen().decorations().back();
    EXPECT_EQ(last.decoration, (std::vector<std::string>{"farming:melon_8", "farming:pumpkin_8"}));
    EXPECT_EQ(last.spawn_by, std::vector<std::string>{"default:water_source"});
}

TEST(Biomes, ASwitchAtZeroLeavesOutOnlyItsBiome) {
    wildrove::Tunables t;
    // Both entries switch a biome off, one with 0 and one with 2, so 22 - 2 = 20 names are left.
    t.switches["frost"] = 0;
    t.switches["lake"] = 2;  // only exactly 1 registers
    auto w = v7_world({}, t);
    auto names = registered(*w, "biomes");
    EXPECT_EQ(names.size(), 20u);
    EXPECT_FALSE(contains(names, "frost"));
    EXPECT_FALSE(contains(names, "lake"));
    EXPECT_EQ(w->server().mapgen().decorations().size(), 33u) << "decorations stay whatever the switches say";
}

TEST(Biomes, SelectionByClimateAndHeightWithTiesSharedPerColumn) {
    struct Case {
        double heat, humidity;
        int y;
        // Compared as a whole set, so a case fails on a biome that should not appear as well as on
        // one that never turned up.
        std::set<std::string> expect;  // every biome seen over many columns
    };
    // Each row is a climate point and a height. The rows at heat 50, humidity 38 show a height
    // limit at work: quicksand wins at y 1, but one node higher it no longer applies and the next
    // best match, lake, takes over.
    const Case cases[] = {
        {45, 75, 10, {"bamboo"}},
        {25, 28, 10, {"mesa"}},
        {80, 10, 30, {"fiery"}},
        {55, 25, 10, {"plains"}},
        {65, 2, 5, {"sandclay"}},
        {50, 40, -20, {"lake"}},  // the only biome below y = 1
        {50, 38, 1, {"quicksand"}},
        {50, 38, 2, {"lake"}},
        // Four biomes share heat 10, humidity 40; their heights tell them apart, and where
        // heights overlap each column takes one of them.
        {10, 40, 3, {"frost"}},
        {10, 40, 20, {"snowy", "frost"}},
        {10, 40, 40, {"alpine", "snowy", "frost"}},
        {10, 40, 60, {"alpine", "frost"}},
        {10, 40, 80, {"alpine", "healing"}},
        {10, 40, 120, {"healing"}},
    };
    auto w = v7_world();
    auto& mg = w->server().mapgen();
    for (const Case& c : cases) {
        std::set<std::string> seen;
        // Where biomes tie, the choice depends on the column, so 300 different (x, 7x) columns are
        // tried to let each tied biome show up. Climate and height stay fixed meanwhile, which
        // leaves the column as the sole cause of any variation.
        for (int x = 0; x < 300; ++x) {
            int i = mg.choose_biome(x, 7 * x, c.y, c.heat, c.humidity, w->server().seed());
            // The result is an index into biomes(). A negative one would turn into a huge value in
            // the size_t cast below, so the test stops here instead of reading out of bounds.
            ASSERT_GE(i, 0);
            seen.insert(mg.biomes()[size_t(i)].name);
        }
        EXPECT_EQ(seen, c.expect) << c.heat << "," << c.humidity << " at y " << c.y;
        // One column always takes the same biome.
        int a = mg.choose_biome(5, 9, c.y, c.heat, c.humidity, w->server().seed());
        EXPECT_EQ(a, mg.choose_biome(5, 9, c.y, c.heat, c.humidity, w->server().seed()));
    }
}

// The palm hook on the chunk around the origin (-32..47), sand and water placed by hand.
struct PalmCase {
    // Printed with a failed check to tell which row it was.
    const char* what;
    // Bounds of the chunk handed to the hook. They need not enclose the sand, which is how the
    // rows about chunk height work.
    Pos minp, maxp;
    // Height of the sand node; the water, if there is any, goes one lower and one node along x.
    int sand_y;
    bool water;
    // Whether both spots are expected to carry a trunk afterwards.
    bool palm;
};

TEST(PalmHook, OnSandBesideWaterAtHeightOneInEveryCellAlike) {
    const uint64_t seed = 987654;
    // Repeats the hook's own draw to learn where it will look: same generator, seed + 1, x offset
    // first, then z. If the hook changes its seeding, its range or the order of its draws, these
    // spots no longer match and the first row fails.
    tv::PseudoRandom pr(int64_t(seed + 1));
    const int dx = int(pr.next(0, 8)), dz = int(pr.next(0, 8));
    const Pos lo{-32, -32, -32}, hi{47, 47, 47};
    // Just the first row grows palms; each other row changes one condition. In the last one the
    // chunk does contain y 1, as its lowest layer, and still no palm is expected, so the chunk has
    // to begin below that height.
    const PalmCase cases[] = {
        {"sand beside water", lo, hi, 1, true, true},
        {"no water near", lo, hi, 1, false, false},
        {"sand at y 2", lo, hi, 2, true, false},
        {"chunk above y 1", {-32, 48, -32}, {47, 127, 47}, 1, true, false},
        {"chunk below y 1", {-32, -112, -32}, {47, -33, 47}, 1, true, false},
        {"chunk starting at y 1", {-32, 1, -32}, {47, 80, 47}, 1, true, false},
    };
    for (const PalmCase& c : cases) {
        auto w = world();
        auto& s = w->server();
        // Two cells, (1, 2) and (6, 4): both candidates stand at the same offset in their cell.
        std::vector<Pos> spots = {{-32 + 8 + dx, 0, -32 + 16 + dz}, {-32 + 48 + dx, 0, -32 + 32 + dz}};
        // Cells are 8 nodes wide, counted from the chunk's corner at -32: cell (1, 2) starts at x
        // -24, z -16 and cell (6, 4) at x 16, z 0. With dx 3 and dz 5 the spots would be (-21,
        // -11) and (19, 5).
        for (Pos p : spots) {
            s.set_node({p.x, c.sand_y, p.z}, tv::Node("default:sand"));
            if (c.water) s.set_node({p.x + 1, c.sand_y - 1, p.z}, tv::Node("default:water_source"));
            // Something the forced palm overwrites.
            s.set_node({p.x, 3, p.z}, tv::Node("default:stone"));
        }
        // Called directly, not through map generation, so the bounds and the seed are exactly
        // those of the row.
        wildrove::palm_hook(s, c.minp, c.maxp, seed);
        for (Pos p : spots) {
            // Comparing the two booleans covers both outcomes with one line: a missing palm where
            // one is due and a palm where none belongs. The check at y 3 also proves the stone was
            // replaced.
            EXPECT_EQ(name_at(*w, {p.x, 2, p.z}) == "wildrove:palm_trunk", c.palm) << c.what;
            EXPECT_EQ(name_at(*w, {p.x, 3, p.z}) == "wildrove:palm_trunk", c.palm) << c.what;
        }
        // A spot off the chunk's offset never gets one.
        Pos off = spots[0] + Pos{dx == 8 ? -1 : 1, 0, 0};
        // Moves along z by 40, five whole cells, so the z offset still fits and x alone is wrong.
        // The result is z 24 + dz, at most 32, which is inside the chunk and clear of the other
        // two spots.
        s.set_node({off.x, 1, off.z + 40}, tv::Node("default:sand"));
        s.set_node({off.x, 0, off.z + 40}, tv::Node("default:water_source"));
        // Uses the full chunk whatever the row says, so the missing palm is due to the position
        // and not to the bounds. It has to follow the checks above, since this call may grow palms
        // at the first two spots.
        wildrove::palm_hook(s, lo, hi, seed);
        EXPECT_NE(name_at(*w, {off.x, 2, off.z + 40}), "wildrove:palm_trunk") << c.what;
    }
}

// Every node of a box, by name and state byte.
std::vector<std::pair<std::string, int>> snapshot(tv::testing::TestWorld& w, Pos lo, Pos hi) {
    // Positions are not stored; the fixed z, y, x order stands in for them. Two snapshots can
    // therefore be compared only if they were taken over the same box.
    std::vector<std::pair<std::string, int>> out;
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x) {
                tv::Node n = w.server().get_node({x, y, z});
                out.push_back({n.name, n.param2});
            }
    return out;
}

TEST(WorldGeneration, OneSeedGivesTheSameWorldInAnyOrder) {
    // Three by three chunks of 80 nodes, starting at -112, -32 and 48 on x and z, one chunk high:
    // 240 x 80 x 240 nodes in all.
    const Pos lo{-112, -32, -112}, hi{127, 47, 127};
    auto a = v7_world({{"seed", "4242"}});
    a->run("emerge -112 -32 -112 127 47 127");
    auto b = v7_world({{"seed", "4242"}});
    // The other way round: trees over chunk borders wait as pending writes.
    for (int cz = 1; cz >= -1; --cz)
        for (int cx = 1; cx >= -1; --cx) {
            Pos m = tv::MapGenerator::chunk_min({cx, 0, cz});
            // Asks for a single node, which is enough to have its whole chunk generated. One
            // command per chunk fixes the order, from (1, 1) back to (-1, -1), where the first
            // world got the area in one request.
            b->run("emerge " + std::to_string(m.x) + " 0 " + std::to_string(m.z) + " " + std::to_string(m.x) + " 0 " +
                   std::to_string(m.z));
        }
    // A failure says that the worlds differ but not where; to find the place, compare the two
    // vectors entry by entry.
    EXPECT_TRUE(snapshot(*a, lo, hi) == snapshot(*b, lo, hi));
}

TEST(WorldGeneration, AWalkFromSpawnMeetsSeveralBiomesTreesAndPlants) {
    auto w = v7_world({{"seed", "7"}});
    w->run("emerge -192 -32 -192 207 47 207");
    auto& s = w->server();
    std::set<std::string> biomes;
    // Samples every fourth column both ways, 100 x 100 columns over the 400 nodes generated on
    // each side.
    for (int z = -192; z <= 207; z += 4)
        for (int x = -192; x <= 207; x += 4) {
            // Walks down from the top to the first node that is not air, and that node decides the
            // column. Under a tree or a plant this is a leaf or a flower, so such a column adds
            // nothing and the count rests on open ground.
            for (int y = 46; y >= 1; --y) {
                std::string n = s.get_node({x, y, z}).name;
                if (n == "air") continue;
                // rfind with position 0 is a prefix test. Together the two conditions keep names
                // such as "wildrove:jungle_dirt" and drop base dirt and the package's other nodes.
                if (n.rfind("wildrove:", 0) == 0 && n.find("_dirt") != std::string::npos) biomes.insert(n);
                break;
            }
        }
    EXPECT_GE(biomes.size(), 3u) << "surface kinds met";
    EXPECT_FALSE(s.find_nodes_in_area({-192, 1, -192}, {207, 47, 207}, {"group:tree"}).empty());
    EXPECT_FALSE(s.find_nodes_in_area({-192, 1, -192}, {207, 47, 207}, {"group:leaves"}).empty());
    EXPECT_FALSE(s.find_nodes_in_area({-192, 1, -192}, {207, 47, 207}, {"group:flora"}).empty());
    EXPECT_TRUE(s.find_nodes_in_area({-192, -32, -192}, {207, 47, 207}, {"default:dirt_with_grass"}).empty())
        << "no base grassland left";
}

}  // namespace

namespace {

TEST(UnderseaSand, OnlyInDeepSandAndDugAsSand) {
    auto w = v7_world({{"seed", "7"}});
    // Reaches one chunk layer deeper than the walk above, down to -112, so the whole range from
    // -100 to -14 checked below has been generated.
    w->run("emerge -192 -112 -192 207 47 207");
    auto& s = w->server();
    auto sandy = s.find_nodes_in_area({-192, -112, -192}, {207, 47, 207}, {"wildrove:sandy"});
    // Has to stop the test when nothing is found, because the dig below uses sandy[0].
    ASSERT_FALSE(sandy.empty()) << "the sea floor of this seed has deep sand";
    for (Pos p : sandy) {
        EXPECT_GE(p.y, -100);
        EXPECT_LE(p.y, -14);
    }
    // Above the band plain sand must survive; without this check, a rule that replaced all sand
    // could go unnoticed.
    EXPECT_FALSE(s.find_nodes_in_area({-192, -13, -192}, {207, 47, 207}, {"default:sand"}).empty());
    // Puts the player on top of the first find and digs it. The inventory starts empty, so the
    // drop lands in slot 1, where it must be base sand and not the package's own node.
    w->run("join ann\ntp ann " + std::to_string(sandy[0].x) + " " + std::to_string(sandy[0].y + 1) + " " +
           std::to_string(sandy[0].z) + "\ndig ann " + std::to_string(sandy[0].x) + " " + std::to_string(sandy[0].y) +
           " " + std::to_string(sandy[0].z));
    EXPECT_TRUE(contains(w->run("pinv ann main"), "pinv ann main 1 default:sand"));
}

}  // namespace
