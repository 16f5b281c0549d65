/*
 * Checks what placing a schematic writes into a world: turned cells and state bytes, forced and
 * unforced writes, replacements, probabilities, centring and refusals. The tests start from
 * AirWorld, so a node other than air near the target was put there by the test itself. ell() gives
 * a lopsided shape of three different nodes, which makes each quarter turn look different from the
 * others. Tests that loop over cases build a new world for each case, so no placement meets the
 * nodes of an earlier one.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include "engine/core/files.h"
#include "fixture.h"

using namespace tv;
using namespace mapgen_fixture;

namespace {

// An L of three cells on one layer: stone at (0,0), dirt at (2,0), sand at (0,1); the
// rest left as it is.
Schematic ell() {
    Schematic s;
    s.size = {3, 1, 2};
    s.names = {"fx:stone", "fx:dirt", "fx:sand", "air"};
    // Index 3 is air with probability 0, so the three cells not set below write nothing, even when
    // forced: a node already standing there stays.
    s.cells.assign(6, Schematic::Cell{3, 0, 0});
    s.cells[s.index(0, 0, 0)] = {0, 255, 0};
    s.cells[s.index(2, 0, 0)] = {1, 255, 0};
    s.cells[s.index(0, 0, 1)] = {2, 255, 0};
    return s;
}

// A world of air with the area around the origin generated.
struct AirWorld : GenWorld {
    // Generating this chunk loads the land that the tests near the origin write to; the test of
    // ungenerated land picks a spot far outside it.
    AirWorld() : GenWorld({}, "7", "singlenode") { chunk({0, 0, 0}); }
};

// The turned shape still starts at the given position. At 90 the 3 by 2 footprint becomes 2 by 3,
// with new x = old z and new z = 2 - old x: stone goes from (0,0) to (0,2) and dirt from (2,0) to
// (0,0).
TEST(PlaceSchematic, RotatesAboutTheMinimumCorner) {
    struct Case { const char* rotation; Pos stone, dirt, sand; };
    std::vector<Case> cases = {
        {"0", {0, 0, 0}, {2, 0, 0}, {0, 0, 1}},
        {"90", {0, 0, 2}, {0, 0, 0}, {1, 0, 2}},
        {"180", {2, 0, 1}, {0, 0, 1}, {2, 0, 0}},
        {"270", {1, 0, 0}, {1, 0, 2}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        AirWorld w;
        Server& s = w.server();
        Pos at{10, 5, 10};
        PlaceOptions opt;
        opt.rotation = c.rotation;
        ASSERT_TRUE(s.mapgen().place_schematic(s, at, ell(), opt));
        EXPECT_EQ(w.name_at(at + c.stone), "fx:stone") << c.rotation;
        EXPECT_EQ(w.name_at(at + c.dirt), "fx:dirt") << c.rotation;
        EXPECT_EQ(w.name_at(at + c.sand), "fx:sand") << c.rotation;
        // The box holds 9 * 3 * 9 = 243 nodes, and three placed nodes leave 240 of air; a stray
        // write near the shape would lower the count.
        auto n = census(s, at - Pos{3, 1, 3}, at + Pos{5, 1, 5});
        EXPECT_EQ(n["air"], 9 * 3 * 9 - 3) << c.rotation;  // nothing else written
    }
}

TEST(PlaceSchematic, TurnsStateBytesWithTheCells) {
    Schematic s;
    s.size = {1, 1, 2};
    s.names = {"fx:tree", "fx:torch"};
    s.cells = {{0, 255, 0}, {1, 255, 4}};  // tree facing +z; torch on the +z wall
    struct Case { const char* rotation; int tree, torch; };
    // The tree's byte goes 0, 1, 2, 3 with the turns while the torch's goes 4, 2, 5, 3: the two
    // nodes keep their direction by different rules.
    std::vector<Case> cases = {{"0", 0, 4}, {"90", 1, 2}, {"180", 2, 5}, {"270", 3, 3}};
    for (const auto& c : cases) {
        AirWorld w;
        PlaceOptions opt;
        opt.rotation = c.rotation;
        ASSERT_TRUE(w.server().mapgen().place_schematic(w.server(), {0, 0, 0}, s, opt));
        // The pair lies along z or along x depending on the turn, so it is looked for by name in a
        // box that covers both.
        auto found_tree = w.server().find_nodes_in_area({0, 0, 0}, {1, 0, 1}, {"fx:tree"});
        auto found_torch = w.server().find_nodes_in_area({0, 0, 0}, {1, 0, 1}, {"fx:torch"});
        ASSERT_EQ(found_tree.size(), 1u);
        ASSERT_EQ(found_torch.size(), 1u);
        EXPECT_EQ(w.server().get_node(found_tree[0]).param2, c.tree) << c.rotation;
        EXPECT_EQ(w.server().get_node(found_torch[0]).param2, c.torch) << c.rotation;
    }
}

TEST(PlaceSchematic, ReplacementsForceAndLeaveAsIs) {
    // at_stone_spot is where ell() has stone at probability 255, at_kept_spot its cell (1,0,0) at
    // probability 0. In the alias case the world must hold the resolved name, fx:ice.
    struct Case { const char* what; bool force; std::map<std::string, std::string> repl; const char* at_stone_spot; const char* at_kept_spot; };
    // The world holds fx:cobble where the schematic's stone cell and its untouched cell fall.
    std::vector<Case> cases = {
        {"unforced keeps what stands", false, {}, "fx:cobble", "fx:cobble"},
        {"forced overwrites", true, {}, "fx:stone", "fx:cobble"},
        {"replacement", true, {{"fx:stone", "fx:gravel"}}, "fx:gravel", "fx:cobble"},
        {"replacement by alias", true, {{"fx:stone", "mapgen_ice"}}, "fx:ice", "fx:cobble"},
    };
    for (const auto& c : cases) {
        AirWorld w;
        Server& s = w.server();
        Pos at{4, 4, 4};
        ASSERT_TRUE(s.set_node(at, Node("fx:cobble")));
        ASSERT_TRUE(s.set_node(at + Pos{1, 0, 0}, Node("fx:cobble")));  // a cell of probability 0
        PlaceOptions opt;
        opt.force = c.force;
        opt.replacements = c.repl;
        ASSERT_TRUE(s.mapgen().place_schematic(s, at, ell(), opt));
        EXPECT_EQ(w.name_at(at), c.at_stone_spot) << c.what;
        EXPECT_EQ(w.name_at(at + Pos{1, 0, 0}), c.at_kept_spot) << c.what;
        EXPECT_EQ(w.name_at(at + Pos{2, 0, 0}), "fx:dirt") << c.what;  // into air either way
    }
}

// Metadata belongs to the node that stood there: if a forced write changed the node alone, the new
// stone would still carry sam as its owner.
TEST(PlaceSchematic, ForcedWriteClearsTheOldNodesMetadata) {
    AirWorld w;
    Server& s = w.server();
    ASSERT_TRUE(s.set_node({0, 0, 0}, Node("fx:cobble")));
    s.get_meta({0, 0, 0}).set_string("owner", "sam");
    PlaceOptions opt;
    opt.force = true;
    ASSERT_TRUE(s.mapgen().place_schematic(s, {0, 0, 0}, ell(), opt));
    EXPECT_EQ(w.name_at({0, 0, 0}), "fx:stone");
    EXPECT_EQ(s.get_meta({0, 0, 0}).get_string("owner"), "");
}

TEST(PlaceSchematic, ProbabilitiesAndRandomRotationRepeatForTheSamePlace) {
    Schematic half = solid_schematic({8, 1, 8}, "fx:marker");
    // 127 out of 255 gives each of the 64 cells about an even chance, so around 32 markers are
    // expected.
    for (auto& c : half.cells) c.prob = 127;
    // Each call builds its own world, so equal results cannot come from shared state. The shape is
    // square, so a random turn stays inside the searched box.
    auto placed = [&](Pos at, const char* rotation) {
        AirWorld w;
        PlaceOptions opt;
        opt.rotation = rotation;
        w.server().mapgen().place_schematic(w.server(), at, half, opt);
        return w.server().find_nodes_in_area(at, at + Pos{7, 0, 7}, {"fx:marker"});
    };
    auto a = placed({0, 0, 0}, "random"), b = placed({0, 0, 0}, "random");
    EXPECT_EQ(a, b);
    // Two empty results would also be equal, hence the bounds: 13 to 51 markers pass.
    EXPECT_GT(a.size(), 12u);
    EXPECT_LT(a.size(), 52u);
}

TEST(PlaceSchematic, RefusesBadRotationsAndFiles) {
    AirWorld w;
    Server& s = w.server();
    PlaceOptions opt;
    opt.rotation = "45";
    EXPECT_FALSE(s.mapgen().place_schematic(s, {0, 0, 0}, ell(), opt));
    // ell() puts stone at this spot at probability 255, so air here shows that the refusal came
    // before the write.
    EXPECT_EQ(w.name_at({0, 0, 0}), "air");
    std::string bad = (std::filesystem::temp_directory_path() / "tv_mapgen_bad.mts").string();
    ASSERT_TRUE(write_file_atomic(bad, "not a schematic"));
    EXPECT_FALSE(s.mapgen().place_schematic(s, {0, 0, 0}, bad, PlaceOptions{}));
    EXPECT_FALSE(w.world.lines_with("log: error: mapgen: schematic " + bad).empty());
    std::filesystem::remove(bad);
}

TEST(PlaceSchematic, FromAFileAndIntoUngeneratedLand) {
    std::string path = (std::filesystem::temp_directory_path() / "tv_mapgen_ell.mts").string();
    std::string err;
    ASSERT_TRUE(write_schematic(path, ell(), &err)) << err;
    AirWorld w;
    Server& s = w.server();
    Pos far{500, 0, 500};
    // The placement has to load the land itself; at a spot already loaded the test would show
    // nothing of that.
    ASSERT_FALSE(s.is_loaded(far));
    PlaceOptions opt;
    opt.flags = "place_center_x, place_center_z";
    ASSERT_TRUE(s.mapgen().place_schematic(s, far, path, opt));
    // Centred: 3 / 2 = 1 node less on x, 2 / 2 = 1 less on z.
    EXPECT_EQ(w.name_at(far + Pos{-1, 0, -1}), "fx:stone");
    // Dirt is cell (2,0), less (1,1) for centring, which gives (1,-1); sand is (0,1) and lands at
    // (-1,0).
    EXPECT_EQ(w.name_at(far + Pos{1, 0, -1}), "fx:dirt");
    EXPECT_EQ(w.name_at(far + Pos{-1, 0, 0}), "fx:sand");
    std::filesystem::remove(path);
}

}  // namespace
