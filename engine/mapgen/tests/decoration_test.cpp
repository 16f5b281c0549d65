/*
 * Registers decorations while a small world is built, generates chunks and reads the nodes back by
 * name. The rules go to the GenWorld constructor, so they are in place before bases() asks for the
 * first chunk. bases() finds where columns of a node start, column_height() measures upward from
 * there, and the tests look at what stands under, over and beside each base. How many placements
 * to expect follows from the chunk's 80 x 80 columns, the sidelen squares and the fill ratio.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include "fixture.h"

using namespace tv;
using namespace mapgen_fixture;

namespace {

DecoDef simple(std::vector<std::string> decoration, std::vector<std::string> place_on, double fill, int sidelen = 16) {
    DecoDef d;
    d.deco_type = "simple";
    d.decoration = std::move(decoration);
    d.place_on = std::move(place_on);
    d.fill_ratio = fill;
    d.sidelen = sidelen;
    return d;
}

// The bottom node of every column of `name` in chunk (0,0,0).
std::vector<Pos> bases(GenWorld& w, const std::string& name, Pos c = {0, 0, 0}) {
    // A base is a node of that name with a different one below it. The scan starts one above the
    // chunk's floor so that the node below is still in the chunk; a column standing on the very
    // lowest layer is therefore not reported.
    std::vector<Pos> out;
    // chunk() generates the nodes as well as returning the corner, so it has to run before the
    // first name_at().
    Pos minp = w.chunk(c), maxp = MapGenerator::chunk_max(c);
    for (int z = minp.z; z <= maxp.z; ++z)
        for (int x = minp.x; x <= maxp.x; ++x)
            for (int y = minp.y + 1; y <= maxp.y; ++y)
                if (w.name_at({x, y, z}) == name && w.name_at({x, y - 1, z}) != name) out.push_back({x, y, z});
    return out;
}

int column_height(GenWorld& w, Pos base, const std::string& name) {
    // Gives 0 when base itself is another node, and counts on past the chunk's top if the column
    // does.
    int h = 0;
    while (w.name_at({base.x, base.y + h, base.z}) == name) ++h;
    return h;
}

TEST(Decorations, SimpleGoesOnTheSurfaceNodesItNames) {
    GenWorld w([](Server& s) { s.mapgen().register_decoration(simple({"fx:flower"}, {"fx:grass"}, 0.1)); });
    auto found = bases(w, "fx:flower");
    ASSERT_GT(found.size(), 50u);
    for (Pos p : found) {
        EXPECT_EQ(w.name_at({p.x, p.y - 1, p.z}), "fx:grass");
        EXPECT_EQ(w.name_at({p.x, p.y + 1, p.z}), "air");
        EXPECT_EQ(column_height(w, p, "fx:flower"), 1);
    }
}

TEST(Decorations, ColumnsListsHeightsAndRanges) {
    struct Case {
        const char* what;
        DecoDef deco;
        std::function<void(GenWorld&)> check;
    };
    DecoDef column = simple({"fx:reed"}, {"fx:grass"}, 0.05);
    column.height = 2;
    column.height_max = 4;
    DecoDef listed = simple({"fx:flower", "fx:marker"}, {"fx:grass"}, 0.1);
    DecoDef high = simple({"fx:flower"}, {"fx:grass"}, 0.5);
    // The range applies to the surface node, not to the flower one above it, which is why the
    // check below uses p.y - 1.
    high.y_min = 10;
    high.y_max = 20;
    DecoDef nowhere = simple({"fx:flower"}, {"fx:grass"}, 0.5);
    // No biome of this name is registered, so the list matches no column and nothing may be
    // placed.
    nowhere.biomes = {"nowhere"};
    DecoDef dense_noise = simple({"fx:flower"}, {"fx:grass"}, 0);
    // Offset 1 with scale 0 makes the noise 1 everywhere. fill_ratio is 0 in this definition, so
    // flowers can appear only if the noise is used in its place.
    dense_noise.noise_params = NoiseParams{1, 0, {100, 100, 100}, 1, 1, 0.5, 2.0, ""};
    DecoDef no_noise = dense_noise;
    // The same flat noise at -1: a negative ratio has to mean no attempts.
    no_noise.noise_params->offset = -1;
    DecoDef one_per_square = simple({"fx:flower"}, {"fx:grass", "fx:sand", "fx:stone", "fx:dirt"}, 1.0 / 256, 16);
    std::vector<Case> cases = {
        {"column of 2 to 4", column, [](GenWorld& w) {
             std::set<int> heights;
             for (Pos p : bases(w, "fx:reed")) heights.insert(column_height(w, p, "fx:reed"));
             // Both ends of the range must turn up, so height_max is inclusive; a height of 1 or 5
             // would fail too.
             EXPECT_EQ(heights, (std::set<int>{2, 3, 4}));
         }},
        {"one of the list per placement", listed, [](GenWorld& w) {
             EXPECT_GT(bases(w, "fx:flower").size(), 20u);
             EXPECT_GT(bases(w, "fx:marker").size(), 20u);
         }},
        {"height range of the surface", high, [](GenWorld& w) {
             auto found = bases(w, "fx:flower");
             EXPECT_FALSE(found.empty());
             for (Pos p : found) {
                 EXPECT_GE(p.y - 1, 10);
                 EXPECT_LE(p.y - 1, 20);
             }
         }},
        {"unknown biome", nowhere, [](GenWorld& w) { EXPECT_TRUE(bases(w, "fx:flower").empty()); }},
        {"noise instead of fill_ratio", dense_noise, [](GenWorld& w) {
             // A ratio of 1 makes 6400 draws over 6400 columns: most grass columns get one.
             auto found = bases(w, "fx:flower");
             auto grass = census(w.server(), MapGenerator::chunk_min({0, 0, 0}), MapGenerator::chunk_max({0, 0, 0}))["fx:grass"];
             // Draws may hit the same column twice, so about 1 - 1/e, or 63%, of the columns get
             // one. Asking for more than half leaves room for chance.
             EXPECT_GT(found.size() * 2, size_t(grass));
         }},
        {"negative noise", no_noise, [](GenWorld& w) { EXPECT_TRUE(bases(w, "fx:flower").empty()); }},
        {"one attempt per square", one_per_square, [](GenWorld& w) {
             // 1/256 of a 16x16 square is one attempt: at most one flower in each of the 25.
             auto found = bases(w, "fx:flower");
             std::set<std::pair<int, int>> squares;
             // Adding 32 moves the chunk's -32..47 to 0..79, so dividing by 16 numbers the squares
             // 0 to 4 on each axis. insert() reports false for a square already seen, which would
             // mean a second flower in it.
             for (Pos p : found) EXPECT_TRUE(squares.insert({floor_div(p.x + 32, 16), floor_div(p.z + 32, 16)}).second);
             EXPECT_GT(found.size(), 5u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a world of its own, so one case's flowers can't be counted in another.
        // The lambda holds a copy of the definition.
        GenWorld w([d = c.deco](Server& s) { s.mapgen().register_decoration(d); });
        c.check(w);
    }
}

TEST(Decorations, SpawnByNeedsANeighbour) {
    // A sidelen of 80 makes the whole chunk one square with 0.8 x 6400 = 5120 attempts, enough
    // that some land beside water.
    DecoDef reed = simple({"fx:reed"}, {"fx:grass", "fx:sand"}, 0.8, 80);
    reed.spawn_by = {"fx:water"};
    reed.num_spawn_by = 1;
    GenWorld w([reed](Server& s) { s.mapgen().register_decoration(reed); });
    auto found = bases(w, "fx:reed");
    ASSERT_FALSE(found.empty());
    for (Pos p : found) {
        // Counts water in the 3 x 3 around the reed, on its own level and on the level of the node
        // it stands on. Water on either level is enough.
        int water = 0;
        for (int dy = -1; dy <= 0; ++dy)
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx)
                    water += w.name_at({p.x + dx, p.y + dy, p.z + dz}) == "fx:water";
        EXPECT_GE(water, 1) << pos_to_string(p);
    }
}

// Layers are listed from the bottom up, so the trunk is at heights 0 and 1 and the crown at 2. The
// trunk is in the middle of the 3 x 3, where the centring flags put it over the chosen column.
Schematic small_tree() {
    // A trunk of two and a 3x3 crown; the crown's corners are left as they are.
    auto s = parse_schematic_text(
        "size 3 3 3\n"
        "key _ air 0\n"
        "key T fx:tree\n"
        "key L fx:leaves\n"
        "layer 0\n___\n_T_\n___\n"
        "layer 1\n___\n_T_\n___\n"
        "layer 2\n_L_\nLLL\n_L_\n");
    return *s;
}

TEST(Decorations, SchematicsAreCentredAboveTheSurface) {
    std::string path = (std::filesystem::temp_directory_path() / "tv_mapgen_tree.mts").string();
    std::string err;
    // The file has to exist before the world below registers a decoration that names it.
    ASSERT_TRUE(write_schematic(path, small_tree(), &err)) << err;
    DecoDef d;
    d.deco_type = "schematic";
    d.place_on = {"fx:grass"};
    d.sidelen = 80;
    d.fill_ratio = 0.01;
    d.schematic = path;
    d.flags = "place_center_x, place_center_z";
    // The crown is a plus shape, the same after any quarter turn, so the leaf checks hold
    // whichever rotation is drawn.
    d.rotation = "random";
    GenWorld w([d](Server& s) { s.mapgen().register_decoration(d); });
    // Only trunks based in the middle chunk are collected, before the neighbours add trees of
    // their own.
    auto trunks = bases(w, "fx:tree");
    ASSERT_GT(trunks.size(), 10u);
    // Crowns over the chunk's border are completed when the neighbours are generated.
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) w.chunk({dx, 0, dz});
    for (Pos t : trunks) {
        EXPECT_EQ(w.name_at({t.x, t.y - 1, t.z}), "fx:grass");
        EXPECT_EQ(column_height(w, t, "fx:tree"), 2);
        // The crown is two above the trunk's base: the centre and its four side neighbours. The
        // loop's d hides the DecoDef of the same name.
        for (Pos d : {Pos{0, 2, 0}, Pos{1, 2, 0}, Pos{-1, 2, 0}, Pos{0, 2, 1}, Pos{0, 2, -1}})
            EXPECT_EQ(w.name_at(t + d), "fx:leaves") << pos_to_string(t);
    }
    // A schematic decoration without a name is listed by its file name, with the directories left
    // off.
    auto lines = w.world.run("registered decorations");
    EXPECT_EQ(lines, std::vector<std::string>{"registered decorations tv_mapgen_tree.mts"});
    std::filesystem::remove(path);
}

TEST(Decorations, MissingSchematicFileIsLoggedAndSkipped) {
    DecoDef d;
    d.deco_type = "schematic";
    d.place_on = {"fx:grass"};
    d.fill_ratio = 0.1;
    d.schematic = "/nonexistent/big.mts";
    GenWorld w([d](Server& s) {
        s.mapgen().register_decoration(d);
        s.mapgen().register_decoration(simple({"fx:flower"}, {"fx:grass"}, 0.1));
    });
    EXPECT_FALSE(bases(w, "fx:flower").empty());  // the others still run
    // Looked up after bases() has generated a chunk, so it holds whether the warning comes at
    // registration or during generation.
    EXPECT_EQ(w.world.lines_with("log: warning: mapgen: schematic /nonexistent/big.mts").size(), 1u);
}

TEST(Decorations, RunAfterOresInRegistrationOrderAndClear) {
    // The second decoration finds the first one's flowers as its surface.
    DecoDef on_flowers = simple({"fx:marker"}, {"fx:flower"}, 0.8, 80);
    // The lambda refers to on_flowers, which therefore has to be declared before the world so that
    // it outlives it.
    GenWorld w([&](Server& s) {
        s.mapgen().register_decoration(simple({"fx:leaves"}, {"fx:grass"}, 0.5));
        // Drops only what was registered so far: the leaves go, the two decorations registered
        // next stay.
        s.mapgen().clear_registered_decorations();
        s.mapgen().register_decoration(simple({"fx:flower"}, {"fx:grass"}, 0.5));
        s.mapgen().register_decoration(on_flowers);
    });
    EXPECT_FALSE(bases(w, "fx:marker").empty());
    EXPECT_TRUE(bases(w, "fx:leaves").empty());
    for (Pos p : bases(w, "fx:marker")) EXPECT_EQ(w.name_at({p.x, p.y - 1, p.z}), "fx:flower");
    EXPECT_EQ(w.world.run("registered decorations"),
              (std::vector<std::string>{"registered decorations fx:flower", "registered decorations fx:marker"}));
}

}  // namespace
