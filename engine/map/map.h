#pragma once
// The loaded blocks of one world. Raw access: no callbacks run here (the Server's node
// operations run them). A position whose block is not loaded reads as "ignore".
#include <functional>
#include <memory>
#include <optional>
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
    MapNode get(Pos p) const;
    // Returns false when not loaded. Marks the block dirty.
    bool set(Pos p, MapNode n);

    // Metadata and timers of one node; nullptr where the node has none.
    MetaTable* meta(Pos p);
    MetaTable& meta_create(Pos p);   // the block must be loaded
    void meta_clear(Pos p);
    NodeTimer* timer(Pos p);
    NodeTimer& timer_create(Pos p);
    void timer_clear(Pos p);

    void clear() { blocks_.clear(); }
    const std::unordered_map<Pos, std::unique_ptr<MapBlock>, PosHash>& blocks() const { return blocks_; }

private:
    std::unordered_map<Pos, std::unique_ptr<MapBlock>, PosHash> blocks_;
    mutable const MapBlock* last_block_ = nullptr;  // the block of the last lookup
    mutable Pos last_pos_{INT32_MIN, INT32_MIN, INT32_MIN};
};

inline int node_index_in_block(Pos p) {
    return MapBlock::index(p.x - floor_div(p.x, BLOCK_SIZE) * BLOCK_SIZE,
                           p.y - floor_div(p.y, BLOCK_SIZE) * BLOCK_SIZE,
                           p.z - floor_div(p.z, BLOCK_SIZE) * BLOCK_SIZE);
}

}  // namespace tv
