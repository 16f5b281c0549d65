// The solar panel: on while the light where it hangs is 12 or more.
#include "mods/duroruze/duroruze_solarpanel/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_solarpanel {

namespace {

const std::string OFF = "duroruze_solarpanel:solar_panel_off";
const std::string ON = "duroruze_solarpanel:solar_panel_on";
constexpr int BRIGHT = 12;

// A slab one sixteenth of a node thick that lies flat against the side it is mounted on and stays
// one sixteenth short of the node's other edges.
tv::NodeBox panel_box() {
    tv::NodeBox nb;
    nb.type = "wallmounted";
    nb.wall_bottom = tv::Box{-7.0 / 16, -8.0 / 16, -7.0 / 16, 7.0 / 16, -7.0 / 16, 7.0 / 16};
    nb.wall_top = tv::Box{-7.0 / 16, 7.0 / 16, -7.0 / 16, 7.0 / 16, 8.0 / 16, 7.0 / 16};
    nb.wall_side = tv::Box{-8.0 / 16, -7.0 / 16, -7.0 / 16, -7.0 / 16, 7.0 / 16, 7.0 / 16};
    return nb;
}

// The two states differ only in name, description, groups, drop and receptor state. A lit panel
// drops the unlit one, so the lit node does not reach a player by digging.
tv::NodeDef panel_def(bool on) {
    tv::NodeDef def;
    def.name = on ? ON : OFF;
    def.drawtype = "nodebox";
    def.tiles = {"kervo_solar_panel.png"};
    def.inventory_image = def.wield_image = "kervo_solar_panel.png";
    def.paramtype = "light";
    def.paramtype2 = "wallmounted";
    def.walkable = false;
    def.is_ground_content = true;
    def.node_box = def.selection_box = panel_box();
    def.sounds = default_::node_sound_glass_defaults();
    if (on) {
        def.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}};
        def.drop = tv::Drop::of(OFF);
    } else {
        def.description = "Solar Panel";
        def.groups = {{"dig_immediate", 3}};
    }
    sparvel::set_device(def, {.receptor = sparvel::Receptor{on ? sparvel::state::on : sparvel::state::off, {}},
                              .effector = {}, .conductor = {}});
    return def;
}

// Compares the light with the panel's state and switches in either direction: 12 turns an unlit
// panel on, 11 turns a lit one off.
void sense(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    std::optional<int> light = s.get_node_light(pos);
    // Without a known light level the panel keeps its state instead of being taken as dark.
    if (!light) return;
    bool bright = *light >= BRIGHT;
    // Returns when the state already fits, so that the signal is sent only on a change and not on
    // every run.
    if (bright == (node.name == ON)) return;
    // Copying the node and changing only its name keeps param2, and with it the side the panel is
    // mounted on.
    tv::Node n = node;
    n.name = bright ? ON : OFF;
    s.set_node(pos, n);
    // Sent after set_node, so the node already has its new state when the signal goes out.
    if (bright) sparvel::receptor_on(s, pos);
    else sparvel::receptor_off(s, pos);
}

void init(tv::Server& s) {
    s.registry().register_node(panel_def(false));
    s.registry().register_node(panel_def(true));
    const std::string si = "duroruze_materials:silicon";
    sparvel::register_shaped(s, OFF + " 1", {{si, si}, {si, si}});
    // Each state gets its own action, but both run sense, which finds the direction itself. With
    // interval 1 and chance 1, a change of light shows after about a second.
    for (const std::string& name : {OFF, ON}) {
        tv::AbmDef abm;
        abm.label = name == OFF ? "solar panel lights" : "solar panel darkens";
        abm.nodenames = {name};
        abm.interval = 1;
        abm.chance = 1;
        abm.action = [](tv::Server& s, tv::Pos pos, const tv::Node& node, int, int) { sense(s, pos, node); };
        s.register_abm(abm);
    }
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_solarpanel", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_solarpanel
