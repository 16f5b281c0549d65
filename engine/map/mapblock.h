#pragma once
// A 16x16x16 block of nodes: 4 bytes a node (content id, light, state byte) plus sparse
// metadata, timers and the static objects stored with it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "engine/core/node.h"
#include "engine/core/pos.h"
#include "engine/map/nodemeta.h"

namespace tv {

struct MapNode {
    content_t content = CONTENT_AIR;
    uint8_t param1 = 0;
    uint8_t param2 = 0;
    friend bool operator==(const MapNode&, const MapNode&) = default;
};
static_assert(sizeof(MapNode) == 4);

// An entity saved with its block: type name, position and save string.
struct StaticObject {
    std::string name;
    Vec3 pos;
    std::string staticdata;
    double yaw = 0;
    friend bool operator==(const StaticObject&, const StaticObject&) = default;
};

constexpr int NODES_PER_BLOCK = BLOCK_SIZE * BLOCK_SIZE * BLOCK_SIZE;

class MapBlock {
public:
    // Air, written as whole words: a node-by-node fill showed in block loading and generation.
    explicit MapBlock(Pos blockpos) : pos_(blockpos) { fill_nodes(MapNode{}); }
    Pos pos() const { return pos_; }
    // Index of a node inside the block from its offset (0..15 per axis): x fastest, then y, then z.
    static int index(int x, int y, int z) { return (z * BLOCK_SIZE + y) * BLOCK_SIZE + x; }
    // Writable access forgets the cached contents() (reads through a non-const block too).
    MapNode& at(int i) { contents_known_ = false; return nodes_.all[i]; }
    const MapNode& at(int i) const { return nodes_.all[i]; }
    std::array<MapNode, NODES_PER_BLOCK>& nodes() { contents_known_ = false; return nodes_.all; }
    const std::array<MapNode, NODES_PER_BLOCK>& nodes() const { return nodes_.all; }
    // The distinct content ids of the nodes, sorted; kept until the nodes are next reached
    // for writing. Lets a scan for a few contents pass over blocks that hold none of them.
    const std::vector<content_t>& contents() const {
        if (!contents_known_) find_contents();
        return contents_;
    }

    // Keyed by node index within the block.
    std::unordered_map<int, MetaTable> meta;
    std::unordered_map<int, NodeTimer> timers;
    std::vector<StaticObject> static_objects;

    bool dirty = false;        // changed since last save
    bool generated = true;     // false while the map generator is still filling it
    // Loaded or generated for a player (not by the console or a package): unloaded once no
    // player was near it for server_unload_unused_data_timeout. last_near: the uptime then.
    bool for_players = false;
    double last_near = 0;
    double last_used = 0;      // game time of the last access

private:
    void find_contents() const {
        contents_.clear();
        content_t prev = nodes_.all[0].content;
        contents_.push_back(prev);
        // Neighbours mostly share a content; a block of many contents takes the set.
        for (const MapNode& n : nodes_.all) {
            if (n.content == prev) continue;
            prev = n.content;
            if (std::find(contents_.begin(), contents_.end(), prev) == contents_.end()) contents_.push_back(prev);
            if (contents_.size() > 32) {
                std::unordered_set<content_t> seen;
                for (const MapNode& m : nodes_.all) seen.insert(m.content);
                contents_.assign(seen.begin(), seen.end());
                break;
            }
        }
        std::sort(contents_.begin(), contents_.end());
        contents_known_ = true;
    }

    void fill_nodes(MapNode n) {
        uint32_t word;
        std::memcpy(&word, &n, sizeof word);
        const uint64_t pair = word | (uint64_t(word) << 32);
        char* dst = reinterpret_cast<char*>(nodes_.all.data());
        for (int i = 0; i < NODES_PER_BLOCK / 2; ++i) std::memcpy(dst + 8 * i, &pair, sizeof pair);
    }

    Pos pos_;
    // In a union so the array is not first filled node by node by MapNode's initializers.
    union Nodes {
        Nodes() {}
        std::array<MapNode, NODES_PER_BLOCK> all;
    } nodes_;
    mutable std::vector<content_t> contents_;
    mutable bool contents_known_ = false;
};

}  // namespace tv
