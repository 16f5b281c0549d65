// One chunk from start to finish, many chunks at once on worker threads, and the hooks
// through which the server reaches them.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include "engine/mapgen/mapgen_internal.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

// Sizes the arrays for 80x80x80 = 512000 nodes and 80x80 = 6400 columns. Each user below fills in
// fresh before any nodes are made.
ChunkBuffer::ChunkBuffer(Pos chunk)
    : minp(MapGenerator::chunk_min(chunk)),
      maxp(MapGenerator::chunk_max(chunk)),
      nodes(size_t(CHUNK_SIZE) * CHUNK_SIZE * CHUNK_SIZE),
      height(size_t(CHUNK_SIZE) * CHUNK_SIZE),
      biome(size_t(CHUNK_SIZE) * CHUNK_SIZE),
      heat(size_t(CHUNK_SIZE) * CHUNK_SIZE),
      humidity(size_t(CHUNK_SIZE) * CHUNK_SIZE) {}

namespace {

// Sets the flag for a scope and puts the earlier value back, also when an exception leaves the
// scope.
struct GeneratingFlag {
    bool& flag;
    bool before;
    explicit GeneratingFlag(bool& f) : flag(f), before(f) { flag = true; }
    ~GeneratingFlag() { flag = before; }
};

// Turns a slot, 0 to 124, into a block position, x fastest, then y, then z. Slot 37 of chunk (0,
// 0, 0) is bx 2, by 2, bz 1, so block (0, 0, -1); the -2 is the chunk layout's offset of -32 nodes
// in blocks.
Pos slot_block(Pos chunk, int slot) {
    int bx = slot % CHUNK_BLOCKS, by = slot / CHUNK_BLOCKS % CHUNK_BLOCKS, bz = slot / (CHUNK_BLOCKS * CHUNK_BLOCKS);
    return {chunk.x * CHUNK_BLOCKS - 2 + bx, chunk.y * CHUNK_BLOCKS - 2 + by, chunk.z * CHUNK_BLOCKS - 2 + bz};
}

// A chunk's new blocks, made from its buffer (on the thread that made the nodes).
struct MadeChunk {
    Pos chunk, minp, maxp;
    std::vector<std::unique_ptr<MapBlock>> blocks;  // per slot; empty where a block is kept
    std::vector<OutsideWrite> outside;
};

// Copies the buffer's nodes into new blocks for the fresh slots and leaves the others null. It
// takes the outside writes away from the buffer, so it can run only once per buffer.
MadeChunk make_blocks(ChunkBuffer& buf, Pos chunk) {
    MadeChunk made{chunk, buf.minp, buf.maxp, {}, std::move(buf.outside)};
    made.blocks.resize(CHUNK_BLOCKS * CHUNK_BLOCKS * CHUNK_BLOCKS);
    for (int slot = 0; slot < CHUNK_BLOCKS * CHUNK_BLOCKS * CHUNK_BLOCKS; ++slot) {
        if (!buf.fresh[slot]) continue;
        Pos bp = slot_block(chunk, slot);
        Pos origin = block_origin(bp);
        auto block = std::make_unique<MapBlock>(bp);
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y) {
                // The 16 nodes of a row lie side by side in both layouts, so a whole row is copied
                // at once.
                const MapNode* row = &buf.nodes[buf.index({origin.x, origin.y + y, origin.z + z})];
                std::copy(row, row + 16, &block->at(MapBlock::index(0, y, z)));
            }
        block->dirty = true;
        block->generated = true;
        made.blocks[size_t(slot)] = std::move(block);
    }
    return made;
}

