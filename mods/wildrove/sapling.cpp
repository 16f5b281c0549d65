// Saplings and their growth into the package's schematic trees.
#include <set>
#include "engine/mapgen/mapgen.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/wildrove/init.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

namespace {

// Schematic files already reported as unreadable, so a field of saplings logs each once.
struct BrokenSchematics {
    // Keyed by the full path that place_tree builds, not by the short schematic name. The result
    // of insert tells place_tree whether a path is new here.
    std::set<std::string> reported;
};

}  // namespace

// One table serves both halves of the module: load_sapling registers a node for each row, and
// grow_sapling looks up the tree in the same rows. It is built on the first call and handed out by
// reference. The last number of a row is the offset subtracted on both x and z, so a willow
// sapling (5) at x 100, z 40 has its schematic placed from 95, 35.
const std::vector<SaplingRow>& sapling_rows() {
    static const std::vector<SaplingRow> rows = {
        {"wildrove:willow_sapling", "Willow Sapling", "willow_sapling.png", "wildrove:gray_dirt", "willow", 5},
        {"wildrove:yellow_tree_sapling", "Healing Tree Sapling", "yellow_tree_sapling.png", "default:dirt_with_snow",
         "yellowtree", 4},
        {"wildrove:tree_sapling", "Tree Sapling", "wildrove_tree_sapling.png", "wildrove:green_dirt", "tree", 2},
        {"wildrove:jungle_tree_sapling", "Jungletree Sapling", "wildrove_jungle_tree_sapling.png",
         "wildrove:jungle_dirt", "jungletree", 6},
        {"wildrove:pine_tree_sapling", "Pine Sapling", "wildrove_pine_tree_sapling.png", "wildrove:cold_dirt",
         "pinetree", 3},
        {"wildrove:big_tree_sapling", "Big Tree Sapling", "wildrove_big_tree_sapling.png", "wildrove:green_dirt",
         "bigtree", 4},
        {"wildrove:banana_tree_sapling", "Banana Tree Sapling", "banana_tree_sapling.png", "wildrove:grove_dirt",
         "bananatree", 3},
        {"wildrove:frost_tree_sapling", "Frost Sapling", "wildrove_frost_tree_sapling.png", "wildrove:crystal_dirt",
         "frosttrees", 4},
        {"wildrove:gray_tree_sapling", "Gray Sapling", "wildrove_gray_tree_sapling.png", "wildrove:gray_dirt",
         "graytrees", 2},
        {"wildrove:mushroom_sapling", "Mushroom Sapling", "wildrove_mushroom_sapling.png", "wildrove:mushroom_dirt",
         "mushroomone", 4},
        {"wildrove:palm_sapling", "Palm Sapling", "grovewood_palm_sapling.png", "default:sand", "palmtree", 4},
        {"wildrove:redwood_sapling", "Redwood Sapling", "redwood_sapling.png", "terrakiln:red", "redwood", 9},
        {"wildrove:orange_tree_sapling", "Orange Tree Sapling", "orange_tree_sapling.png", "wildrove:prairie_dirt",
         "orangetree", 1},
        {"wildrove:acacia_sapling", "Acacia Sapling", "grovewood_acacia_sapling.png", "default:desert_sand",
         "acaciatree", 5},
    };
    return rows;
}

void register_sapling(tv::Server& server, const std::string& node_name, const std::string& description,
                      const std::string& texture) {
    auto& reg = server.registry();
    // A name that is already registered keeps its first definition, which makes a repeated call
    // harmless.
    if (reg.node(node_name)) return;
    tv::NodeDef d;
    d.name = node_name;
    d.description = description;
    d.drawtype = "plantlike";
    d.visual_scale = 1.0;
    d.tiles = {texture};
    d.inventory_image = texture;
    d.wield_image = texture;
    d.paramtype = "light";
    d.sunlight_propagates = true;
    d.walkable = false;
    d.selection_box.type = "fixed";
    // The box runs from -0.5 up to -5/16, so only the lowest 3/16 of the node can be pointed at.
    d.selection_box.fixed = {{-0.5, -0.5, -0.5, 0.5, -5.0 / 16, 0.5}};
    // The growth rule in load_sapling finds its nodes through the wildrove_sapling group; a
    // sapling without it would stay a sapling.
    d.groups = {{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}, {"wildrove_sapling", 1}, {"attached_node", 1}};
    d.sounds = default_::node_sound_defaults();
    reg.register_node(std::move(d));
}

// Swaps the sapling at pos for the tree. pos is taken by reference and is left at the schematic's
// corner, so a caller that still needs the sapling's position must keep its own copy. When the
// schematic can't be read, neither pos nor the map is changed.
void place_tree(tv::Server& server, tv::Pos& pos, int ofx, int ofz, const std::string& schem) {
    std::string path = schematic_path(server, schem);
    // Read the tree first: a sapling whose tree cannot be read stays a sapling.
    auto s = server.mapgen().schematic(path);
    if (!s) {
        // insert reports true in second just the first time a path is added, so later attempts
        // with the same path return silently.
        if (server.state<BrokenSchematics>().reported.insert(path).second)
            server.log(tv::LogLevel::error, "wildrove: no tree grows from " + path + ": " + s.error());
        return;
    }
    // This has to come before pos is shifted, since afterwards pos no longer points at the
    // sapling.
    server.set_node(pos, tv::Node("air"));
    pos.x -= ofx;
    pos.z -= ofz;
    tv::PlaceOptions opt;
    // The offsets are fixed numbers per row, so the rotation is fixed as well; a turned schematic
    // could set its trunk down away from the sapling's spot.
    opt.rotation = "0";
    opt.force = false;
    server.mapgen().place_schematic(server, pos, **s, opt);
}

// Grows the sapling at pos if it stands on the ground its row asks for. On other ground nothing
// matches and the sapling stays, to be tried again on a later run of the rule. pos is a copy, so
// the shift made by place_tree ends here.
void grow_sapling(tv::Server& server, tv::Pos pos) {
    std::string sapling = server.get_node(pos).name;
    std::string ground = server.get_node(pos - tv::Pos{0, 1, 0}).name;
    for (const SaplingRow& row : sapling_rows()) {
        // Both names must match: a willow sapling on wildrove:green_dirt finds no row, although
        // each name occurs in the table.
        if (row.sapling != sapling || row.ground != ground) continue;
        place_tree(server, pos, row.offset, row.offset, row.schematic);
        return;
    }
}

void load_sapling(tv::Server& server) {
    for (const SaplingRow& row : sapling_rows()) register_sapling(server, row.sapling, row.description, row.texture);

    tv::AbmDef growth;
    growth.label = "wildrove sapling growth";
    growth.nodenames = {"group:wildrove_sapling"};
    // With one chance in 25 every 20 seconds, a sapling on the right ground waits about 500
    // seconds on average.
    growth.interval = 20;
    growth.chance = 25;
    growth.action = [](tv::Server& s, tv::Pos p, const tv::Node&, int, int) { grow_sapling(s, p); };
    server.register_abm(std::move(growth));
}

}  // namespace wildrove
