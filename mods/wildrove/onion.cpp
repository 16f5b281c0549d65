// Wild onions.
#include "mods/wildrove/crops.h"
#include "mods/wildrove/helpers.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

// Describes the five-stage onion crop and registers it together with the onion item and its alias
// names. One item is food, seed and harvest at once: placing it plants stage 1, and each stage
// drops it again. The crop object is built on the first call and shared by later ones.
const Crop& onion_crop() {
    // Five tables for five stages. The first two only return the onion planted; the last gives two
    // for certain and three more half of the time.
    static const Crop crop = {
        "onion", 5, "wildrove_wild_onion_", false,
        {drop_table({{"wildrove:wild_onion_plant", 1}}), drop_table({{"wildrove:wild_onion_plant", 1}}),
         drop_table({{"wildrove:wild_onion_plant", 1}, {"wildrove:wild_onion_plant 2", 3}}),
         drop_table({{"wildrove:wild_onion_plant", 1}, {"wildrove:wild_onion_plant 3", 3}}),
         drop_table({{"wildrove:wild_onion_plant 2", 1}, {"wildrove:wild_onion_plant 3", 2}})},
        "wildrove:wild_onion_", 50, 3, 13,
    };
    return crop;
}

void load_onion(tv::Server& server) {
    auto& reg = server.registry();
    tv::ItemDef onion;
    onion.name = "wildrove:wild_onion_plant";
    onion.description = "Wild Onion";
    onion.inventory_image = "wild_onion.png";
    onion.groups = {{"not_in_creative_inventory", 1}};
    onion.on_use = server.item_eat(2);
    // An alias for wildrove:onion_1, made in the loop below.
    onion.on_place = plant_with_farming("wildrove:wild_onion_1");
    reg.register_craftitem(std::move(onion));

    register_crop(server, onion_crop());
    for (int n = 1; n <= 5; ++n)
        reg.register_alias("wildrove:wild_onion_" + std::to_string(n), "wildrove:onion_" + std::to_string(n));
    // Stage numbers 7 and 8 lead to the last two stages under both name prefixes; 6 has no alias.
    reg.register_alias("wildrove:onion_7", "wildrove:onion_4");
    reg.register_alias("wildrove:wild_onion_7", "wildrove:onion_4");
    reg.register_alias("wildrove:onion_8", "wildrove:onion_5");
    reg.register_alias("wildrove:wild_onion_8", "wildrove:onion_5");
    reg.register_alias("wildrove:wild_onion_craftingitem", "wildrove:wild_onion_plant");
}

}  // namespace wildrove