// Copies the loaded blocks of the chunk and of the ring of blocks around it, so that its
// nodes are made without reading the map; one copy serves every chunk of a batch.
void copy_around(Server& server, std::unordered_map<Pos, BlockCopy, PosHash>& around, Pos chunk,
                 std::unordered_map<Pos, BlockCopy, PosHash>& copies) {
    // Visits the 5x5x5 blocks and one more on each side, 7x7x7 = 343 positions. Positions without
    // a loaded block are remembered as null in copies, so the map is asked only once for each
    // position.
    Pos b0 = slot_block(chunk, 0);
    for (int z = -1; z <= CHUNK_BLOCKS; ++z)
        for (int y = -1; y <= CHUNK_BLOCKS; ++y)
            for (int x = -1; x <= CHUNK_BLOCKS; ++x) {
                Pos bp{b0.x + x, b0.y + y, b0.z + z};
                auto it = copies.find(bp);
                if (it == copies.end()) {
                    const MapBlock* b = server.map().get_block(bp);
                    it = copies.emplace(bp, b ? std::make_shared<const std::array<MapNode, NODES_PER_BLOCK>>(b->nodes()) : BlockCopy())
                             .first;
                }
                // Only loaded blocks get an entry: the decoration sink takes a missing one to mean
                // that the block is not loaded.
                if (it->second) around.emplace(bp, it->second);
            }
}

// What reads only the compiled rules and the buffer: this runs on worker threads.
void make_nodes(Server& server, MapGenerator& gen, ChunkBuffer& buf, uint64_t world_seed, uint64_t seed) {
    // The order matters: ores go into finished terrain, and decorations look for the surface that
    // both leave behind. Terrain takes the world seed, the other two the chunk's.
    generate_terrain(server, gen, buf, world_seed);
    generate_ores(server, gen, buf, seed);
    generate_decorations(gen, buf, seed);
}

// The rest, on the server thread: writes beyond the chunk, the writes left for it, its
// blocks into the map, the callbacks and light.
void finish_chunk(Server& server, MapGenerator& gen, MadeChunk& made, uint64_t seed) {
    MapSink sink(server, gen);
    for (const OutsideWrite& w : made.outside) sink.put(w.p, w.node, w.force);
    MapgenState& st = gen.state();
    for (auto& block : made.blocks) {
        if (!block) continue;
        Pos bp = block->pos();
        if (server.map().get_block(bp)) continue;  // a block that arrived meanwhile is kept
        auto it = st.pending.find(bp);
        // Writes left by earlier chunks go in after the chunk's own nodes but before the block
        // enters the map, under the same force rule as direct writes.
        if (it != st.pending.end()) {
            for (const PendingWrite& w : it->second) {
                MapNode& cur = block->at(w.index);
                if (may_write(cur.content, w.force)) cur = w.node;
            }
            pending_done(st, bp);
        }
        block_arrived(server, server.map().insert_block(std::move(block)));
    }
    // Runs once the blocks are in the map, so callbacks can see the whole chunk; light comes last
    // and so takes in what they changed.
    if (server.in && server.in->sched) {
        auto& callbacks = server.in->sched->on_generated;
        for (size_t i = 0; i < callbacks.size(); ++i) callbacks[i](server, made.minp, made.maxp, seed);
    }
    light_area_generated(server, made.minp, made.maxp);
}

// hardware_concurrency may return 0 when the count is unknown, hence the max. The server thread is
// included in the result, so generate_area starts one thread fewer.
int worker_count(Server& server) {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return int(server.setting_number("mapgen_threads", double(cores), 1, 256));
}

}  // namespace

// Makes one chunk entirely on the calling thread: settle which slots are fresh, copy the
// surroundings, make nodes and blocks, then finish.
bool MapGenerator::generate_block(Server& server, Pos blockpos) {
    // A callback that asks for another block ends here, so generation never nests.
    if (generating_) return false;
    compile_rules(server, *this);
    MapgenState& st = *state_;
    pending_load(server, st);

    Pos chunk = chunk_of_block(blockpos);
    ChunkBuffer buf(chunk);
    bool any = false;
    for (int slot = 0; slot < CHUNK_BLOCKS * CHUNK_BLOCKS * CHUNK_BLOCKS; ++slot) {
        // For the other slots this test also loads stored blocks, so copy_around finds them
        // afterwards. The requested block is not looked up in storage: the caller must have done
        // that already, or a stored block would be generated anew.
        Pos bp = slot_block(chunk, slot);
        // Blocks that exist already (stored or loaded) are kept as they are.
        buf.fresh[slot] = !server.map().get_block(bp) && (bp == blockpos || !storage_load_block(server, bp));
        any |= buf.fresh[slot];
    }
    if (!any) return server.map().get_block(blockpos) != nullptr;

    GeneratingFlag flag(generating_);
    uint64_t world_seed = server.seed();
    uint64_t seed = chunk_seed(world_seed, chunk);
    std::unordered_map<Pos, BlockCopy, PosHash> copies;
    copy_around(server, buf.around, chunk, copies);
    make_nodes(server, *this, buf, world_seed, seed);
    MadeChunk made = make_blocks(buf, chunk);
    finish_chunk(server, *this, made, seed);
    return server.map().get_block(blockpos) != nullptr;
}

