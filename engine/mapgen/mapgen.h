#pragma once
// The map generator: terrain, biomes, ores, decorations and schematic placement. Packages
// register their rules while they load; every chunk generated afterwards follows them.
//
// Chunks. The world is generated in chunks of 80x80x80 nodes (5x5x5 blocks), laid out from
// -32 on each axis: the chunk of block b is floor((b + 2) / 5) per axis, and chunk c spans
// nodes 80c - 32 to 80c + 47. A chunk is generated whole, once, when any of its blocks is
// first needed and storage has none of it. Its seed mixes the world seed with the chunk
// position, so the same world seed gives the same chunk byte for byte.
//
// Order within a chunk: terrain and caves, ores (registration order), decorations
// (registration order), then the writes that earlier chunks left for this one, then the
// chunk is inserted into the map, the chunk-generated callbacks run (registration order,
// with the chunk's corners and seed), and light is computed. While a chunk is generated no
// other chunk is: its callbacks read "ignore" beyond it where nothing is generated yet.
//
// Many chunks at once (an area loaded or emerged): every chunk of the batch is set up
// first, with a copy of the loaded blocks in and around it; its nodes (terrain, caves,
// ores, decorations) are then made on worker threads (setting mapgen_threads, default the
// machine's cores; 1 makes them on the server thread), reading only that copy and the
// compiled rules, and keeping its writes beyond the chunk. The chunks are then finished one
// by one on the server thread, in the order z, y, x of their positions: writes beyond the
// chunk, pending writes, insertion, callbacks, light. So a chunk sees its neighbours as
// they were before the batch, and the world is the same node for node whatever the thread
// count. Anything the node-making phase reads must stay unchanged while a batch runs and
// be safe to read from several threads; it must not log, load, or reach the Server.
//
// Chunk hooks (the chunk-generated callbacks) run on the server thread only, after the
// chunk's nodes are in the map, never on a worker. A hook may read and change the map
// (beyond the chunk it reads "ignore" where nothing is generated yet, and its writes there
// become pending writes) and place schematics. It must not expect another
// chunk of the same batch to be there yet, nor generate one: loading an ungenerated block
// from a hook finds nothing.
//
// Generators (world setting mg_name): "v7" (default: plains, hills and mountains),
// "v5" (rolling hills), "v6" (gentle land with its own deserts and snow where no biome
// is registered), "flat" (ground at y = 8) and "singlenode" (all air). An unknown name
// falls back to "v7" with one log line. Sea level is y = 1: water fills every column up
// to it. Caves carve only nodes whose definition has is_ground_content, and never the top
// three nodes of a column's ground.
//
// Base nodes are written through the aliases "mapgen_stone", "mapgen_water_source",
// "mapgen_dirt", "mapgen_dirt_with_grass", "mapgen_sand", "mapgen_gravel",
// "mapgen_desert_stone", "mapgen_desert_sand", "mapgen_dirt_with_snow",
// "mapgen_snowblock", "mapgen_ice", "mapgen_lava_source" (cave floors below y = -512),
// "mapgen_river_water_source" and "mapgen_cobble". A name that resolves to no registered
// node is logged once and skipped: nothing is written in its place (stone for a ground
// layer, air elsewhere).
//
// Biomes. Heat and humidity come per column from noise, about 0 to 100. A column takes,
// among the biomes whose y range holds its surface height, the one whose (heat_point,
// humidity_point) is nearest; biomes at the same distance are told apart per column by a
// hash of the column and the world seed, so each of them appears somewhere. With no such
// biome the column gets the generator's default surface (grass over dirt, sand at and
// below y = 2). A biome's column: node_dust on top of a dry surface, node_top for
// depth_top nodes, node_filler for depth_filler nodes, then stone (node_stone when set);
// above a surface below sea level, node_water (default water) up to y = 1, its top node
// node_dust_water when set.
//
// Surface node (for decorations): in one column of the chunk, the highest node that is not
// air, provided the chunk's top node of that column is air (so the node above the surface
// is air inside the chunk). A column whose highest node is not in place_on takes no
// decoration. y_min/y_max of a decoration bound the surface node's y.
//
// fill_ratio: the chunk's 80x80 columns are cut into squares of sidelen x sidelen from its
// minimum corner (the last square clipped when sidelen does not divide 80). A square makes
// fill_ratio x sidelen^2 attempts (the fraction is one more attempt with that chance; with
// noise_params the ratio is the 2D noise at the square's centre, below 0 none). Each
// attempt picks a column of the square at random (repeats allowed) and places when that
// column's surface node qualifies.
//
// spawn_by: the 8 cells around the surface node at its own height and the 8 cells around
// the decoration's base (one node higher): 16 cells. At least num_spawn_by of them (default
// 1) must be one of the spawn_by names. Cells outside the chunk count when loaded.
//
// Simple decorations put a column of height..height_max nodes (one name picked per
// placement from `decoration`) above the surface node, stopping at the first node that is
// not air. Schematic decorations put the schematic's bottom layer one node above the
// surface node, centred on x/z with the flags "place_center_x", "place_center_y",
// "place_center_z", forced with "force_placement".
//
// Writes outside the chunk (decorations, or schematics placed by callbacks, that reach
// over a chunk border): into a generated block they are written at once (a stored block is
// loaded first); into a block not yet generated they are kept as pending writes of that
// block and written when its chunk is generated, after its own decorations, with the same
// force rule. A chunk's own decorations thus never depend on whether its neighbours came
// first. Pending writes are stored in the map database with the blocks at each save point
// (a restart in between never cuts a tree at a chunk border, and a kill never leaves them
// out of step with the blocks); the first generation of a run drops those whose block is
// stored by then. An older world's "mapgen_pending.txt" is read once and removed when its
// writes are stored.
//
// Schematic placement: the minimum corner at a position, a rotation ("0", "90", "180",
// "270", "random"), a replacement list (node name in the file -> node name to write) and a
// force flag: forced placement overwrites what stands there; unforced placement writes only
// into air. Unloaded blocks are loaded (or generated) first. A changed position loses its
// metadata and timer.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/pos.h"
#include "engine/core/result.h"
#include "engine/map/mapblock.h"
#include "engine/mapgen/noise.h"
#include "engine/mapgen/schematic.h"

