// Serializing a batch of blocks on worker threads: compression costs more than the
// database insert, so the blocks are compressed in parallel while the calling thread
// inserts the finished ones in order.
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "engine/map/storage.h"

namespace tv {

namespace {

// Below this many blocks a thread costs more than it saves (a periodic save is often a
// handful of blocks).
constexpr size_t PARALLEL_FROM = 32;
constexpr size_t CHUNK = 8;          // blocks a worker takes at a time
constexpr unsigned MAX_WORKERS = 8;  // the database insert on the caller's thread is the limit past this

}  // namespace

void serialize_blocks(const std::vector<const MapBlock*>& blocks, const Registry& reg,
                      const std::function<void(size_t, std::string&&)>& save) {
    const size_t count = blocks.size();
    unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    unsigned workers = unsigned(std::min<size_t>({size_t(std::min(hw, MAX_WORKERS)), count / CHUNK}));
    if (count < PARALLEL_FROM || workers < 2) {
        for (size_t i = 0; i < count; ++i) save(i, serialize_block(*blocks[i], reg));
        return;
    }
    const size_t chunk_count = (count + CHUNK - 1) / CHUNK;
    std::vector<std::string> blobs(count);
    // done[c]: chunk c is serialized (1) or failed (2); the caller takes them in order.
    std::unique_ptr<std::atomic<int>[]> done(new std::atomic<int>[chunk_count]);
    for (size_t c = 0; c < chunk_count; ++c) done[c].store(0, std::memory_order_relaxed);
    std::vector<std::exception_ptr> errors(chunk_count);
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};

    auto run_chunk = [&](size_t c) {
        int state = 1;
        try {
            for (size_t i = c * CHUNK, end = std::min(count, i + CHUNK); i < end; ++i)
                blobs[i] = serialize_block(*blocks[i], reg);
        } catch (...) {
            errors[c] = std::current_exception();
            state = 2;
        }
        done[c].store(state, std::memory_order_release);
    };
    auto work = [&] {
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) return;
            size_t c = next.fetch_add(1, std::memory_order_relaxed);
            if (c >= chunk_count) return;
            run_chunk(c);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (unsigned w = 0; w < workers; ++w) pool.emplace_back(work);

    std::exception_ptr failure;
    for (size_t c = 0; c < chunk_count && !failure; ++c) {
        // Waiting for the next blocks in order, the caller serializes a chunk of its own
        // rather than sleeping: a woken thread on a busy machine comes back late.
        while (done[c].load(std::memory_order_acquire) == 0) {
            size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k < chunk_count) run_chunk(k);
            else std::this_thread::yield();
        }
        if (done[c].load(std::memory_order_acquire) == 2) {
            failure = errors[c];
            break;
        }
        try {
            for (size_t i = c * CHUNK, end = std::min(count, i + CHUNK); i < end; ++i) {
                save(i, std::move(blobs[i]));
                std::string().swap(blobs[i]);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    stop.store(true, std::memory_order_relaxed);
    for (auto& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tv
