/*
 * Supplies what several test files share: a package, a record of its callbacks, a way to load
 * blocks and fixed world settings. A test passes box_package and quiet_world to its world, calls
 * make_blocks for the area it will write to, and then sets nodes. The box and ticker callbacks
 * append to a Trace in the state of the server that runs them, so a test reads the order of calls
 * from that server and no global is needed. The functions are inline because more than one source
 * file includes them.
 */
#pragma once
// A small package for the spine's tests: nodes with metadata, a node timer and a periodic
// rule, and helpers to make empty loaded blocks without a map generator.
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"
#include "engine/testing/test_world.h"

namespace tv {
// GoogleTest finds PrintTo through the namespace of the argument, so both overloads must stay in
// tv beside Node and Pos. The int casts print the params as numbers even if their type is a
// character type.
inline void PrintTo(const Node& n, std::ostream* os) { *os << n.name << " " << int(n.param1) << " " << int(n.param2); }
inline void PrintTo(const Pos& p, std::ostream* os) { *os << pos_to_string(p); }
}  // namespace tv

namespace spine_fixture {

using namespace tv;

// What the package's callbacks saw, in order; kept per server.
struct Trace {
    std::vector<std::string> events;
};

inline PackageDef box_package() {
    return tv::testing::test_package("testpkg", [](Server& s) {
        NodeDef box;
        box.name = "testpkg:box";
        box.description = "Box";
        box.groups = {{"container", 1}};
        // The s here is the server running the callback and hides the outer one; nothing is
        // captured from registration.
        box.on_construct = [](Server& s, Pos p) {
            auto meta = s.get_meta(p);
            meta.set_string("infotext", "Box");
            meta.inventory().set_size("main", 4);
            s.state<Trace>().events.push_back("construct " + pos_to_string(p));
        };
        box.on_destruct = [](Server& s, Pos p) { s.state<Trace>().events.push_back("destruct " + pos_to_string(p)); };
        // By this time the position holds its new node, so the old one has to be passed in.
        box.after_destruct = [](Server& s, Pos p, const Node& old) {
            s.state<Trace>().events.push_back("after_destruct " + pos_to_string(p) + " " + old.name);
        };
        s.registry().register_node(box);

        NodeDef ticker;
        ticker.name = "testpkg:ticker";
        ticker.description = "Ticker";
        ticker.on_timer = [](Server& s, Pos p, double elapsed) {
            auto meta = s.get_meta(p);
            meta.set_int("ticks", meta.get_int("ticks") + 1);
            s.state<Trace>().events.push_back("timer " + pos_to_string(p));
            // Returning true keeps the timer going: ticks of 1 and 2 return true, 3 returns false.
            // The count lives in the node's metadata, so clearing that starts it over.
            return meta.get_int("ticks") < 3;  // three ticks, then it stops
        };
        s.registry().register_node(ticker);

        // Plain nodes without callbacks. Stone and water get a group each, which the group
        // searches and the rule below rely on.
        for (const char* name : {"testpkg:seed", "testpkg:plant", "testpkg:water", "testpkg:stone"}) {
            NodeDef d;
            d.name = name;
            d.description = name;
            if (std::string(name) == "testpkg:stone") d.groups = {{"stone", 1}};
            if (std::string(name) == "testpkg:water") d.groups = {{"water", 1}};
            s.registry().register_node(d);
        }
        s.registry().register_alias("testpkg:rock", "testpkg:stone");

        AbmDef grow;
        grow.label = "testpkg:grow";
        grow.nodenames = {"testpkg:seed"};
        grow.neighbors = {"group:water"};
        grow.interval = 1;
        grow.chance = 1;
        // Carries the seed's param2 over to the plant; since this is set_node and not swap_node,
        // the seed's metadata is cleared.
        grow.action = [](Server& s, Pos p, const Node& n, int, int) { s.set_node(p, Node("testpkg:plant", n.param2)); };
        s.register_abm(grow);
    });
}

// Empty (air) loaded blocks covering the area, as a map generator would leave them.
inline void make_blocks(Server& s, Pos minp, Pos maxp) {
    // Corners are nodes, and each block they touch is made whole: 0 to 0 gives one block, -16 to
    // 15 on each axis gives eight. minp must not exceed maxp on any axis, or the loops make
    // nothing. Blocks already loaded are left alone, and new ones are marked dirty here because
    // insert_block does not do it.
    Pos a = block_of(minp), b = block_of(maxp);
    for (int z = a.z; z <= b.z; ++z)
        for (int y = a.y; y <= b.y; ++y)
            for (int x = a.x; x <= b.x; ++x)
                if (!s.map().get_block({x, y, z})) s.map().insert_block(std::make_unique<MapBlock>(Pos{x, y, z})).dirty = true;
}

inline std::vector<std::pair<std::string, std::string>> quiet_world() {
    return {{"seed", "42"}, {"mg_name", "singlenode"}};
}

}  // namespace spine_fixture
