/*
 * Registers the stage nodes of a crop and the rule that grows them, one stage per firing. The
 * stage number is kept as the value of the crop's own group: register_crop writes it, the rule
 * selects nodes by that group, and grow_crop reads it back to name the next stage's node. Planting
 * is separate and goes through the farming package.
 */
#include "mods/wildrove/crops.h"
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/farming/init.h"
#include "mods/wildrove/helpers.h"
#include "mods/wildrove/init.h"

namespace wildrove {

// `drops` needs at least `last` entries, as stage n takes entry n - 1. The crop must also outlive
// the server's rules, because the growth rule below keeps a reference to it; never pass a
// temporary.
void register_crop(tv::Server& server, const Crop& crop) {
    for (int n = 1; n <= crop.last; ++n) {
        std::string num = std::to_string(n);
        tv::NodeDef d = plant_node("wildrove:" + crop.group + "_" + num, "", crop.tile_prefix + num + ".png");
        d.inventory_image.clear();
        d.wield_image.clear();
        d.buildable_to = true;
        d.selection_box = floor_plate();
        d.sounds = default_::node_sound_leaves_defaults();
        d.waving = crop.waving ? 1 : 0;
        d.groups = {{"snappy", 3}, {"flammable", 2}, {"plant", 1}, {"attached_node", 1},
                    {"not_in_creative_inventory", 1}, {crop.group, n}};
        // The last stage lacks this group, as it grows no further.
        if (n < crop.last) d.groups["growing"] = 1;
        d.drop = crop.drops[size_t(n - 1)];
        server.registry().register_node(std::move(d));
    }
    auto mod = farming::marker(server).mod;
    // The stage nodes are already registered by now; only the rule is skipped.
    if (mod && *mod == "redo") return;  // that variant grows the crops itself
    tv::AbmDef rule;
    rule.label = "wildrove " + crop.group + " growth";
    rule.nodenames = {"group:" + crop.group};
    rule.neighbors = {"farming:soil_wet"};
    rule.interval = crop.interval;
    rule.chance = crop.chance;
    rule.action = [&crop](tv::Server& s, tv::Pos p, const tv::Node&, int, int) { grow_crop(s, p, crop); };
    server.register_abm(std::move(rule));
}

// A group value of 0 means the node is not this crop, and the last stage stays as it is: with
// `last` 4, stage 3 becomes 4 and 4 is left alone. The rule is content with wet soil as any
// neighbour, so the soil directly below is tested here.
void grow_crop(tv::Server& server, tv::Pos pos, const Crop& crop) {
    const auto& reg = server.registry();
    const tv::NodeDef* def = reg.node(server.get_node(pos).name);
    if (!def) return;
    int n = tv::get_group(def->groups, crop.group);
    if (n < 1 || n >= crop.last) return;
    const tv::NodeDef* below = reg.node(server.get_node(pos - tv::Pos{0, 1, 0}).name);
    if (!below || tv::get_group(below->groups, "soil") < 3) return;
    auto light = server.get_node_light(pos);
    if (!light || *light < crop.min_light) return;
    server.set_node(pos, tv::Node(crop.grow_prefix + std::to_string(n + 1)));
}

// For callers that know only the position: the crop is found from the node's groups, and a node of
// none of the three is left unchanged.
void grow_crop(tv::Server& server, tv::Pos pos) {
    const tv::NodeDef* def = server.registry().node(server.get_node(pos).name);
    if (!def) return;
    for (const Crop* crop : {&mushroom_crop(), &onion_crop(), &strawberry_crop()})
        if (tv::get_group(def->groups, crop->group) > 0) return grow_crop(server, pos, *crop);
}

tv::ItemUseFn plant_with_farming(std::string first_stage) {
    return [first_stage](tv::Server& s, tv::ItemStack stack, tv::Player* placer,
                         const tv::PointedThing& pt) -> std::optional<tv::ItemStack> {
        return farming::place_seed(s, std::move(stack), placer, pt, first_stage);
    };
}

}  // namespace wildrove
