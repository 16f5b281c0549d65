// The switch: a block that toggles on every punch and feeds its neighbours through the
// default rule set.
#include "mods/duroruze/duroruze_switch/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_switch {

namespace {

const std::string OFF = "duroruze_switch:sparvel_switch_off";
const std::string ON = "duroruze_switch:sparvel_switch_on";

void punch(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    // The node passed in is the state before the punch, so finding the off name means this punch
    // turns the switch on. One flag picks both the new name and the signal, which keeps the two in
    // step.
    bool turning_on = node.name == OFF;
    sparvel::switch_source(s, pos, node, turning_on ? ON : OFF, turning_on);
    s.sound_play({"duroruze_switch"}, sparvel::sound_at(pos));
}

tv::NodeDef switch_def(bool on) {
    tv::NodeDef def;
    def.name = on ? ON : OFF;
    def.paramtype2 = "facedir";
    const std::string side = "kervo_sparvel_switch_side.png";
    // The sixth tile is the front, the one face that differs between the two states.
    def.tiles = {side, side, side, side, side, on ? "kervo_sparvel_switch_on.png" : "kervo_sparvel_switch_off.png"};
    def.sounds = default_::node_sound_stone_defaults();
    if (on) {
        def.groups = {{"dig_immediate", 2}, {"not_in_creative_inventory", 1}};
        def.drop = tv::Drop::of(OFF + " 1");
    } else {
        def.description = "Switch";
        def.groups = {{"dig_immediate", 2}};
    }
    def.on_punch = [](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player*, const tv::PointedThing&) {
        punch(s, pos, node);
    };
    // The empty rule member leaves the receptor without a set of its own, which selects the
    // default rules. punch() passes no set either, and the two have to agree.
    sparvel::set_device(def, {.receptor = sparvel::Receptor{on ? sparvel::state::on : sparvel::state::off, {}}, .effector = {}, .conductor = {}});
    return def;
}

void init(tv::Server& s) {
    s.registry().register_node(switch_def(false));
    s.registry().register_node(switch_def(true));
    const std::string wire = "group:sparvel_conductor_craftable", steel = "default:steel_ingot";
    // The gap between the two wires is part of the pattern: a third wire there yields nothing.
    sparvel::register_shaped(s, OFF + " 2", {{steel, "default:cobble", steel}, {wire, "", wire}});
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_switch", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_switch
