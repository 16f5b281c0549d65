/*
 * Registers a handful of nodes and entities under the "wt" prefix and fills maps with air blocks
 * and boxes of nodes, so that a test sees little beyond what it placed itself. world_package
 * supplies the definitions once a server runs its init, and quiet_world supplies the settings that
 * go with them. make_blocks writes to the map directly and then relights, while fill goes through
 * the server's set_node for each position. light_snapshot reads the light bytes back for
 * comparison.
 */
#pragma once
// A small package for the light, liquid, entity and falling tests, and empty lit blocks
// made without a map generator.
#include <memory>
#include <string>
#include <vector>
#include "engine/server/internals.h"
#include "engine/sim/light_area.h"
#include "engine/testing/test_world.h"

namespace world_fixture {

using namespace tv;

// A ball that counts its steps and keeps the count in its save string ("steps=N").
class Ball : public EntityLogic {
public:
    int steps = 0;
    // The part of the save string after the first blank, or the whole string when it does not
    // begin with "steps=".
    std::string note;
    // Reads back what get_staticdata wrote. For "steps=12 hello" the blank is at 8, so substr(6,
    // 2) gives 12 and the note is "hello". Without a blank, npos - 6 is still a huge length and
    // substr stops at the end of the string.
    void on_activate(Server& s, Entity& e, const std::string& data, double) override {
        if (data.rfind("steps=", 0) == 0) {
            size_t blank = data.find(' ');
            steps = std::stoi(data.substr(6, blank - 6));
            if (blank != std::string::npos) note = data.substr(blank + 1);
        } else {
            note = data;
        }
        // Set on each activation, since the save string carries only the count and the note.
        e.set_acceleration({0, -9.81, 0});
    }
    void on_step(Server&, Entity&, double) override { ++steps; }
    // An empty note adds no trailing blank, so on_activate finds none and leaves its note empty.
    // Blanks inside a note survive, because only the first one splits the string.
    std::string get_staticdata(Server&, Entity&) override {
        return "steps=" + std::to_string(steps) + (note.empty() ? "" : " " + note);
    }
};

// Any type other than "source" gets the flowing drawtype and paramtype2. The comparisons with type
// have to come before it is moved into liquidtype, or they would read a moved-from string.
inline NodeDef liquid(std::string name, std::string type, std::string source, std::string flowing, int range, bool renewable) {
    NodeDef d;
    d.name = std::move(name);
    d.drawtype = type == "source" ? "liquid" : "flowingliquid";
    d.paramtype = "light";
    d.paramtype2 = type == "source" ? "none" : "flowingliquid";
    d.walkable = false;
    d.pointable = false;
    d.buildable_to = true;
    d.liquidtype = std::move(type);
    d.liquid_alternative_source = std::move(source);
    d.liquid_alternative_flowing = std::move(flowing);
    d.liquid_range = range;
    d.liquid_renewable = renewable;
    d.drop = Drop::nothing();
    return d;
}

// Nothing is registered by this call itself: the lambda becomes the package's init and works on
// the registry of the server it is handed.
inline PackageDef world_package() {
    return tv::testing::test_package("wt", [](Server& s) {
        auto& r = s.registry();
        NodeDef stone;
        stone.name = "wt:stone";
        r.register_node(stone);

        NodeDef glass;
        glass.name = "wt:glass";
        glass.paramtype = "light";
        // The one property besides the name in which glass differs from the leaves below, so
        // comparing the two shows the effect of this flag alone.
        glass.sunlight_propagates = true;
        r.register_node(glass);

        NodeDef leaves;  // lets light through, but not sunlight straight down
        leaves.name = "wt:leaves";
        leaves.paramtype = "light";
        r.register_node(leaves);

        NodeDef torch;
        torch.name = "wt:torch";
        torch.paramtype = "light";
        torch.paramtype2 = "wallmounted";
        torch.sunlight_propagates = true;
        torch.walkable = false;
        torch.light_source = 13;
        torch.groups = {{"attached_node", 1}, {"dig_immediate", 3}};
        r.register_node(torch);

        NodeDef lamp;  // a light source that stops light
        lamp.name = "wt:lamp";
        lamp.light_source = 14;
        r.register_node(lamp);

        NodeDef sand;
        sand.name = "wt:sand";
        sand.groups = {{"falling_node", 1}, {"crumbly", 3}};
        r.register_node(sand);

        NodeDef flower;
        flower.name = "wt:flower";
        flower.paramtype = "light";
        flower.sunlight_propagates = true;
        flower.walkable = false;
        flower.buildable_to = true;
        flower.groups = {{"attached_node", 1}};
        r.register_node(flower);

        // Both halves of a liquid name the same source and flowing pair and repeat the same range
        // and renewable flag; change them together. The river's range of 2 leaves only levels 7
        // and 6 on a floor, at distances 1 and 2.
        r.register_node(liquid("wt:water_source", "source", "wt:water_source", "wt:water_flowing", 8, true));
        r.register_node(liquid("wt:water_flowing", "flowing", "wt:water_source", "wt:water_flowing", 8, true));
        r.register_node(liquid("wt:river_source", "source", "wt:river_source", "wt:river_flowing", 2, false));
        r.register_node(liquid("wt:river_flowing", "flowing", "wt:river_source", "wt:river_flowing", 2, false));
        // A thick liquid that never flows: its own flowing alternative, range 0.
        r.register_node(liquid("wt:quicksand", "source", "wt:quicksand", "wt:quicksand", 0, false));

        EntityDef ball;
        ball.name = "wt:ball";
        ball.initial_properties.physical = true;
        // A cube half a node wide, centred on the entity's position.
        ball.initial_properties.collisionbox = {-0.25, -0.25, -0.25, 0.25, 0.25, 0.25};
        // Each ball gets a logic object of its own, so step counts are not shared.
        ball.create = [] { return std::make_unique<Ball>(); };
        r.register_entity(ball);

        EntityDef cart;  // no physics: moves by its velocity alone
        cart.name = "wt:cart";
        r.register_entity(cart);

        EntityDef ghost;  // never stored
        ghost.name = "wt:ghost";
        ghost.initial_properties.static_save = false;
        r.register_entity(ghost);
    });
}

inline std::vector<std::pair<std::string, std::string>> quiet_world() {
    return {{"seed", "7"}, {"mg_name", "singlenode"}};
}

// Empty (air) blocks covering the area, lit as loaded blocks are.
inline void make_blocks(Server& s, Pos minp, Pos maxp) {
    // Corners are widened to whole blocks: (-16, 0, -16) to (15, 15, 15) covers blocks -1 and 0
    // along x and z and block 0 along y, four in all.
    Pos a = block_of(minp), b = block_of(maxp);
    std::vector<Pos> made;
    for (int z = a.z; z <= b.z; ++z)
        for (int y = a.y; y <= b.y; ++y)
            for (int x = a.x; x <= b.x; ++x)
                if (!s.map().get_block({x, y, z})) {
                    // Blocks already in the map keep their nodes and stay out of the list to
                    // relight.
                    s.map().insert_block(std::make_unique<MapBlock>(Pos{x, y, z})).dirty = true;
                    made.push_back({x, y, z});
                }
    // Runs once after the loops, so that all the new blocks are in the map before light is worked
    // out.
    relight_blocks(s, made);
}

// Fills a box with one node through the server's node operations.
inline void fill(Server& s, Pos a, Pos b, const std::string& name) {
    // Both corners are included, and a must not exceed b on any axis or nothing is set. From (2,
    // 1, -16) to (2, 3, 15) makes 1 * 3 * 32 = 96 calls.
    for (int z = a.z; z <= b.z; ++z)
        for (int y = a.y; y <= b.y; ++y)
            for (int x = a.x; x <= b.x; ++x) s.set_node({x, y, z}, Node(name));
}

// Every param1 of the loaded blocks, in block order.
inline std::vector<uint8_t> light_snapshot(Server& s) {
    // Positions are not recorded, so two snapshots compare node by node only while the same blocks
    // are loaded.
    std::vector<uint8_t> out;
    for (Pos bp : s.map().loaded_blocks())
        for (auto& n : s.map().get_block(bp)->nodes()) out.push_back(n.param1);
    return out;
}

}  // namespace world_fixture
