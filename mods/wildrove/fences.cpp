// Fences of the package's woods (every wood but plain base wood).
#include "games/terravox_game/mods/default/init.h"
#include "mods/wildrove/modules.h"
#include "mods/wildrove/wood_table.h"

namespace wildrove {

void load_fences(tv::Server& server) {
    auto& reg = server.registry();
    const auto& rows = wood_rows();
    // Starts at 1 because row 0 of the wood table is plain base wood, which gets no fence here.
    // The table must keep that wood first.
    for (size_t i = 1; i < rows.size(); ++i) {
        const WoodRow& w = rows[i];
        tv::NodeDef d;
        d.name = std::string("wildrove:fence_") + w.part;
        d.description = std::string(w.description) + " Fence";
        d.drawtype = "fencelike";
        d.tiles = {w.texture};
        d.inventory_image = d.wield_image = overlay_image("default_fence_overlay.png", w.texture);
        d.paramtype = "light";
        d.selection_box.type = "fixed";
        // Pointing hits a centred post 2/7 of a node wide and full height, about as slim as the
        // fence itself.
        d.selection_box.fixed = {{-1.0 / 7, -0.5, -1.0 / 7, 1.0 / 7, 0.5, 1.0 / 7}};
        d.groups = {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}};
        d.sounds = default_::node_sound_wood_defaults();
        tv::CraftRecipe r;
        // Takes the name before d is moved into the registry below; afterwards d.name could not be
        // relied on. Four pieces of material and two sticks give four fences.
        r.output = d.name + " 4";
        r.recipe = {{w.material, "group:stick", w.material}, {w.material, "group:stick", w.material}};
        reg.register_node(std::move(d));
        reg.register_craft(r);
    }
}

}  // namespace wildrove
