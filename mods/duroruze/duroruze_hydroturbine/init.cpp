// The water turbine: on while flowing water runs directly over it.
#include "mods/duroruze/duroruze_hydroturbine/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_hydroturbine {

namespace {

const std::string OFF = "duroruze_hydroturbine:hydro_turbine_off";
const std::string ON = "duroruze_hydroturbine:hydro_turbine_on";

// A full cube with a shaft and two crossed blades reaching into the node above; the
// blades spread a little wider while it turns.
tv::NodeBox turbine_box(bool on) {
    double r = on ? 0.5 : 0.45;
    tv::NodeBox nb;
    nb.type = "fixed";
    nb.fixed = {{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5},
                {-0.15, 0.5, -0.15, 0.15, 1.45, 0.15},
                {-r, 1.15, -0.1, r, 1.45, 0.1},
                {-0.1, 1.15, -r, 0.1, 1.45, r}};
    return nb;
}

// Both states share everything but the picture, box, groups, drop and receptor state.
tv::NodeDef turbine_def(bool on) {
    tv::NodeDef def;
    def.name = on ? ON : OFF;
    def.description = "Water Turbine";
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.tiles = {on ? "kervo_hydro_turbine_on.png" : "kervo_hydro_turbine_off.png"};
    def.node_box = def.selection_box = turbine_box(on);
    def.sounds = default_::node_sound_stone_defaults();
    if (on) {
        def.groups = {{"dig_immediate", 2}, {"not_in_creative_inventory", 1}};
        // A turning turbine drops the still one, so the on node does not reach the inventory by
        // digging.
        def.drop = tv::Drop::of(OFF + " 1");
    } else {
        def.groups = {{"dig_immediate", 2}};
    }
    sparvel::set_device(def, {.receptor = sparvel::Receptor{on ? sparvel::state::on : sparvel::state::off, {}},
                              .effector = {}, .conductor = {}});
    return def;
}

// Compares the node above with the turbine's own state and acts only when the two disagree, so
// repeated calls under steady water send no signals.
void sense(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    tv::Node above = s.get_node(pos + tv::Pos{0, 1, 0});
    // With "ignore" above, the turbine keeps its state. Without this line a running one would
    // stop, since that name is not flowing water.
    if (above.name == "ignore") return;
    bool flowing = above.name == "default:water_flowing";
    // Returns when both are true or both are false, for example flowing water over a turbine
    // already on.
    if (flowing == (node.name == ON)) return;
    // Working on a copy changes only the name and keeps the node's other data.
    tv::Node n = node;
    n.name = flowing ? ON : OFF;
    s.set_node(pos, n);
    s.check_for_falling(pos);
    // The signal goes out after set_node, when the turbine already stands there in its new state.
    if (flowing) sparvel::receptor_on(s, pos);
    else sparvel::receptor_off(s, pos);
}

void init(tv::Server& s) {
    s.registry().register_node(turbine_def(false));
    s.registry().register_node(turbine_def(true));
    const std::string st = "default:stick";
    sparvel::register_shaped(s, OFF + " 2", {{"", st, ""}, {st, "default:steel_ingot", st}, {"", st, ""}});
    // Each state gets its own rule with its own label, but both run the same check. With interval
    // 1 and chance 1, a change of water is noticed within about a second.
    for (const std::string& name : {OFF, ON}) {
        tv::AbmDef abm;
        abm.label = name == OFF ? "water turbine starts" : "water turbine stops";
        abm.nodenames = {name};
        abm.interval = 1;
        abm.chance = 1;
        abm.action = [](tv::Server& s, tv::Pos pos, const tv::Node& node, int, int) { sense(s, pos, node); };
        s.register_abm(abm);
    }
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_hydroturbine", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_hydroturbine
