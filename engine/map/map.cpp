/*
 * Keeps the loaded blocks by block position and turns node positions into a block and an index
 * inside it. Lookups go through get_block, which fills a small cache of raw pointers; inserting or
 * taking a block empties that cache first, so no entry outlives its block. On an unloaded block,
 * lookups give null, set gives false and the create calls throw. Writing through a pointer from
 * meta or timer does not mark the block dirty.
 */
#include "engine/map/map.h"
#include <algorithm>

namespace tv {

MapBlock* Map::get_block(Pos blockpos) {
    return const_cast<MapBlock*>(static_cast<const Map*>(this)->get_block(blockpos));
}

const MapBlock* Map::get_block(Pos blockpos) const {
    // Block positions (0,0,0) and (16,0,0) share slot 0, so the stored position must match too.
    // Misses are not cached.
    CacheEntry& e = cache_[cache_slot(blockpos)];
    if (e.block && e.pos == blockpos) return e.block;
    auto it = blocks_.find(blockpos);
    if (it == blocks_.end()) return nullptr;
    e = {blockpos, it->second.get()};
    return e.block;
}

namespace {
// Arithmetic shift floors for negatives too: the block of a node position.
inline Pos block_of_fast(Pos p) { return {p.x >> 4, p.y >> 4, p.z >> 4}; }
}  // namespace

// The block must not be null. One already loaded at that position is destroyed, and pointers into
// it with it.
MapBlock& Map::insert_block(std::unique_ptr<MapBlock> block) {
    forget_cache();
    Pos bp = block->pos();
    auto& slot = blocks_[bp];
    slot = std::move(block);
    return *slot;
}

// Ownership passes to the caller; null means nothing was loaded there.
std::unique_ptr<MapBlock> Map::take_block(Pos blockpos) {
    forget_cache();
    auto it = blocks_.find(blockpos);
    if (it == blocks_.end()) return nullptr;
    auto b = std::move(it->second);
    blocks_.erase(it);
    return b;
}

std::vector<Pos> Map::loaded_blocks() const {
    std::vector<Pos> out;
    out.reserve(blocks_.size());
    for (auto& [p, b] : blocks_) out.push_back(p);
    // The hash map has no useful order, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

bool Map::set(Pos p, MapNode n) {
    MapBlock* b = get_block(block_of_fast(p));
    if (!b) return false;
    b->at(node_index_in_block(p)) = n;
    b->dirty = true;
    return true;
}

MetaTable* Map::meta(Pos p) {
    MapBlock* b = get_block(block_of(p));
    if (!b) return nullptr;
    auto it = b->meta.find(node_index_in_block(p));
    return it == b->meta.end() ? nullptr : &it->second;
}

MetaTable& Map::meta_create(Pos p) {
    MapBlock* b = get_block(block_of(p));
    if (!b) throw std::out_of_range("metadata at " + pos_to_string(p) + ": block not loaded");
    b->dirty = true;
    // Existing metadata is returned untouched; otherwise an empty table is added.
    return b->meta[node_index_in_block(p)];
}

void Map::meta_clear(Pos p) {
    MapBlock* b = get_block(block_of(p));
    // Dirty only when something was really erased.
    if (b && b->meta.erase(node_index_in_block(p))) b->dirty = true;
}

NodeTimer* Map::timer(Pos p) {
    MapBlock* b = get_block(block_of(p));
    if (!b) return nullptr;
    auto it = b->timers.find(node_index_in_block(p));
    return it == b->timers.end() ? nullptr : &it->second;
}

NodeTimer& Map::timer_create(Pos p) {
    MapBlock* b = get_block(block_of(p));
    if (!b) throw std::out_of_range("timer at " + pos_to_string(p) + ": block not loaded");
    b->dirty = true;
    return b->timers[node_index_in_block(p)];
}

void Map::timer_clear(Pos p) {
    MapBlock* b = get_block(block_of(p));
    if (b && b->timers.erase(node_index_in_block(p))) b->dirty = true;
}

}  // namespace tv
