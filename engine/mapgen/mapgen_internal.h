#pragma once
// What the generator's source files share: rules compiled to content ids, the chunk buffer
// and the pending writes for chunks not yet generated.
#include <set>
#include <unordered_map>
#include <unordered_set>
#include "engine/core/random.h"
#include "engine/map/mapblock.h"
#include "engine/mapgen/mapgen.h"
#include "engine/registry/registry.h"

namespace tv {

// Membership of content ids in a list of node names.
struct ContentSet {
    std::vector<uint8_t> has;
    bool empty = true;
    bool contains(content_t c) const { return c < has.size() && has[c]; }
    void add(content_t c) {
        if (c >= has.size()) has.resize(size_t(c) + 1, 0);
        has[c] = 1;
        empty = false;
    }
};

struct BaseNodes {
    content_t stone, water, river_water, lava, dirt, grass, sand, gravel, desert_stone,
        desert_sand, snowblock, dirt_with_snow, ice, cobble;
};

struct CompiledBiome {
    content_t top, filler, stone, water, dust, dust_water;  // CONTENT_IGNORE: not set
    int depth_top, depth_filler, y_min, y_max;
    double heat, humidity;
};

struct CompiledOre {
    bool blob = false;
    content_t ore = CONTENT_IGNORE;
    ContentSet wherein;
    int scarcity = 1, ore_count = 1, size = 1, y_min = -31000, y_max = 31000;
    std::optional<Noise> noise;
    double threshold = 0;
    std::vector<uint8_t> biomes;  // empty: every column
};

struct CompiledSchematic {
    std::shared_ptr<const Schematic> schematic;
    std::vector<content_t> ids;         // per name of the file, after replacements
    std::vector<std::string> paramtype2;
};

struct CompiledDeco {
    bool schematic = false;
    ContentSet place_on;
    int sidelen = 8;
    double fill_ratio = 0;
    std::optional<Noise> noise;
    std::vector<uint8_t> biomes;
    int y_min = -31000, y_max = 31000;
    std::vector<content_t> decoration;
    int height = 1, height_max = 1;
    ContentSet spawn_by;
    int spawn_count = 0;               // 0: no neighbour test
    CompiledSchematic schem;
    bool center_x = false, center_y = false, center_z = false, force = false;
    std::optional<int> rotation;       // nullopt: random
};

struct PendingWrite {
    uint16_t index;  // node within its block
    MapNode node;
    bool force;
};

struct MapgenState {
    // Rules compiled for the ids of this run; rebuilt when registrations change.
    bool compiled = false;
    std::string generator;             // the resolved generator name
    BaseNodes base{};
    std::vector<CompiledBiome> biomes;
    std::vector<CompiledOre> ores;
    std::vector<CompiledDeco> decos;
    std::vector<uint8_t> ground;       // per content id: is_ground_content
    std::set<std::string> logged;      // messages already logged once

