#pragma once
// Per-node metadata: text fields and named inventories.
#include <map>
#include <string>
#include "engine/core/inventory.h"

namespace tv {

// A node's metadata moved whole (to-table / from-table), and what after_dig_node receives.
struct MetaTable {
    std::map<std::string, std::string> fields;
    Inventory inventory;
    bool empty() const { return fields.empty() && inventory.lists().empty(); }
    friend bool operator==(const MetaTable& a, const MetaTable& b) { return a.fields == b.fields && a.inventory == b.inventory; }
};

struct NodeTimer {
    double timeout = 0;   // 0: not running
    double elapsed = 0;
    bool running() const { return timeout > 0; }
    friend bool operator==(const NodeTimer&, const NodeTimer&) = default;
};

}  // namespace tv
