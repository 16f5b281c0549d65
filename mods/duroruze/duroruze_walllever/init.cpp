// The wall lever: a wall-mounted toggle whose signal reaches through the wall it hangs on.
#include "mods/duroruze/duroruze_walllever/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_walllever {

namespace {

const std::string OFF = "duroruze_walllever:wall_lever_off";
const std::string ON = "duroruze_walllever:wall_lever_on";
// One sixteenth of a node, so box coordinates run from -8 to 8 and 8 * U = 0.5 is the node's face.
constexpr double U = 1.0 / 16;

void punch(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    bool turning_on = node.name == OFF;
    // The rules come from the facing of the node as it was punched, and the state byte is kept
    // through the toggle, so the on and the off signal go to the same positions.
    const sparvel::RuleSet rules = sparvel::rules::buttonlike_get(node);
    // Passing the rules explicitly also lets a later action stand in for a waiting one: on and off
    // before the queue runs leave just the off.
    sparvel::switch_source(s, pos, node, turning_on ? ON : OFF, turning_on, &rules);
    s.sound_play({"duroruze_lever"}, sparvel::sound_at(pos));
}

// In the lever's own frame the wall lies towards +z; the handle points down when off.
tv::NodeBox lever_box(bool on) {
    tv::NodeBox nb;
    nb.type = "fixed";
    // The plate ends at z = 8 * U, flush against the wall. The handle is the fifth box, and its
    // place in the list is relied on by the tests; it spans y from -0.5 to 0 when off and from 0
    // to 0.5 when on.
    nb.fixed = {
        {-6 * U, -6 * U, 6 * U, 6 * U, 6 * U, 8 * U},   // base plate
        {-5 * U, -3 * U, 5 * U, 5 * U, 3 * U, 6 * U},   // ring
        {-4 * U, -2 * U, 4 * U, 4 * U, 2 * U, 5 * U},   // seat
        {-2 * U, -1 * U, 3 * U, 2 * U, 1 * U, 4 * U},   // hinge
        on ? tv::Box{-U, 0, 4 * U, U, 8 * U, 6 * U} : tv::Box{-U, -8 * U, 4 * U, U, 0, 6 * U},   // handle
    };
    return nb;
}

tv::NodeDef lever_def(bool on) {
    tv::NodeDef def;
    def.name = on ? ON : OFF;
    def.description = "Lever";
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.sunlight_propagates = true;
    def.walkable = false;
    const std::string sides = "kervo_wall_lever_sides.png", back = "kervo_wall_lever_back.png";
    if (on) {
        // The last tile is the -z face, which looks away from the wall and shows the lever's
        // front.
        def.tiles = {"kervo_wall_lever_top.png", "kervo_wall_lever_tb.png", sides, sides, back, "kervo_wall_lever_on.png"};
        def.inventory_image = "kervo_wall_lever_on.png";
        def.groups = {{"dig_immediate", 2}, {"not_in_creative_inventory", 1}, {"sparvel_needs_receiver", 1}};
        // With LIGHT_MAX at 14 the lever glows at 7 while on; the off form leaves the light at its
        // default of 0.
        def.light_source = default_::LIGHT_MAX - 7;
        def.drop = tv::Drop::of(OFF + " 1");
    } else {
        def.tiles = {"kervo_wall_lever_tb.png", "kervo_wall_lever_bottom.png", sides, sides, back, "kervo_wall_lever_off.png"};
        def.inventory_image = def.wield_image = "kervo_wall_lever_off.png";
        def.groups = {{"dig_immediate", 2}, {"sparvel_needs_receiver", 1}};
    }
    def.node_box = lever_box(on);
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-8 * U, -8 * U, 3 * U, 8 * U, 8 * U, 8 * U}};
    def.sounds = default_::node_sound_wood_defaults();
    def.on_punch = [](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player*, const tv::PointedThing&) {
        punch(s, pos, node);
    };
    // This must be the same rule function that punch() calls, or the network would see other
    // outputs than those a toggle signals.
    sparvel::set_device(def, {.receptor = sparvel::Receptor{on ? sparvel::state::on : sparvel::state::off,
                                                            sparvel::RuleFn(sparvel::rules::buttonlike_get)}, .effector = {}, .conductor = {}});
    return def;
}

void init(tv::Server& s) {
    s.registry().register_node(lever_def(false));
    s.registry().register_node(lever_def(true));
    // A single column, read from top to bottom: wire, stone, stick. Turned upside down it gives
    // nothing.
    sparvel::register_shaped(s, OFF + " 2", {{"group:sparvel_conductor_craftable"}, {"default:stone"}, {"default:stick"}});
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_walllever", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_walllever
