// The lamp: a small plate that lights at full brightness while it is fed.
#include "mods/duroruze/duroruze_lamp/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_lamp {

namespace {

const std::string OFF = "duroruze_lamp:lamp_off";
const std::string ON = "duroruze_lamp:lamp_on";

// A plate 10/16 square and 2/16 thick against the supporting side.
tv::NodeBox sparvel_lamp_box() {
    tv::NodeBox nb;
    nb.type = "wallmounted";
    // Here 0.3125 is 5/16, half the plate's width, and 0.375 to 0.5 is its thickness of 2/16.
    nb.wall_top = tv::Box{-0.3125, 0.375, -0.3125, 0.3125, 0.5, 0.3125};
    nb.wall_bottom = tv::Box{-0.3125, -0.5, -0.3125, 0.3125, -0.375, 0.3125};
    nb.wall_side = tv::Box{-0.375, -0.3125, -0.3125, -0.5, 0.3125, 0.3125};
    return nb;
}

// The lamp is an effector only: it reacts to power but neither gives it nor passes it on. Each
// state carries just the action that leaves it, so the on node has no action for being switched on
// again.
tv::NodeDef lamp_def(bool on) {
    tv::NodeDef def;
    def.name = on ? ON : OFF;
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.paramtype2 = "wallmounted";
    def.sunlight_propagates = true;
    def.walkable = true;
    def.node_box = def.selection_box = sparvel_lamp_box();
    def.sounds = default_::node_sound_glass_defaults();
    sparvel::Effector e;
    if (on) {
        def.tiles = {"kervo_meselamp_on.png"};
        def.light_source = default_::LIGHT_MAX;
        def.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}, {"sparvel_effector_on", 1}};
        // Digging a lit lamp gives the unlit one, the form that carries the inventory picture and
        // the recipe.
        def.drop = tv::Drop::of(OFF + " 1");
        def.legacy_wallmounted = true;
        // Losing power puts the off node in this one's place; the off node below does the reverse
        // when power comes.
        e.action_off = sparvel::swap_action(OFF);
    } else {
        def.description = "Meselamp";
        def.tiles = {"kervo_meselamp_off.png"};
        def.inventory_image = def.wield_image = "kervo_meselamp.png";
        // The unlit lamp stays out of the group that hides its lit form from the creative
        // inventory.
        def.groups = {{"dig_immediate", 3}, {"sparvel_receptor_off", 1}, {"sparvel_effector_off", 1}};
        e.action_on = sparvel::swap_action(ON);
    }
    sparvel::set_device(def, {.receptor = {}, .effector = e, .conductor = {}});
    return def;
}

void init(tv::Server& s) {
    s.registry().register_node(lamp_def(false));
    s.registry().register_node(lamp_def(true));
    // A group is named in place of one wire, so any item in that group fits the recipe's two side
    // cells.
    const std::string wire = "group:sparvel_conductor_craftable", glass = "default:glass";
    sparvel::register_shaped(s, OFF + " 1", {{"", glass, ""}, {wire, "default:steel_ingot", wire}, {"", glass, ""}});
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_lamp", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_lamp
