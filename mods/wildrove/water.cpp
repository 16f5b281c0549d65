// Ice and snow bricks; water freezes next to cold nodes, heat melts ice and snow, cobble in
// water turns mossy and dried dirt beside water softens.
#include "games/terravox_game/mods/default/init.h"
#include "mods/wildrove/modules.h"
#include "mods/wildrove/world_rules.h"

namespace wildrove {

namespace {

// Registers two brick nodes with their recipes, then four periodic rules that swap one node for
// another near water or heat. load_water runs it all, and add_rule wraps each rule's action in an
// ABM definition. freeze_water and melt are the actions of two rules and can also be called on
// their own. Freezing changes a neighbour of the node the rule ran on; the other three change that
// node itself.
void register_bricks(tv::Server& server) {
    auto& reg = server.registry();
    tv::NodeDef ice;
    ice.name = "wildrove:icebrick";
    ice.description = "Ice Brick";
    ice.tiles = {"brick_ice.png"};
    ice.paramtype = "light";
    ice.groups = {{"cracky", 3}, {"melts", 1}};
    ice.sounds = default_::node_sound_glass_defaults();
    ice.ext.set(FreezeMelt{"default:water_source"});
    reg.register_node(std::move(ice));

    tv::NodeDef snow;
    snow.name = "wildrove:snowbrick";
    snow.description = "Snow Brick";
    snow.tiles = {"brick_snow.png"};
    snow.paramtype = "light";
    snow.groups = {{"crumbly", 3}, {"melts", 1}};
    tv::SoundSet over;
    over.footstep = tv::SimpleSound{"default_snow_footstep", 0.25};
    over.dug = tv::SimpleSound{"default_snow_footstep", 0.75};
    snow.sounds = default_::node_sound_dirt_defaults(over);
    snow.ext.set(FreezeMelt{"default:water_source"});
    // Grass under a new brick turns snowy, and melt can later turn it back to grass. Any other
    // node below is left alone.
    snow.on_construct = [](tv::Server& s, tv::Pos p) {
        tv::Pos below = p + tv::Pos{0, -1, 0};
        if (s.get_node(below).name == "default:dirt_with_grass") s.set_node(below, tv::Node("default:dirt_with_snow"));
    };
    reg.register_node(std::move(snow));

    // Four blocks give four bricks, so nothing is gained or lost: a 2x2 of default:ice yields
    // "wildrove:icebrick 4".
    for (auto [from, to] : {std::pair{"default:ice", "wildrove:icebrick"}, {"default:snowblock", "wildrove:snowbrick"}}) {
        tv::CraftRecipe r;
        r.output = std::string(to) + " 4";
        r.recipe = {{from, from}, {from, from}};
        reg.register_craft(r);
    }
}

void add_rule(tv::Server& server, const char* label, std::vector<std::string> nodes, std::vector<std::string> near,
              double interval, int chance, std::function<void(tv::Server&, tv::Pos)> action) {
    tv::AbmDef d;
    d.label = label;
    d.nodenames = std::move(nodes);
    d.neighbors = std::move(near);
    d.interval = interval;
    d.chance = chance;
    // The action is moved into the handler because it has to outlive this call. The node and the
    // two numbers are dropped; melt reads the node again by position.
    d.action = [action = std::move(action)](tv::Server& s, tv::Pos p, const tv::Node&, int, int) { action(s, p); };
    server.register_abm(std::move(d));
}

}  // namespace

void freeze_water(tv::Server& server, tv::Pos pos) {
    // Covers the 3x3x3 cube around pos, diagonals included, but freezes only the first source
    // found: with five sources in reach it takes five runs. Flowing water isn't matched.
    auto water = server.find_nodes_in_area(pos - tv::Pos{1, 1, 1}, pos + tv::Pos{1, 1, 1}, {"default:water_source"});
    if (!water.empty()) server.set_node(water.front(), tv::Node("default:ice"));
}

void melt(tv::Server& server, tv::Pos pos) {
    const std::string name = server.get_node(pos).name;
    std::string to;
    if (name == "default:ice" || name == "default:snowblock" || name == "wildrove:icebrick" ||
        name == "wildrove:snowbrick")
        to = "default:water_source";
    else if (name == "default:snow")
        to = "default:water_flowing";
    else if (name == "default:dirt_with_snow")
        to = "default:dirt_with_grass";
    else
        return;
    server.set_node(pos, tv::Node(to));
    // Has to follow the swap so that the check sees the new node, since whatever rested on the old
    // one may now have liquid under it.
    server.check_for_falling(pos);
}

void load_water(tv::Server& server) {
    register_bricks(server);
    add_rule(server, "wildrove mossy cobble", {"default:cobble"}, {"default:water_source"}, 30, 10,
             [](tv::Server& s, tv::Pos p) { s.set_node(p, tv::Node("default:mossycobble")); });
    // default:ice isn't in this list, so new ice doesn't freeze the next source and freezing stays
    // within one node of the cold nodes.
    add_rule(server, "wildrove freezing",
             {"wildrove:crystal_spike", "wildrove:crystal_dirt", "default:snow", "default:snowblock",
              "wildrove:snowbrick"},
             {"default:water_source"}, 15, 2, freeze_water);
    add_rule(server, "wildrove melting",
             {"default:ice", "default:snowblock", "default:snow", "default:dirt_with_snow", "wildrove:snowbrick",
              "wildrove:icebrick"},
             {"fire:basic_fire", "default:lava_source", "default:lava_flowing", "default:furnace_active",
              "default:torch"},
             1, 2, melt);
    add_rule(server, "wildrove dried dirt wetting", {"wildrove:dry_dirt"}, {"group:water"}, 15, 2,
             [](tv::Server& s, tv::Pos p) { s.set_node(p, tv::Node("default:dirt")); });
}

}  // namespace wildrove