// Works in three steps: set up a job for each chunk that needs one, make the nodes on several
// threads, and finish the chunks in order on this thread. Only the middle step runs in parallel.
void MapGenerator::generate_area(Server& server, Pos blo, Pos bhi, const std::function<void(Pos)>& after_chunk) {
    Pos clo = chunk_of_block(blo), chi = chunk_of_block(bhi);
    std::vector<Pos> order;
    for (int cz = clo.z; cz <= chi.z; ++cz)
        for (int cy = clo.y; cy <= chi.y; ++cy)
            for (int cx = clo.x; cx <= chi.x; ++cx) order.push_back({cx, cy, cz});
    auto in_area = [&](Pos b) { return b.x >= blo.x && b.x <= bhi.x && b.y >= blo.y && b.y <= bhi.y && b.z >= blo.z && b.z <= bhi.z; };
    // Called from within a generation, it makes nothing but still reports each chunk, so a caller
    // counting them reaches its total.
    if (generating_) {
        if (after_chunk)
            for (Pos c : order) after_chunk(c);
        return;
    }
    compile_rules(server, *this);
    pending_load(server, *state_);
    GeneratingFlag flag(generating_);

    // Every chunk is set up before any is finished: each sees its surroundings as they were
    // before the batch, whatever finishes first, so the thread count changes nothing.
    struct Job {
        Pos chunk;
        bool fresh[CHUNK_BLOCKS * CHUNK_BLOCKS * CHUNK_BLOCKS];
        std::unordered_map<Pos, BlockCopy, PosHash> around;
        uint64_t seed;
        MadeChunk made;
        // Set only after made or error is filled in, and the server thread reads those two only
        // after seeing it true.
        std::atomic<bool> done{false};
        std::exception_ptr error;
    };
    std::vector<std::unique_ptr<Job>> jobs;
    // Index into jobs for each chunk in order, or -1 where nothing has to be made.
    std::vector<int> job_of(order.size(), -1);
    std::unordered_map<Pos, BlockCopy, PosHash> copies;
    uint64_t world_seed = server.seed();
    for (size_t i = 0; i < order.size(); ++i) {
        auto job = std::make_unique<Job>();
        bool wanted = false;
        for (int slot = 0; slot < CHUNK_BLOCKS * CHUNK_BLOCKS * CHUNK_BLOCKS; ++slot) {
            Pos bp = slot_block(order[i], slot);
            // Only asks whether the block is stored, without loading it, unlike generate_block.
            job->fresh[slot] = !server.map().get_block(bp) && !storage_block_stored(server, bp);
            // A chunk is made only if a missing block lies inside the requested area; once chosen,
            // all its missing blocks are made.
            wanted |= job->fresh[slot] && in_area(bp);
        }
        if (!wanted) continue;
        copy_around(server, job->around, order[i], copies);
        job->chunk = order[i];
        job->seed = chunk_seed(world_seed, order[i]);
        job_of[i] = int(jobs.size());
        jobs.push_back(std::move(job));
    }
    // Drops the cache's own references; each copy now lives as long as a job or buffer that uses
    // it.
    copies.clear();

    std::atomic<size_t> next{0};
    std::mutex m;
    std::condition_variable cv;
    auto run = [&](size_t k) {
        Job& j = *jobs[k];
        try {
            ChunkBuffer buf(j.chunk);
            std::copy(std::begin(j.fresh), std::end(j.fresh), std::begin(buf.fresh));
            buf.around = std::move(j.around);
            make_nodes(server, *this, buf, world_seed, j.seed);
            j.made = make_blocks(buf, j.chunk);
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept and
            // thrown again on the server thread.
            j.error = std::current_exception();
        }
        {
            // Without the lock, the change and its notification could fall between the waiter's
            // check and its sleep, and it would never wake.
            std::lock_guard<std::mutex> lock(m);
            j.done = true;
        }
        cv.notify_all();
    };
    // Workers take chunks in order; the server thread takes one too rather than wait idle.
    struct Pool {
        std::atomic<size_t>& next;
        size_t n;
        std::vector<std::thread> threads;
        // Also runs when finishing a chunk throws: moving next to the end stops new jobs from
        // being taken, and joining is required before a thread object is destroyed. The pool is
        // declared after everything its threads use, so it goes first.
        ~Pool() {
            next = n;
            for (auto& t : threads) t.join();
        }
    } pool{next, jobs.size(), {}};
    // This thread counts as a worker, and more threads than jobs are pointless: 8 workers and 3
    // jobs start 2 threads. With 1 worker none start, and the loop below makes every chunk.
    size_t extra = jobs.empty() ? 0 : std::min(size_t(worker_count(server) - 1), jobs.size() - 1);
    for (size_t t = 0; t < extra; ++t)
        pool.threads.emplace_back([&] {
            // fetch_add hands out each index once, so no two threads take the same job.
            for (size_t k; (k = next.fetch_add(1)) < jobs.size();) run(k);
        });
    for (size_t i = 0; i < order.size(); ++i) {
        if (job_of[i] >= 0) {
            Job& j = *jobs[size_t(job_of[i])];
            // The job taken here may belong to a later chunk; afterwards the awaited one is
            // checked again. Once the indices run out, every job is finished or running elsewhere,
            // so waiting is bound to end.
            while (!j.done) {
                size_t k = next.fetch_add(1);
                if (k < jobs.size()) {
                    run(k);
                } else {
                    std::unique_lock<std::mutex> lock(m);
                    cv.wait(lock, [&] { return j.done.load(); });
                }
            }
            // Chunks earlier in the order are already in the map and stay there; this one and
            // those after it are not finished.
            if (j.error) std::rethrow_exception(j.error);
            finish_chunk(server, *this, j.made, j.seed);
            // Frees the finished chunk's leftovers now instead of holding them until the whole
            // batch ends.
            j.made = MadeChunk{};
        }
        // Runs for skipped chunks as well, in the same order.
        if (after_chunk) after_chunk(order[i]);
    }
}

