#pragma once
// A small package for the generator's tests: base nodes behind the map-generator aliases,
// a few ores and plants, and helpers that read chunks back.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "engine/mapgen/mapgen.h"
#include "engine/server/internals.h"
#include "engine/testing/test_world.h"

namespace mapgen_fixture {

using namespace tv;

struct FixtureNode {
    const char* name;
    bool ground = true;
    const char* liquid = "none";
    const char* paramtype2 = "none";
};

inline const std::vector<FixtureNode>& fixture_nodes() {
    static const std::vector<FixtureNode> nodes = {
        {"fx:stone"}, {"fx:dirt"}, {"fx:grass"}, {"fx:sand"}, {"fx:gravel"},
        {"fx:water", false, "source"}, {"fx:lava", false, "source"}, {"fx:desert_stone"},
        {"fx:desert_sand"}, {"fx:snowblock"}, {"fx:snowdirt"}, {"fx:ice"}, {"fx:cobble"},
        {"fx:coal"}, {"fx:iron"}, {"fx:clay"}, {"fx:tree", false, "none", "facedir"},
        {"fx:leaves", false}, {"fx:flower", false}, {"fx:reed", false}, {"fx:marker", false},
        {"fx:torch", false, "none", "wallmounted"}, {"fx:hardrock", false},
    };
    return nodes;
}

inline const std::vector<std::pair<const char*, const char*>>& fixture_aliases() {
    static const std::vector<std::pair<const char*, const char*>> aliases = {
        {"mapgen_stone", "fx:stone"}, {"mapgen_dirt", "fx:dirt"}, {"mapgen_dirt_with_grass", "fx:grass"},
        {"mapgen_sand", "fx:sand"}, {"mapgen_gravel", "fx:gravel"}, {"mapgen_water_source", "fx:water"},
        {"mapgen_river_water_source", "fx:water"}, {"mapgen_lava_source", "fx:lava"},
        {"mapgen_desert_stone", "fx:desert_stone"}, {"mapgen_desert_sand", "fx:desert_sand"},
        {"mapgen_snowblock", "fx:snowblock"}, {"mapgen_dirt_with_snow", "fx:snowdirt"}, {"mapgen_ice", "fx:ice"},
        {"mapgen_cobble", "fx:cobble"},
    };
    return aliases;
}

// The fixture package; `rules` registers biomes, ores, decorations or callbacks after the
// nodes, as a package's load would.
inline PackageDef fixture_package(std::function<void(Server&)> rules = {}) {
    return tv::testing::test_package("fx", [rules](Server& s) {
        for (const auto& n : fixture_nodes()) {
            NodeDef d;
            d.name = n.name;
            d.description = n.name;
            d.is_ground_content = n.ground;
            d.liquidtype = n.liquid;
            d.paramtype2 = n.paramtype2;
            if (std::string(n.liquid) != "none") d.walkable = false;
            s.registry().register_node(d);
        }
        for (const auto& [alias, target] : fixture_aliases()) s.registry().register_alias(alias, target);
        if (rules) rules(s);
    });
}

inline std::vector<std::pair<std::string, std::string>> world_settings(const std::string& seed = "7",
                                                                       const std::string& mg = "v7") {
    return {{"seed", seed}, {"mg_name", mg}};
}

// A world with the fixture package and the given rules.
struct GenWorld {
    tv::testing::TestWorld world;
    explicit GenWorld(std::function<void(Server&)> rules = {}, const std::string& seed = "7",
                      const std::string& mg = "v7")
        : world({fixture_package(std::move(rules))}, {}, world_settings(seed, mg)) {}
    Server& server() { return world.server(); }
    // Generates (or loads) the chunk and returns its minimum node.
    Pos chunk(Pos c) {
        Pos minp = MapGenerator::chunk_min(c);
        server().load_block(minp);
        return minp;
    }
    std::string name_at(Pos p) { return server().get_node(p).name; }
};

// A hash of a chunk's nodes by name and state byte: stable across runs and id orders.
inline uint64_t chunk_hash(Server& s, Pos c) {
    Pos minp = MapGenerator::chunk_min(c), maxp = MapGenerator::chunk_max(c);
    std::map<content_t, uint64_t> name_hash;
    uint64_t h = 1469598103934665603ull;
    for (int z = minp.z; z <= maxp.z; ++z)
        for (int y = minp.y; y <= maxp.y; ++y)
            for (int x = minp.x; x <= maxp.x; ++x) {
                MapNode n = s.map().get({x, y, z});
                auto it = name_hash.find(n.content);
                if (it == name_hash.end()) {
                    uint64_t nh = 14695981039346656037ull;
                    for (char ch : s.registry().name_of(n.content)) nh = (nh ^ uint8_t(ch)) * 1099511628211ull;
                    it = name_hash.emplace(n.content, nh).first;
                }
                h = (h ^ it->second ^ (uint64_t(n.param2) << 56)) * 1099511628211ull;
            }
    return h;
}

// How many nodes of each name a box holds.
inline std::map<std::string, int> census(Server& s, Pos minp, Pos maxp) {
    std::map<std::string, int> out;
    for (int z = minp.z; z <= maxp.z; ++z)
        for (int y = minp.y; y <= maxp.y; ++y)
            for (int x = minp.x; x <= maxp.x; ++x) ++out[s.get_node({x, y, z}).name];
    return out;
}

// A box schematic of one node name (prob 255) for placement tests.
inline Schematic solid_schematic(Pos size, const std::string& name) {
    Schematic sc;
    sc.size = size;
    sc.names = {name};
    sc.cells.assign(size_t(size.x) * size.y * size.z, Schematic::Cell{0, 255, 0});
    return sc;
}

}  // namespace mapgen_fixture
