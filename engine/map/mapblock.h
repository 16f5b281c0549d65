#pragma once
// A 16x16x16 block of nodes: 4 bytes a node (content id, light, state byte) plus sparse
// metadata, timers and the static objects stored with it.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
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
    explicit MapBlock(Pos blockpos) : pos_(blockpos) { nodes_.fill(MapNode{}); }
    Pos pos() const { return pos_; }
    // Index of a node inside the block from its offset (0..15 per axis): x fastest, then y, then z.
    static int index(int x, int y, int z) { return (z * BLOCK_SIZE + y) * BLOCK_SIZE + x; }
    MapNode& at(int i) { return nodes_[i]; }
    const MapNode& at(int i) const { return nodes_[i]; }
    std::array<MapNode, NODES_PER_BLOCK>& nodes() { return nodes_; }
    const std::array<MapNode, NODES_PER_BLOCK>& nodes() const { return nodes_; }

    // Keyed by node index within the block.
    std::unordered_map<int, MetaTable> meta;
    std::unordered_map<int, NodeTimer> timers;
    std::vector<StaticObject> static_objects;

    bool dirty = false;        // changed since last save
    bool generated = true;     // false while the map generator is still filling it
    double last_used = 0;      // game time of the last access

private:
    Pos pos_;
    std::array<MapNode, NODES_PER_BLOCK> nodes_;
};

}  // namespace tv
