// The wall button: stays on for one second after a punch; its signal reaches through the
// wall it hangs on.
#include "mods/duroruze/duroruze_button/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_button/button.h"

namespace duroruze_button {

namespace {

const std::string OFF = "duroruze_button:button_off";
const std::string ON = "duroruze_button:button_on";
// U is a sixteenth of a node, so 8 * U is 0.5, the node's own face.
constexpr double U = 1.0 / 16;

// Reached from the released node's punch handler. The rules are worked out from the node as it was
// punched, before the swap to ON, and button_turnoff works them out the same way, so the outputs
// switched on here are the ones switched off later.
void press(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    const sparvel::RuleSet rules = sparvel::rules::buttonlike_get(node);
    sparvel::switch_source(s, pos, node, ON, true, &rules);
    s.sound_play({"duroruze_button_push"}, sparvel::sound_at(pos));
    // The release waits in the circuit queue, which is saved: a button pressed when the
    // server stops is released after the next start.
    sparvel::queue::add_action(s, pos, "button_turnoff", {}, 1, std::nullopt, 1);
}

// In the button's own frame the wall lies towards +z.
tv::NodeBox button_box(bool on) {
    tv::NodeBox nb;
    nb.type = "fixed";
    // The first box is the plate against the wall, its front at z = 6/16. The second is the knob:
    // its front lies at 4/16 when released, 2/16 proud of the plate, and at 11/32 when pressed,
    // just 1/32 proud.
    nb.fixed = {{-6 * U, -6 * U, 6 * U, 6 * U, 6 * U, 8 * U},
                {-4 * U, -2 * U, on ? 11.0 / 32 : 4 * U, 4 * U, 2 * U, 6 * U}};
    return nb;
}

tv::NodeDef button_def(bool on) {
    tv::NodeDef def;
    def.name = on ? ON : OFF;
    def.description = "Button";
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.legacy_wallmounted = true;
    def.sunlight_propagates = true;
    def.walkable = false;
    const std::string side = "kervo_wall_button_sides.png";
    def.tiles = {side, side, side, side, side, on ? "kervo_wall_button_on.png" : "kervo_wall_button_off.png"};
    def.node_box = button_box(on);
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-6 * U, -6 * U, 5 * U, 6 * U, 6 * U, 8 * U}};
    def.sounds = default_::node_sound_stone_defaults();
    if (on) {
        def.groups = {{"dig_immediate", 2}, {"not_in_creative_inventory", 1}, {"sparvel_needs_receiver", 1}};
        def.light_source = default_::LIGHT_MAX - 7;
        // A pressed button dug up gives the released item, so the pressed node does not reach an
        // inventory by digging.
        def.drop = tv::Drop::of(OFF);
    } else {
        def.groups = {{"dig_immediate", 2}, {"sparvel_needs_receiver", 1}};
        // The pressed node gets no punch handler, so a second punch cannot queue another release
        // or lengthen the pulse.
        def.on_punch = [](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player*, const tv::PointedThing&) {
            press(s, pos, node);
        };
    }
    // The receptor state has to agree with the node name, since press and button_turnoff change
    // state by swapping one name for the other.
    sparvel::set_device(def, {.receptor = sparvel::Receptor{on ? sparvel::state::on : sparvel::state::off,
                                                            sparvel::RuleFn(sparvel::rules::buttonlike_get)}, .effector = {}, .conductor = {}});
    return def;
}

void init(tv::Server& s) {
    s.registry().register_node(button_def(false));
    s.registry().register_node(button_def(true));
    // The name must stay the same as the string press queues. Waiting actions are saved with it,
    // so a rename would leave those in existing worlds without their function.
    sparvel::queue::add_function(s, "button_turnoff",
                                 [](tv::Server& s, tv::Pos pos, std::vector<tv::Value>&) { sparvel::button_turnoff(s, pos); });
    sparvel::register_shaped(s, OFF + " 2", {{"group:sparvel_conductor_craftable", "default:stone"}});
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_button", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_button

namespace sparvel {

// The node is read afresh, because in the second since the press it may have been dug or replaced.
// The check is by name, so a different button pressed at the same place meanwhile is released too,
// earlier than its own second.
void button_turnoff(tv::Server& s, tv::Pos pos) {
    tv::Node node = s.get_node(pos);
    if (node.name != duroruze_button::ON) return;
    const RuleSet rules = rules::buttonlike_get(node);
    switch_source(s, pos, node, duroruze_button::OFF, false, &rules);
    s.sound_play({"duroruze_button_pop"}, sound_at(pos));
}

}  // namespace sparvel
