#pragma once
#include <cstdint>
#include <string>
#include "engine/core/pos.h"

namespace tv {

using content_t = uint16_t;
constexpr content_t CONTENT_IGNORE = 0;  // what an unloaded position reads as
constexpr content_t CONTENT_AIR = 1;
constexpr content_t CONTENT_UNKNOWN = 2; // a stored name no package registers

struct Node {
    std::string name = "air";
    uint8_t param1 = 0;  // light
    uint8_t param2 = 0;  // state byte
    Node() = default;
    Node(std::string n, uint8_t p2 = 0, uint8_t p1 = 0) : name(std::move(n)), param1(p1), param2(p2) {}
    Node(const char* n, uint8_t p2 = 0, uint8_t p1 = 0) : name(n), param1(p1), param2(p2) {}
    friend bool operator==(const Node&, const Node&) = default;
};

// What a player points at.
struct PointedThing {
    enum class Type { nothing, node, object } type = Type::nothing;
    Pos under;            // the pointed node
    Pos above;            // the free position in front of the pointed face
    int object_id = 0;    // for Type::object
    static PointedThing node(Pos under, Pos above) { PointedThing p; p.type = Type::node; p.under = under; p.above = above; return p; }
    static PointedThing object(int id) { PointedThing p; p.type = Type::object; p.object_id = id; return p; }
    bool is_node() const { return type == Type::node; }
};

}  // namespace tv
