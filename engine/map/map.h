#pragma once
// The loaded blocks of one world. Raw access: no callbacks run here (the Server's node
// operations run them). A position whose block is not loaded reads as "ignore".
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>
#include "engine/map/mapblock.h"

namespace tv {

class Map {
public:
    MapBlock* get_block(Pos blockpos);
    const MapBlock* get_block(Pos blockpos) const;
    MapBlock* get_block_of(Pos nodepos) { return get_block(block_of(nodepos)); }
    bool is_loaded(Pos nodepos) const { return get_block(block_of(nodepos)) != nullptr; }
    // Inserts a block (replacing any loaded one at its position).
    MapBlock& insert_block(std::unique_ptr<MapBlock> block);
    std::unique_ptr<MapBlock> take_block(Pos blockpos);  // unload without saving
    std::vector<Pos> loaded_blocks() const;               // sorted
    size_t block_count() const { return blocks_.size(); }

    // CONTENT_IGNORE when not loaded.
    MapNode get(Pos p) const {
        Pos bp{p.x >> 4, p.y >> 4, p.z >> 4};  // block_of, for BLOCK_SIZE 16
        const CacheEntry& e = cache_[cache_slot(bp)];
        const MapBlock* b = (e.block && e.pos == bp) ? e.block : get_block(bp);
        if (!b) return MapNode{CONTENT_IGNORE, 0, 0};
        return b->at(MapBlock::index(p.x & 15, p.y & 15, p.z & 15));
    }
    // Returns false when not loaded. Marks the block dirty.
    bool set(Pos p, MapNode n);

    // Metadata and timers of one node; nullptr where the node has none.
    MetaTable* meta(Pos p);
    MetaTable& meta_create(Pos p);   // the block must be loaded
    void meta_clear(Pos p);
    NodeTimer* timer(Pos p);
    NodeTimer& timer_create(Pos p);
    void timer_clear(Pos p);

    void clear() { blocks_.clear(); forget_cache(); }
    const std::unordered_map<Pos, std::unique_ptr<MapBlock>, PosHash>& blocks() const { return blocks_; }

private:
    std::unordered_map<Pos, std::unique_ptr<MapBlock>, PosHash> blocks_;
    // Recently looked-up blocks: node loops and their neighbour tests touch a few blocks
    // many times in a row. Direct-mapped by block position; emptied whenever blocks change.
    static constexpr int CACHE_SIZE = 16;
    struct CacheEntry { Pos pos; const MapBlock* block = nullptr; };
    mutable CacheEntry cache_[CACHE_SIZE];
    static int cache_slot(Pos bp) { return (bp.x + bp.y * 3 + bp.z * 7) & (CACHE_SIZE - 1); }
    void forget_cache() { for (auto& e : cache_) e.block = nullptr; }
};

// BLOCK_SIZE is 16: the offset inside a block is the low 4 bits, negatives included.
static_assert(BLOCK_SIZE == 16);
inline int node_index_in_block(Pos p) {
    return MapBlock::index(p.x & 15, p.y & 15, p.z & 15);
}

}  // namespace tv