    bool pending_loaded = false;
    std::unordered_map<Pos, std::vector<PendingWrite>, PosHash> pending;
    // Per block, its pending writes as stored lines ("X Y Z FORCE PARAM2 NODENAME"), and
    // the blocks whose lines changed since the last save point.
    std::unordered_map<Pos, std::string, PosHash> pending_text;
    std::unordered_set<Pos, PosHash> pending_changed;
    bool pending_legacy_file = false;  // read from an older world's file: removed once stored
};

// A node id for a name (aliases resolved); CONTENT_IGNORE, logged once, when unknown.
content_t resolve_node(Server& server, MapgenState& st, const std::string& name, const std::string& where);
void log_once(Server& server, MapgenState& st, const std::string& text);
void compile_rules(Server& server, MapGenerator& gen);
CompiledSchematic compile_schematic(Server& server, MapgenState& st, std::shared_ptr<const Schematic> s,
                                    const std::map<std::string, std::string>& replacements);

// Where schematic and decoration writes go.
struct NodeSink {
    virtual ~NodeSink() = default;
    virtual MapNode get(Pos p) = 0;                       // CONTENT_IGNORE: unknown here
    virtual void put(Pos p, MapNode n, bool force) = 0;   // applies the force rule
};

// Writes the schematic's cells; probabilities draw from rng.
void place_cells(NodeSink& sink, Pos minp, const CompiledSchematic& cs, int quarter_turns, bool force, PseudoRandom& rng);

// The force rule: forced writes always, unforced only into air or unknown.
inline bool may_write(content_t existing, bool force) {
    return force || existing == CONTENT_AIR || existing == CONTENT_IGNORE;
}

// Writes into the loaded map (loading or leaving pending writes as the header says).
struct MapSink : NodeSink {
    Server& server;
    MapGenerator& gen;
    std::unordered_set<Pos, PosHash> missing;  // blocks that could not be loaded
    explicit MapSink(Server& s, MapGenerator& g) : server(s), gen(g) {}
    MapNode get(Pos p) override;
    void put(Pos p, MapNode n, bool force) override;
};

// Pending writes: kept for a block not yet generated, saved in the world folder.
void pending_add(Server& server, MapgenState& st, Pos p, MapNode n, bool force);
void pending_load(Server& server, MapgenState& st);
// A block's pending writes were applied (its chunk was generated).
void pending_done(MapgenState& st, Pos blockpos);

// A write the generator left beyond its chunk, made on the server thread afterwards.
struct OutsideWrite {
    Pos p;
    MapNode node;
    bool force;
};

// Nodes of a loaded block, copied for the generator to read without touching the map.
using BlockCopy = std::shared_ptr<const std::array<MapNode, NODES_PER_BLOCK>>;

// The chunk being generated: 80x80x80 nodes, x fastest, then y, then z.
struct ChunkBuffer {
    Pos minp, maxp;
    std::vector<MapNode> nodes;
    bool fresh[CHUNK_BLOCKS * CHUNK_BLOCKS * CHUNK_BLOCKS] = {};  // block is new (not kept)
    bool drop_outside = false;   // writes beyond the chunk are dropped, not kept
    std::vector<int> height;     // per column (x fastest): terrain surface y
    std::vector<int> biome;      // per column: biome index or -1
    std::vector<float> heat, humidity;
    // The loaded blocks of the chunk and the ring of blocks around it, as they were when
    // the chunk was set up; anything else reads as ignore.
    std::unordered_map<Pos, BlockCopy, PosHash> around;
    std::vector<OutsideWrite> outside;  // in the order they were made

    explicit ChunkBuffer(Pos chunk);
    MapNode around_get(Pos p) const {
        auto it = around.find(Pos{p.x >> 4, p.y >> 4, p.z >> 4});
        if (it == around.end()) return MapNode{CONTENT_IGNORE, 0, 0};
        return (*it->second)[size_t(MapBlock::index(p.x & 15, p.y & 15, p.z & 15))];
    }
    bool contains(Pos p) const {
        return p.x >= minp.x && p.x <= maxp.x && p.y >= minp.y && p.y <= maxp.y && p.z >= minp.z && p.z <= maxp.z;
    }
    size_t index(Pos p) const {
        return (size_t(p.z - minp.z) * CHUNK_SIZE + size_t(p.y - minp.y)) * CHUNK_SIZE + size_t(p.x - minp.x);
    }
    size_t column(int x, int z) const { return size_t(z - minp.z) * CHUNK_SIZE + size_t(x - minp.x); }
    int block_slot(Pos p) const {
        return ((p.z - minp.z) / 16 * CHUNK_BLOCKS + (p.y - minp.y) / 16) * CHUNK_BLOCKS + (p.x - minp.x) / 16;
    }
    bool writable(Pos p) const { return contains(p) && fresh[block_slot(p)]; }
};

// The generator's phases over one chunk.
void generate_terrain(Server& server, MapGenerator& gen, ChunkBuffer& buf, uint64_t world_seed);
void generate_ores(Server& server, MapGenerator& gen, ChunkBuffer& buf, uint64_t chunk_seed);
void generate_decorations(MapGenerator& gen, ChunkBuffer& buf, uint64_t chunk_seed);
// Only the noise the terrain evaluates (for measuring it alone).
double evaluate_terrain_noise(Server& server, MapGenerator& gen, Pos chunk, uint64_t world_seed);

}  // namespace tv