double MapGenerator::evaluate_noise(Server& server, Pos chunk) {
    compile_rules(server, *this);
    return evaluate_terrain_noise(server, *this, chunk, server.seed());
}

std::vector<MapNode> MapGenerator::generate_nodes_only(Server& server, Pos chunk) {
    compile_rules(server, *this);
    ChunkBuffer buf(chunk);
    buf.drop_outside = true;
    // Every slot counts as fresh, so blocks already in the map are generated anew in the buffer
    // while the map keeps its own.
    std::fill(std::begin(buf.fresh), std::end(buf.fresh), true);
    GeneratingFlag flag(generating_);
    std::unordered_map<Pos, BlockCopy, PosHash> copies;
    copy_around(server, buf.around, chunk, copies);
    make_nodes(server, *this, buf, server.seed(), chunk_seed(server.seed(), chunk));
    // The explicit move is needed: returning a member of a local object would otherwise copy all
    // 512000 nodes.
    return std::move(buf.nodes);
}

bool mapgen_generate_block(Server& server, Pos blockpos) { return server.mapgen().generate_block(server, blockpos); }

// The empty function means no report after each chunk; generate_area tests it before calling.
void mapgen_generate_area(Server& server, Pos block_lo, Pos block_hi) { server.mapgen().generate_area(server, block_lo, block_hi, {}); }

// Creates the generator on first use, so a server that never asks for one has none.
MapGenerator& Server::mapgen() {
    if (!in->mapgen) in->mapgen = std::make_unique<MapGenerator>();
    return *in->mapgen;
}

void destroy_area(MapGenerator* p) { delete p; }

}  // namespace tv
