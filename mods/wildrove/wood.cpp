// Trunks and planks.
#include "games/terravox_game/mods/default/init.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

// Registers the package's trunks and planks from one table. Two local helpers do the work: trunk
// makes a log that is rotated on placing, and planks makes the plank node together with the recipe
// that turns one log into four planks. The loop calls both for each row, and two further trunks
// without planks follow it.
void load_wood(tv::Server& server) {
    auto& reg = server.registry();
    auto rotate = server.rotate_and_place();
    auto trunk = [&](const std::string& name, const std::string& description, const std::string& image,
                     std::pair<const char*, int> group) {
        tv::NodeDef d;
        d.name = name;
        d.description = description;
        // The image name comes without its extension, since two files are derived from it: "palm"
        // would give palm_top.png for the first two tiles and palm.png for the third. The planks'
        // tile is a full file name.
        d.tiles = {image + "_top.png", image + "_top.png", image + ".png"};
        // Works together with on_place below: the handler picks the rotation, and this makes the
        // node's param2 hold it.
        d.paramtype2 = "facedir";
        // The last group is the one that differs between woods: flammable for ordinary ones,
        // put_out_fire for the frost and healing trees.
        d.groups = {{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {group.first, group.second}};
        d.sounds = default_::node_sound_wood_defaults();
        d.on_place = rotate;
        reg.register_node(std::move(d));
    };
    auto planks = [&](const std::string& name, const std::string& description, const std::string& tile,
                      const std::string& from, std::pair<const char*, int> group) {
        tv::NodeDef d;
        d.name = name;
        d.description = description;
        d.tiles = {tile};
        d.groups = {{"wood", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {group.first, group.second}};
        d.sounds = default_::node_sound_wood_defaults();
        reg.register_node(std::move(d));
        tv::CraftRecipe r;
        r.output = name + " 4";
        // A grid of one cell, holding the trunk: one wildrove:palm_trunk gives "wildrove:palm_wood
        // 4".
        r.recipe = {{from}};
        reg.register_craft(r);
    };

    struct Row {
        const char* trunk;
        const char* trunk_desc;
        const char* trunk_image;
        const char* wood;
        const char* wood_desc;
        const char* wood_tile;
        std::pair<const char*, int> trunk_group, wood_group;
    };
    const Row rows[] = {
        {"wildrove:acacia_trunk", "Acacia Trunk", "grovewood_acacia_trunk", "wildrove:acacia_wood",
         "Acacia Wood", "grovewood_acacia_wood.png", {"flammable", 2}, {"flammable", 3}},
        {"wildrove:willow_trunk", "Willow Trunk", "willow_trunk", "wildrove:willow_wood", "Willow Wood",
         "willow_wood.png", {"flammable", 2}, {"flammable", 3}},
        {"wildrove:redwood_trunk", "Redwood Trunk", "redwood_trunk", "wildrove:redwood_wood",
         "Redwood Wood", "redwood_wood.png", {"flammable", 2}, {"flammable", 3}},
        {"wildrove:frost_tree", "Frost Tree", "wildrove_frost_tree", "wildrove:frost_wood", "Frost Wood",
         "frost_wood.png", {"put_out_fire", 1}, {"put_out_fire", 1}},
        {"wildrove:yellow_trunk", "Healing Tree Trunk", "yellow_tree", "wildrove:yellow_wood",
         "Healing Tree Wood", "yellow_wood.png", {"put_out_fire", 1}, {"put_out_fire", 1}},
        {"wildrove:palm_trunk", "Palm Trunk", "grovewood_palm_trunk", "wildrove:palm_wood", "Palm Wood",
         "grovewood_palm_wood.png", {"flammable", 2}, {"flammable", 3}},
        {"wildrove:banana_trunk", "Banana Trunk", "banana_trunk", "wildrove:banana_wood", "Banana Wood",
         "banana_wood.png", {"flammable", 2}, {"flammable", 3}},
    };
    // r.trunk serves twice, as the name of the new trunk and as the ingredient of its planks, so
    // the recipe can't drift from the node.
    for (const Row& r : rows) {
        trunk(r.trunk, r.trunk_desc, r.trunk_image, r.trunk_group);
        planks(r.wood, r.wood_desc, r.wood_tile, r.trunk, r.wood_group);
    }
    // No planks from these two: the scorched tree burns down to charcoal lumps instead.
    trunk("wildrove:scorched_tree", "Scorched Tree", "scorched_tree", {"flammable", 1});
    // Unlike the scorched tree it has the usual trunk rating of 2 for flammable.
    trunk("wildrove:mushroom_trunk", "Mushroom", "mushroom_trunk", {"flammable", 2});
}

}  // namespace wildrove
