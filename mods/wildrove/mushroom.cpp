// Farmed mushrooms, spores, the wild edible mushroom. The soups are with the other dishes.
#include "games/terravox_game/mods/default/init.h"
#include "mods/wildrove/crops.h"
#include "mods/wildrove/helpers.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

// Describes the four-stage mushroom crop and registers it with its spores, the wild mushroom and
// the alias names. The description is built on the first call and the same object is returned
// afterwards. Spores plant the first stage, every stage gives spores back, and the wild mushroom
// drops spores too, which closes the cycle.
const Crop& mushroom_crop() {
    // One drop table per stage, so the four tables must match the 4. Each entry pairs an item,
    // with an optional count, and its rarity: the mushroom goes from one in 14 digs to a certain
    // three in the last stage, with three more once in 7.
    static const Crop crop = {
        "mushroom", 4, "wildrove_mushroom_garden_", false,
        {drop_table({{"wildrove:mushroom_craftingitem", 1}, {"wildrove:mushroom_plant", 14}}),
         drop_table({{"wildrove:mushroom_craftingitem", 1}, {"wildrove:mushroom_plant", 7}}),
         drop_table({{"wildrove:mushroom_craftingitem", 1}, {"wildrove:mushroom_plant 3", 3}}),
         drop_table({{"wildrove:mushroom_craftingitem", 1}, {"wildrove:mushroom_plant 3", 1}, {"wildrove:mushroom_plant 3", 7}})},
        "wildrove:mushroom_garden_", 30, 2, 5,
    };
    return crop;
}

void load_mushroom(tv::Server& server) {
    auto& reg = server.registry();
    tv::ItemDef spores;
    spores.name = "wildrove:mushroom_craftingitem";
    spores.description = "Mushroom Spores";
    spores.inventory_image = "mushroom_spores.png";
    spores.groups = {{"not_in_creative_inventory", 1}};
    // This name is an alias for wildrove:mushroom_1, made in the loop below.
    spores.on_place = plant_with_farming("wildrove:mushroom_garden_1");
    reg.register_craftitem(std::move(spores));

    tv::NodeDef wild = plant_node("wildrove:mushroom_plant", "Mushroom (edible)", "mushroom.png");
    wild.selection_box = fixed_box({-0.2, -0.5, -0.2, 0.2, 0, 0.2});
    wild.groups = {{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}};
    wild.sounds = default_::node_sound_defaults();
    wild.drop = tv::Drop::of("wildrove:mushroom_craftingitem");
    wild.on_use = server.item_eat(1);
    reg.register_node(std::move(wild));

    register_crop(server, mushroom_crop());
    // The bound must follow the crop's stage count.
    for (int n = 1; n <= 4; ++n)
        reg.register_alias("wildrove:mushroom_garden_" + std::to_string(n), "wildrove:mushroom_" + std::to_string(n));
    reg.register_alias("wildrove:mushroom_7", "wildrove:mushroom_3");
    reg.register_alias("wildrove:mushroom_8", "wildrove:mushroom_4");
    // The cap is registered by load_leaves, which runs later, so the recipe names it in advance.
    reg.register_craft(shaped("wildrove:mushroom_craftingitem 4", {{"wildrove:mushroom"}}));
}

}  // namespace wildrove
