#pragma once
// The circuit core's state in one running server, and its map access.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "engine/server/server.h"
#include "mods/duroruze/duroruze/src/device.h"
#include "mods/duroruze/duroruze/src/queue.h"

namespace sparvel {

struct Core {
    ActionQueue queue;
    std::unordered_map<std::string, std::unique_ptr<DeviceInfo>> devices;
    std::vector<std::unique_ptr<DeviceInfo>> retired;   // replaced while packages load; kept alive
    std::unordered_map<std::string, RuleSet> named_rules;
    // The last name looked up: runs of one wire type make most lookups repeat it.
    std::string last_name;
    DeviceInfo* last_info = nullptr;
    // Views by content id, filled on first use once the registry is frozen (definitions
    // no longer change then).
    std::vector<DeviceInfo*> by_id;
    // Map operations done by the network, so their cost can be weighed against plain ones.
    uint64_t get_count = 0, swap_count = 0;
};

inline Core& core(tv::Server& s) { return s.state<Core>(); }

inline tv::Node read_node(tv::Server& s, Core& c, tv::Pos p) {
    ++c.get_count;
    return s.get_node(p);
}

// The node as stored: content id, light and state byte, without building its name.
inline tv::MapNode read_raw(tv::Server& s, Core& c, tv::Pos p) {
    ++c.get_count;
    return s.map().get(p);
}

// A node swap keeps the state byte and metadata and runs nothing.
inline void swap_to(tv::Server& s, Core& c, tv::Pos p, tv::Node node, const std::string& name) {
    ++c.swap_count;
    node.name = name;
    s.swap_node(p, node);
}

inline void swap_content(tv::Server& s, Core& c, tv::Pos p, tv::MapNode node, tv::content_t id) {
    ++c.swap_count;
    node.content = id;
    s.swap_node_content(p, node);
}

}  // namespace sparvel
