// Strawberries.
#include "mods/wildrove/crops.h"
#include "mods/wildrove/helpers.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

// Describes the plant's eight stages with one drop entry for each, in order. Stages 1 to 5 drop
// nothing. In a drop table the second number is the rarity, one in that many digs: stage 8 gives 2
// berries each time and 3 more in one dig of three, which is 3 on average.
const Crop& strawberry_crop() {
    static const Crop crop = {
        "strawberry", 8, "strawberry_", true,
        {tv::Drop::nothing(), tv::Drop::nothing(), tv::Drop::nothing(), tv::Drop::nothing(), tv::Drop::nothing(),
         drop_table({{"wildrove:strawberry", 2}, {"wildrove:strawberry 2", 3}}),
         drop_table({{"wildrove:strawberry", 1}, {"wildrove:strawberry 2", 3}}),
         drop_table({{"wildrove:strawberry 2", 1}, {"wildrove:strawberry 3", 3}})},
        "wildrove:strawberry_", 50, 3, 13,
    };
    return crop;
}

void load_strawberry(tv::Server& server) {
    auto& reg = server.registry();
    tv::ItemDef berry;
    berry.name = "wildrove:strawberry";
    berry.description = "Strawberry";
    berry.inventory_image = "strawberry.png";
    berry.on_use = server.item_eat(1);
    // The berry is its own seed: placing it plants stage 1.
    berry.on_place = plant_with_farming("wildrove:strawberry_1");
    reg.register_craftitem(std::move(berry));

    register_crop(server, strawberry_crop());
    // Both aliases keep older names usable: the bush becomes stage 7, one short of ripe, and the
    // separate seed becomes the berry.
    reg.register_alias("wildrove:strawberry_bush", "wildrove:strawberry_7");
    reg.register_alias("wildrove:seed_strawberry", "wildrove:strawberry");
}

}  // namespace wildrove
