// One chunk from start to finish, and the hooks through which the server reaches it.
#include "engine/mapgen/mapgen_internal.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

ChunkBuffer::ChunkBuffer(Pos chunk)
    : minp(MapGenerator::chunk_min(chunk)),
      maxp(MapGenerator::chunk_max(chunk)),
      nodes(size_t(CHUNK_SIZE) * CHUNK_SIZE * CHUNK_SIZE),
      height(size_t(CHUNK_SIZE) * CHUNK_SIZE),
      biome(size_t(CHUNK_SIZE) * CHUNK_SIZE),
      heat(size_t(CHUNK_SIZE) * CHUNK_SIZE),
      humidity(size_t(CHUNK_SIZE) * CHUNK_SIZE) {}

namespace {

struct GeneratingFlag {
    bool& flag;
    bool before;
    explicit GeneratingFlag(bool& f) : flag(f), before(f) { flag = true; }
    ~GeneratingFlag() { flag = before; }
};

Pos slot_block(Pos chunk, int slot) {
    int bx = slot % CHUNK_BLOCKS, by = slot / CHUNK_BLOCKS % CHUNK_BLOCKS, bz = slot / (CHUNK_BLOCKS * CHUNK_BLOCKS);
    return {chunk.x * CHUNK_BLOCKS - 2 + bx, chunk.y * CHUNK_BLOCKS - 2 + by, chunk.z * CHUNK_BLOCKS - 2 + bz};
}

void apply_pending(MapgenState& st, ChunkBuffer& buf, Pos chunk) {
    for (int slot = 0; slot < CHUNK_BLOCKS * CHUNK_BLOCKS * CHUNK_BLOCKS; ++slot) {
        if (!buf.fresh[slot]) continue;
        Pos bp = slot_block(chunk, slot);
        auto it = st.pending.find(bp);
        if (it == st.pending.end()) continue;
        Pos origin = block_origin(bp);
        for (const PendingWrite& w : it->second) {
            int i = w.index;
            Pos p{origin.x + i % 16, origin.y + i / 16 % 16, origin.z + i / 256};
            MapNode& cur = buf.nodes[buf.index(p)];
            if (may_write(cur.content, w.force)) cur = w.node;
        }
        pending_done(st, bp);
    }
}

void insert_blocks(Server& server, ChunkBuffer& buf, Pos chunk) {
    for (int slot = 0; slot < CHUNK_BLOCKS * CHUNK_BLOCKS * CHUNK_BLOCKS; ++slot) {
        if (!buf.fresh[slot]) continue;
        Pos bp = slot_block(chunk, slot);
        Pos origin = block_origin(bp);
        auto block = std::make_unique<MapBlock>(bp);
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y) {
                const MapNode* row = &buf.nodes[buf.index({origin.x, origin.y + y, origin.z + z})];
                std::copy(row, row + 16, &block->at(MapBlock::index(0, y, z)));
            }
        block->dirty = true;
        block->generated = true;
        block_arrived(server, server.map().insert_block(std::move(block)));
    }
}

}  // namespace

bool MapGenerator::generate_block(Server& server, Pos blockpos) {
    if (generating_) return false;
    compile_rules(server, *this);
    MapgenState& st = *state_;
    pending_load(server, st);

    Pos chunk = chunk_of_block(blockpos);
    ChunkBuffer buf(chunk);
    bool any = false;
    for (int slot = 0; slot < CHUNK_BLOCKS * CHUNK_BLOCKS * CHUNK_BLOCKS; ++slot) {
        Pos bp = slot_block(chunk, slot);
        // Blocks that exist already (stored or loaded) are kept as they are.
        buf.fresh[slot] = !server.map().get_block(bp) && (bp == blockpos || !storage_load_block(server, bp));
        any |= buf.fresh[slot];
    }
    if (!any) return server.map().get_block(blockpos) != nullptr;

    GeneratingFlag flag(generating_);
    uint64_t world_seed = server.seed();
    uint64_t seed = chunk_seed(world_seed, chunk);
    generate_terrain(server, *this, buf, world_seed);
    generate_ores(server, *this, buf, seed);
    generate_decorations(server, *this, buf, seed);
    apply_pending(st, buf, chunk);
    insert_blocks(server, buf, chunk);

    if (server.in && server.in->sched) {
        auto& callbacks = server.in->sched->on_generated;
        for (size_t i = 0; i < callbacks.size(); ++i) callbacks[i](server, buf.minp, buf.maxp, seed);
    }
    light_area_generated(server, buf.minp, buf.maxp);
    return server.map().get_block(blockpos) != nullptr;
}

double MapGenerator::evaluate_noise(Server& server, Pos chunk) {
    compile_rules(server, *this);
    return evaluate_terrain_noise(server, *this, chunk, server.seed());
}

std::vector<MapNode> MapGenerator::generate_nodes_only(Server& server, Pos chunk) {
    compile_rules(server, *this);
    ChunkBuffer buf(chunk);
    buf.drop_outside = true;
    std::fill(std::begin(buf.fresh), std::end(buf.fresh), true);
    GeneratingFlag flag(generating_);
    uint64_t seed = chunk_seed(server.seed(), chunk);
    generate_terrain(server, *this, buf, server.seed());
    generate_ores(server, *this, buf, seed);
    generate_decorations(server, *this, buf, seed);
    return std::move(buf.nodes);
}

bool mapgen_generate_block(Server& server, Pos blockpos) { return server.mapgen().generate_block(server, blockpos); }

MapGenerator& Server::mapgen() {
    if (!in->mapgen) in->mapgen = std::make_unique<MapGenerator>();
    return *in->mapgen;
}

void destroy_area(MapGenerator* p) { delete p; }

}  // namespace tv
