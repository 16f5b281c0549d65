#include <gtest/gtest.h>
#include "fixture.h"

using namespace tv;
using namespace mapgen_fixture;

namespace {

// Wide crowns near a border reach into the neighbour; flowers grow only next to leaves (so
// they read nodes beyond their chunk); ores; and a hook that marks each chunk by what it
// finds beyond the chunk's lower corner (a chunk finished before it) and writes over the
// border.
Schematic wide_tree() {
    Schematic s;
    s.size = {15, 4, 15};
    s.names = {"air", "fx:tree", "fx:leaves"};
    s.cells.assign(size_t(15 * 4 * 15), Schematic::Cell{0, 0, 0});
    for (int y = 0; y < 3; ++y) s.cells[s.index(7, y, 7)] = {1, 255, 0};
    for (int z = 0; z < 15; ++z)
        for (int x = 0; x < 15; ++x) s.cells[s.index(x, 3, z)] = {2, 200, 0};
    return s;
}

void busy_world(Server& s) {
    DecoDef tree;
    tree.deco_type = "schematic";
    tree.place_on = {"fx:grass"};
    tree.sidelen = 16;
    tree.fill_ratio = 0.006;
    tree.schematic_data = std::make_shared<const Schematic>(wide_tree());
    tree.flags = "place_center_x, place_center_z";
    tree.rotation = "random";
    s.mapgen().register_decoration(tree);
    DecoDef flower;
    flower.place_on = {"fx:grass"};
    flower.sidelen = 8;
    flower.fill_ratio = 0.2;
    flower.decoration = {"fx:flower", "fx:reed"};
    flower.height = 1;
    flower.height_max = 3;
    flower.spawn_by = {"fx:leaves", "fx:tree"};
    s.mapgen().register_decoration(flower);
    OreDef ore;
    ore.ore = "fx:coal";
    ore.wherein = {"fx:stone"};
    ore.clust_scarcity = 300;
    ore.clust_num_ores = 5;
    ore.clust_size = 3;
    s.mapgen().register_ore(ore);
    s.register_on_generated([](Server& s, Pos minp, Pos maxp, uint64_t seed) {
        Pos corner{minp.x - 1, maxp.y, minp.z - 1};
        bool seen = s.get_node(corner).name != "ignore";
        s.set_node({minp.x + 40, maxp.y, minp.z + 40}, Node(seen ? "fx:marker" : "fx:torch"));
        PlaceOptions opt;
        opt.force = true;
        Schematic slab = solid_schematic({3, 1, 3}, seed % 2 ? "fx:hardrock" : "fx:cobble");
        s.mapgen().place_schematic(s, {maxp.x - 1, maxp.y - 10, maxp.z - 1}, slab, opt);
    });
}

// Every node of the box, light included.
std::vector<MapNode> nodes_of(Server& s, Pos minp, Pos maxp) {
    std::vector<MapNode> out;
    for (int z = minp.z; z <= maxp.z; ++z)
        for (int y = minp.y; y <= maxp.y; ++y)
            for (int x = minp.x; x <= maxp.x; ++x) out.push_back(s.map().get({x, y, z}));
    return out;
}

size_t differences(const std::vector<MapNode>& a, const std::vector<MapNode>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += !(a[i] == b[i]);
    return n;
}

TEST(ParallelGeneration, AnEmergeIsTheSameWorldOnOneThreadAndOnMany) {
    // 3 x 2 x 2 chunks around the surface, so trees and hooks cross every kind of border.
    const Pos lo{-32, -112, -32}, hi{207, 47, 127};
    std::vector<MapNode> reference;
    std::map<std::string, int> reference_census;
    for (int threads : {1, 2, 5, 16}) {
        GenWorld w(busy_world);
        auto out = w.world.run("setting mapgen_threads " + std::to_string(threads) + "\nemerge -32 -112 -32 207 47 127");
        ASSERT_EQ(out.back(), "emerged 1500 of 1500 blocks");
        std::vector<MapNode> nodes = nodes_of(w.server(), lo, hi);
        if (reference.empty()) {
            reference = nodes;
            reference_census = census(w.server(), lo, hi);
            // The world must hold what makes the comparison worth anything.
            for (const char* name : {"fx:leaves", "fx:flower", "fx:coal", "fx:marker", "fx:torch", "fx:hardrock", "fx:cobble"})
                EXPECT_GT(reference_census[name], 0) << name;
            continue;
        }
        EXPECT_EQ(differences(nodes, reference), 0u) << threads << " threads";
    }
}

TEST(ParallelGeneration, APlayersSurroundingsAreTheSameWhateverTheThreads) {
    // A box of blocks on a corner where eight chunks meet, as a player's arrival loads it;
    // then a second load beside it, over chunks the first left out.
    std::vector<MapNode> reference;
    for (int threads : {1, 8, 3}) {
        GenWorld w(busy_world);
        w.world.run("setting mapgen_threads " + std::to_string(threads));
        w.server().load_area({30, -50, 30}, {60, -20, 60});
        w.server().load_area({100, -50, -40}, {140, 10, 60});
        std::vector<MapNode> nodes = nodes_of(w.server(), {-32, -112, -112}, {127, 47, 127});
        for (Pos c : {Pos{1, -1, -1}, Pos{0, 0, 0}, Pos{1, 0, 1}})
            EXPECT_TRUE(w.server().map().get_block(block_of(MapGenerator::chunk_min(c))));
        if (reference.empty()) reference = nodes;
        else EXPECT_EQ(differences(nodes, reference), 0u) << threads << " threads";
    }
}

TEST(ParallelGeneration, ABadThreadCountFallsBackToTheCores) {
    for (const char* value : {"0", "-3", "many", "100000"}) {
        GenWorld w(busy_world);
        auto out = w.world.run(std::string("setting mapgen_threads ") + value + "\nemerge 0 0 0 100 0 0");
        EXPECT_EQ(out.back(), "emerged 7 of 7 blocks") << value;
    }
}

}  // namespace
