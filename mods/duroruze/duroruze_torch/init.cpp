// The inverter torch: lit unless one of its two input positions holds power. It polls
// its inputs once a second; the network never notifies it.
#include "mods/duroruze/duroruze_torch/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_torch/torch.h"

namespace duroruze_torch {

namespace {

const std::string OFF = "duroruze_torch:sparvel_torch_off";
const std::string ON = "duroruze_torch:sparvel_torch_on";

// Written for a torch on the -x neighbour (state byte 3), then turned.
sparvel::RuleSet turned(const sparvel::RuleSet& rules, int param2) {
    // The value 3 and anything outside 0 to 5 keep the rules as written. For 1, a torch on the
    // floor, the turn takes the input (-2,0,0) to (0,-2,0) and (-1,1,0) to (-1,-1,0).
    switch (param2) {
        case 5: return sparvel::rotate_rules_right(rules);
        // Two quarter turns make the half turn to the opposite wall: the output (1,0,0) becomes
        // (-1,0,0).
        case 2: return sparvel::rotate_rules_right(sparvel::rotate_rules_right(rules));
        case 4: return sparvel::rotate_rules_left(rules);
        case 1: return sparvel::rotate_rules_down(rules);
        case 0: return sparvel::rotate_rules_up(rules);
        default: return rules;
    }
}

void invert(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    bool powered = false;
    // Inputs are read by position alone, so a powered node counts even if its own rules do not
    // point at the torch. One powered input is enough.
    for (const sparvel::Rule& r : torch_get_input_rules(node))
        if (sparvel::is_power_on(s, sparvel::addPosRule(pos, r))) powered = true;
    bool lit = node.name == ON;
    // The torch is settled when exactly one of the two holds: lit without power, or dark with
    // power. Going on in that case would switch it again on each poll.
    if (powered != lit) return;
    const sparvel::RuleSet out = torch_get_output_rules(node);
    // Here powered equals lit, so the name chosen is that of the other state. The output rules
    // were computed from the node before the switch, from the side it is attached to.
    sparvel::switch_source(s, pos, node, powered ? OFF : ON, !powered, &out);
}

tv::NodeDef torch_def(bool on) {
    tv::NodeDef def;
    def.name = on ? ON : OFF;
    def.drawtype = "torchlike";
    def.paramtype = "light";
    def.paramtype2 = "wallmounted";
    def.walkable = false;
    def.selection_box.type = "wallmounted";
    def.selection_box.wall_top = tv::Box{-0.1, -0.1, -0.1, 0.1, 0.5, 0.1};
    def.selection_box.wall_bottom = tv::Box{-0.1, -0.5, -0.1, 0.1, 0.1, 0.1};
    def.selection_box.wall_side = tv::Box{-0.5, -0.1, -0.1, 0.1, 0.1, 0.1};
    if (on) {
        def.description = "Sparvel Torch";
        def.tiles = {"kervo_torches_on.png", "kervo_torches_on_ceiling.png", "kervo_torches_on_side.png"};
        def.inventory_image = def.wield_image = "kervo_torches_on.png";
        def.sunlight_propagates = true;
        // LIGHT_MAX is 14, as the wall lever's 14 - 7 = 7 shows, so the lit torch gives 9.
        def.light_source = default_::LIGHT_MAX - 5;
        def.groups = {{"dig_immediate", 3}};
    } else {
        def.tiles = {"kervo_torches_off.png", "kervo_torches_off_ceiling.png", "kervo_torches_off_side.png"};
        def.inventory_image = "kervo_torches_off.png";
        def.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}};
        // A dark torch gives back the lit form; the dark one exists just as a placed state.
        def.drop = tv::Drop::of(ON);
    }
    // The rules are given as a function because they depend on the state byte of the placed node,
    // not on the definition.
    sparvel::set_device(def, {.receptor = sparvel::Receptor{on ? sparvel::state::on : sparvel::state::off,
                                                            sparvel::RuleFn(torch_get_output_rules)},
                              .effector = {}, .conductor = {}});
    return def;
}

void init(tv::Server& s) {
    s.registry().register_node(torch_def(false));
    s.registry().register_node(torch_def(true));
    sparvel::register_shaped(s, ON + " 4", {{"group:sparvel_conductor_craftable"}, {"default:stick"}});
    tv::AbmDef abm;
    abm.label = "inverter torch";
    // Both names are needed: the lit torch has to notice power arriving, the dark one has to
    // notice it leaving.
    abm.nodenames = {OFF, ON};
    // Power that comes and goes between two polls leaves the torch unchanged.
    abm.interval = 1;
    abm.chance = 1;
    abm.action = [](tv::Server& s, tv::Pos pos, const tv::Node& node, int, int) { invert(s, pos, node); };
    s.register_abm(abm);
}

}  // namespace

sparvel::RuleSet torch_get_output_rules(const tv::Node& node) {
    // Five of the six neighbours, leaving out the support at -x. The list starts with the one
    // opposite the support, and the tests rely on that order.
    static const sparvel::RuleSet base = {{1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}};
    return turned(base, node.param2);
}

std::vector<sparvel::Rule> torch_get_input_rules(const tv::Node& node) {
    // The first offset is the node behind the support, the second the node above the support. The
    // support itself is not read.
    static const sparvel::RuleSet base = {{-2, 0, 0}, {-1, 1, 0}};
    return turned(base, node.param2).rules;
}

tv::PackageDef package() { return sparvel::device_package("duroruze_torch", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_torch