namespace tv {

class Server;

constexpr int CHUNK_BLOCKS = 5;
constexpr int CHUNK_SIZE = CHUNK_BLOCKS * 16;  // nodes per edge
constexpr int CHUNK_OFFSET = -32;               // node coordinate where chunk 0 starts
constexpr int SEA_LEVEL = 1;

struct BiomeDef {
    std::string name;
    std::string node_top;
    int depth_top = 0;
    std::string node_filler;
    int depth_filler = 0;
    std::string node_stone;
    std::string node_water;
    std::string node_dust;
    std::string node_dust_water;
    int y_min = -31000, y_max = 31000;
    double heat_point = 50, humidity_point = 50;
};

struct OreDef {
    std::string ore_type = "scatter";    // "scatter" or "blob"
    std::string ore;
    std::vector<std::string> wherein;
    int clust_scarcity = 1;              // nodes of volume per cluster, on average
    int clust_num_ores = 1;              // scatter: ore nodes per cluster, on average
    int clust_size = 1;                  // edge of the cluster's cube
    // y_min/y_max, or height_min/height_max where those are not given; unbounded otherwise.
    std::optional<int> y_min, y_max, height_min, height_max;
    std::optional<NoiseParams> noise_params;  // blob: shapes the blobs
    double noise_threshhold = 0;
    std::vector<std::string> biomes;     // empty: every column
};

struct DecoDef {
    std::string deco_type = "simple";    // "simple" or "schematic"
    std::vector<std::string> place_on;   // names or "group:x"
    int sidelen = 8;
    double fill_ratio = 0;
    std::optional<NoiseParams> noise_params;  // replaces fill_ratio when given
    std::vector<std::string> biomes;     // empty: every column
    int y_min = -31000, y_max = 31000;
    // simple
    std::vector<std::string> decoration;
    int height = 1, height_max = 0;      // height_max below height: exactly height
    std::vector<std::string> spawn_by;
    int num_spawn_by = 1;
    // schematic: a file path, or a schematic given in code
    std::string schematic;
    std::shared_ptr<const Schematic> schematic_data;
    std::string flags;
    std::string rotation = "0";
    std::map<std::string, std::string> replacements;
    std::string name;                    // for the console; defaults to what it places
};

struct PlaceOptions {
    std::string rotation = "0";
    std::map<std::string, std::string> replacements;
    bool force = false;
    std::string flags;                   // "place_center_x", "place_center_y", "place_center_z"
};

struct MapgenState;

class MapGenerator {
public:
    MapGenerator();
    ~MapGenerator();

