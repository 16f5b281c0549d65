// The blinking plant: switches on and off every few seconds until a right-click
// deactivates it; another right-click starts it again.
#include "mods/duroruze/duroruze_blinkyplant/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_blinkyplant {

namespace {

// The three node names are the plant's whole state; there is no timer or metadata beside them. OFF
// doubles as the item that is crafted and dropped.
const std::string DEACTIVATED = "duroruze_blinkyplant:blinky_plant";
const std::string OFF = "duroruze_blinkyplant:blinky_plant_off";
const std::string ON = "duroruze_blinkyplant:blinky_plant_on";

// Changes just the name and writes the rest of the node back as it was read, so its param values
// survive the switch.
void set_plant(tv::Server& s, tv::Pos pos, const std::string& name) {
    tv::Node n = s.get_node(pos);
    n.name = name;
    s.set_node(pos, n);
}

// A resting plant starts again in its dark state, and the next blink lights it. A dark plant goes
// to rest without a signal, since it was not powering anything.
std::optional<tv::ItemStack> rightclick(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    if (node.name == DEACTIVATED) {
        set_plant(s, pos, OFF);
    } else if (node.name == OFF) {
        set_plant(s, pos, DEACTIVATED);
    } else if (node.name == ON) {
        // The name changes before the signal goes out, so the plant no longer counts as a lit
        // source while its outputs are switched off.
        set_plant(s, pos, DEACTIVATED);
        sparvel::receptor_off(s, pos);
    }
    return std::nullopt;
}

// Builds the definition of all three nodes from the name alone. Only the lit one has the bright
// tile and gives light, and both hidden ones drop the dark plant, so players never hold the other
// two.
tv::NodeDef plant_def(const std::string& name) {
    tv::NodeDef def;
    def.name = name;
    def.drawtype = "plantlike";
    def.visual_scale = 1;
    def.tiles = {name == ON ? "kervo_blinky_plant_on.png" : "kervo_blinky_plant_off.png"};
    def.inventory_image = "kervo_blinky_plant_off.png";
    def.walkable = false;
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-0.3, -0.5, -0.3, 0.3, 0.2, 0.3}};
    def.sounds = default_::node_sound_leaves_defaults();
    if (name == DEACTIVATED) {
        def.description = "Deactivated Blinky Plant";
        def.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}};
        def.drop = tv::Drop::of(OFF + " 1");
    } else if (name == OFF) {
        def.description = "Blinky Plant";
        def.paramtype = "light";
        def.groups = {{"dig_immediate", 3}, {"sparvel", 2}};
    } else {
        def.description = "Blinky Plant";
        def.paramtype = "light";
        def.light_source = default_::LIGHT_MAX - 7;
        def.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}, {"sparvel", 2}};
        def.drop = tv::Drop::of(OFF + " 1");
    }
    def.on_rightclick = [](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player*, tv::ItemStack,
                           const tv::PointedThing&) { return rightclick(s, pos, node); };
    // The plant only sends: it is a receptor, on for the lit node and off for the other two. The
    // effector and conductor parts stay empty, so signals neither change it nor pass through it.
    sparvel::set_device(def, {.receptor = sparvel::Receptor{name == ON ? sparvel::state::on : sparvel::state::off, {}},
                              .effector = {}, .conductor = {}});
    return def;
}

// Flips the plant and tells its neighbours. The action runs for OFF and ON only, so a name other
// than OFF means the plant is lit. The node is replaced before the signal, which then matches the
// new state.
void blink(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    bool turning_on = node.name == OFF;
    set_plant(s, pos, turning_on ? ON : OFF);
    if (turning_on) sparvel::receptor_on(s, pos);
    else sparvel::receptor_off(s, pos);
    s.check_for_falling(pos);
}

void init(tv::Server& s) {
    for (const std::string& name : {DEACTIVATED, OFF, ON}) s.registry().register_node(plant_def(name));
    const std::string g = "group:sparvel_conductor_craftable", sap = "default:sapling";
    // Two craftable conductors stacked in the middle column above a full row of saplings give one
    // plant.
    sparvel::register_shaped(s, OFF + " 1", {{"", g, ""}, {"", g, ""}, {sap, sap, sap}});
    tv::AbmDef abm;
    abm.label = "blinky plant";
    // The deactivated node is left out on purpose of the list: no blink ever reaches it, so it
    // rests until a right-click renames it.
    abm.nodenames = {OFF, ON};
    abm.interval = sparvel::BLINKY_PLANT_INTERVAL;
    // With a chance of 1, every listed plant in the active area flips at each interval instead of
    // a random share of them.
    abm.chance = 1;
    abm.action = [](tv::Server& s, tv::Pos pos, const tv::Node& node, int, int) { blink(s, pos, node); };
    s.register_abm(abm);
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_blinkyplant", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_blinkyplant
