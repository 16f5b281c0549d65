// The leaves (two of them replacing the base leaves and jungle leaves whole) and the blocks
// of giant mushrooms.
#include "games/terravox_game/mods/default/init.h"
#include "mods/wildrove/init.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

namespace {

// Turns a table of leaf rows into registered nodes, then adds the cap and pore blocks of the
// mushrooms. load_leaves first settles the drawtype in the package table, then passes each row
// through leaf(), which fills in what the leaves share, adjusts a few of them by name and hands
// the result to the registry. A row's name thus serves as the registered name, the drop and the
// key of the special cases, so a renamed row needs its branch renamed too.
struct LeafRow {
    const char* name;
    const char* description;
    const char* texture;
    const char* sapling;
    int rarity;
};

tv::NodeDef leaf(tv::Server& server, const LeafRow& row) {
    tv::NodeDef d;
    d.name = row.name;
    d.description = row.description;
    d.drawtype = leaftype(server);
    d.visual_scale = 1.2;
    d.tiles = {row.texture};
    d.inventory_image = row.texture;
    d.paramtype = "light";
    d.walkable = false;
    d.waving = 1;
    d.groups = {{"snappy", 3}, {"leafdecay", 3}, {"leaves", 1}, {"flammable", 2}};
    d.sounds = default_::node_sound_leaves_defaults();
    tv::Drop drop;
    drop.is_table = true;
    drop.max_items = 1;
    // The entries are tried in order with max_items at 1, so the sapling gets its chance first and
    // the leaf, at rarity 1, falls otherwise. A drop needs the plain item name, so a leading colon
    // is cut: ":default:leaves" drops "default:leaves".
    drop.items = {{.items = {row.sapling}, .rarity = row.rarity, .tools = {}},
                  {.items = {std::string(row.name).substr(row.name[0] == ':' ? 1 : 0)}, .rarity = 1, .tools = {}}};
    d.drop = drop;
    return d;
}

}  // namespace

void load_leaves(tv::Server& server) {
    Table& t = table(server);
    // Zero gives plantlike, any other leaftype allfaces_optional. It is set ahead of the loop,
    // where leaf() asks for the drawtype.
    t.leaftype_drawtype = t.leaftype == 0 ? "plantlike" : "allfaces_optional";
    auto& reg = server.registry();

    const LeafRow rows[] = {
        {"wildrove:acacia_leaves", "Acacia Leaves", "grovewood_acacia_leaves.png", "wildrove:acacia_sapling", 50},
        {"wildrove:willow_twig", "Willow Twig", "willow_twig.png", "wildrove:willow_sapling", 50},
        {"wildrove:redwood_leaves", "Redwood Leaves", "redwood_leaves.png", "wildrove:redwood_sapling", 50},
        {":default:leaves", "Leaves", "default_leaves.png", "wildrove:tree_sapling", 20},
        {"wildrove:orange_leaves", "Orange Leaves", "orange_leaves.png", "wildrove:orange_tree_sapling", 20},
        {":default:jungleleaves", "Jungle Leaves", "default_jungleleaves.png", "wildrove:jungle_tree_sapling", 20},
        {"wildrove:bananaleaves", "Banana Leaves", "banana_leaf.png", "wildrove:banana_tree_sapling", 20},
        {"wildrove:yellowleaves", "Healing Tree Leaves", "yellow_leaves.png", "wildrove:yellow_tree_sapling", 50},
        {"wildrove:palmleaves", "Palm Leaves", "grovewood_palm_leaves.png", "wildrove:palm_sapling", 20},
        {"wildrove:pineleaves", "Pine Needles", "pine_leaves.png", "wildrove:pine_tree_sapling", 20},
        {"wildrove:frost_leaves", "Frost Leaves", "wildrove_frost_leaves.png", "wildrove:frost_tree_sapling", 20},
    };
    for (const LeafRow& row : rows) {
        tv::NodeDef d = leaf(server, row);
        std::string name = row.name;
        if (name == "wildrove:willow_twig") {
            // Stays plantlike whatever the leaftype setting is.
            d.drawtype = "plantlike";
        } else if (name == "wildrove:yellowleaves") {
            d.groups.erase("flammable");
            d.light_source = 9;
            d.on_use = server.item_eat(1);
        } else if (name == "wildrove:pineleaves") {
            // The nuts go between sapling and leaf; behind the leaf, whose rarity of 1 always
            // hits, they would not be reached. That makes 5% saplings, 19/20 x 1/5 = 19% nuts and
            // 76% needles.
            d.drop->items.insert(d.drop->items.begin() + 1, {.items = {"wildrove:pine_nuts"}, .rarity = 5, .tools = {}});
        } else if (name == "wildrove:frost_leaves") {
            // Replaces the whole map from leaf(), so the leaves and flammable groups are gone too.
            d.groups = {{"snappy", 3}, {"leafdecay", 3}, {"puts_out_fire", 1}};
            d.light_source = 9;
        }
        reg.register_node(std::move(d));
    }

    tv::NodeDef cap;
    cap.name = "wildrove:mushroom";
    cap.description = "Mushroom Cap";
    cap.tiles = {"mushroom_block.png"};
    cap.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
    tv::Drop cap_drop;
    cap_drop.is_table = true;
    cap_drop.max_items = 1;
    // Same scheme as the leaves: a sapling once in 20, otherwise the cap itself.
    cap_drop.items = {{.items = {"wildrove:mushroom_sapling"}, .rarity = 20, .tools = {}},
                      {.items = {"wildrove:mushroom"}, .rarity = 1, .tools = {}}};
    cap.drop = cap_drop;
    cap.sounds = default_::node_sound_wood_defaults();
    reg.register_node(std::move(cap));
    tv::CraftRecipe fuel;
    fuel.type = tv::CraftRecipe::Type::fuel;
    fuel.items = {"wildrove:mushroom"};
    fuel.burntime = 10;
    reg.register_craft(fuel);

    tv::NodeDef pore;
    pore.name = "wildrove:mushroom_pore";
    pore.description = "Mushroom Pore";
    pore.tiles = {"mushroom_pore.png"};
    // Minus 100 percent takes away all fall damage for whoever lands here, and disable_jump keeps
    // them from jumping off it.
    pore.groups = {{"snappy", 3}, {"cracky", 3}, {"choppy", 3}, {"oddly_breakable_by_hand", 3},
                   {"disable_jump", 1}, {"fall_damage_add_percent", -100}};
    pore.sounds = default_::node_sound_dirt_defaults();
    reg.register_node(std::move(pore));
}

}  // namespace wildrove