    void register_biome(BiomeDef def);
    void clear_registered_biomes();
    void register_ore(OreDef def);
    void clear_registered_ores();
    void register_decoration(DecoDef def);
    void clear_registered_decorations();
    const std::vector<BiomeDef>& biomes() const { return biomes_; }
    const std::vector<OreDef>& ores() const { return ores_; }
    const std::vector<DecoDef>& decorations() const { return decorations_; }
    // What the console's `registered` lists: biome names, ore node names, decoration names.
    std::vector<std::string> registered_names(const std::string& kind) const;

    // A schematic file, read once per path; later calls reuse it.
    Result<std::shared_ptr<const Schematic>> schematic(const std::string& path);

    // Places a schematic; false (with a log line) when the file cannot be loaded or the
    // rotation is not understood.
    bool place_schematic(Server& server, Pos minp, const std::string& path, const PlaceOptions& opt);
    bool place_schematic(Server& server, Pos minp, const Schematic& s, const PlaceOptions& opt);

    // True while a chunk is being generated: reads of ungenerated positions then see
    // "ignore" rather than generating more chunks.
    bool generating() const { return generating_; }

    // Generates the chunk holding the block, keeping any of its blocks that already
    // exist. Returns whether the block is loaded afterwards.
    bool generate_block(Server& server, Pos blockpos);

    // Generates, many at once, the chunks holding blocks lo..hi that are neither loaded
    // nor stored; after_chunk (when given) runs for every chunk of the range in order,
    // once that chunk is finished.
    void generate_area(Server& server, Pos lo, Pos hi, const std::function<void(Pos chunk)>& after_chunk);

    // Evaluates only the terrain's noise for a chunk (to measure generation against it).
    double evaluate_noise(Server& server, Pos chunk);
    // A chunk's nodes as terrain, ores and decorations make them, without touching the map:
    // writes beyond the chunk are dropped, no callback runs, no light. Indexed x fastest,
    // then y, then z from the chunk's minimum corner.
    std::vector<MapNode> generate_nodes_only(Server& server, Pos chunk);

    static Pos chunk_of_block(Pos blockpos);
    static Pos chunk_min(Pos chunk);   // its minimum node
    static Pos chunk_max(Pos chunk);
    static uint64_t chunk_seed(uint64_t world_seed, Pos chunk);

    // Which biome (index into biomes(), -1 for none) a column takes at the surface height
    // for the climate; the tie hash is the column's.
    int choose_biome(int x, int z, int surface_y, double heat, double humidity, uint64_t world_seed) const;

    // Internals shared by the generator's source files.
    MapgenState& state() { return *state_; }

private:
    std::vector<BiomeDef> biomes_;
    std::vector<OreDef> ores_;
    std::vector<DecoDef> decorations_;
    std::map<std::string, std::shared_ptr<const Schematic>> schematics_;
    std::unique_ptr<MapgenState> state_;
    bool generating_ = false;
};

}  // namespace tv
