// Pressure plates: on while an object rests on them. Besides their neighbours they force
// the node under the floor they lie on, so a wire laid beneath reacts too.
#include "mods/duroruze/duroruze_pressureplates/init.h"
#include "mods/duroruze/duroruze_pressureplates/pressureplates.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace sparvel {

// The `pressureplate` field of a plate's definition.
struct PressurePlate {
    // Both nodes of a pair carry both names, so the shared timer can tell which state it finds and
    // switch to the other.
    std::string offstate, onstate;
};

namespace {

// The floor is one below the plate and the forced node two below. It is turned off only when no
// receptor still feeds it, so a wire that another source powers stays on.
void forced_off_below(tv::Server& s, tv::Pos pos) {
    tv::Pos b = pos + tv::Pos{0, -2, 0};
    if (!connected_to_receptor(s, b)) turnoff(s, b);
}

// Changes the name alone and writes the rest of the node back as it was read.
void set_plate(tv::Server& s, tv::Pos pos, const std::string& name) {
    tv::Node n = s.get_node(pos);
    n.name = name;
    s.set_node(pos, n);
}

}  // namespace

}  // namespace sparvel

// Pressing and releasing have different conditions. An object low enough presses the plate, but
// release waits until nothing at all is within radius 1, so an object too high to press can still
// hold a pressed plate down.
bool pp_on_timer(tv::Server& s, tv::Pos pos, double) {
    tv::Node node = s.get_node(pos);
    const tv::NodeDef* def = s.registry().node(node.name);
    const sparvel::PressurePlate* pp = def ? def->ext.get<sparvel::PressurePlate>() : nullptr;
    if (!pp) return false;
    const sparvel::PressurePlate plate = *pp;
    auto objects = s.objects_inside_radius(tv::to_vec(pos), 1);
    tv::Pos below = pos + tv::Pos{0, -2, 0};
    // The plate is swapped before the network is told, so the check for the node under the floor
    // runs with the plate already released.
    if (objects.empty() && node.name == plate.onstate) {
        sparvel::set_plate(s, pos, plate.offstate);
        sparvel::receptor_off(s, pos);
        sparvel::forced_off_below(s, pos);
    } else {
        // An empty list also gets here when the plate is already released; the loop then does
        // nothing.
        for (tv::Object* o : objects) {
            double y = o->pos().y;
            // Both ends are open. For a plate at height 1 the window is 0 to 1: an object at
            // 0.5625 presses it, one at 1.3 or exactly 1 does not.
            if (!(pos.y - 1 < y && y < pos.y)) continue;
            // Repeated for each object in the window and on each tick, also when the plate is
            // already pressed.
            sparvel::set_plate(s, pos, plate.onstate);
            sparvel::receptor_on(s, pos);
            sparvel::turnon(s, below);
        }
    }
    return true;
}

namespace sparvel {

void register_pressure_plate(tv::Server& s, const std::string& offstate, const std::string& onstate,
                             const std::string& description, const std::vector<std::string>& textures_off,
                             const std::vector<std::string>& textures_on, const std::string& image_w,
                             const std::string& image_i, std::vector<std::vector<std::string>> recipe) {
    // Registers the released node and then the pressed one. They share the box width, the timer
    // and the pair of names.
    for (bool on : {false, true}) {
        tv::NodeDef def;
        def.name = on ? onstate : offstate;
        def.drawtype = "nodebox";
        def.paramtype = "light";
        def.tiles = on ? textures_on : textures_off;
        def.node_box.type = "fixed";
        // The bottom stays at -8/16 and the top drops from -7/16 to -7.5/16, so a pressed plate is
        // half as thick.
        def.node_box.fixed = {{-7.0 / 16, -8.0 / 16, -7.0 / 16, 7.0 / 16, on ? -7.5 / 16 : -7.0 / 16, 7.0 / 16}};
        def.selection_box = def.node_box;
        def.ext.set(PressurePlate{offstate, onstate});
        def.on_construct = [](tv::Server& s, tv::Pos pos) { s.get_node_timer(pos).start(PRESSURE_PLATE_INTERVAL); };
        def.on_timer = pp_on_timer;
        if (on) {
            def.groups = {{"snappy", 2}, {"oddly_breakable_by_hand", 3}, {"not_in_creative_inventory", 1}};
            // Digging a pressed plate gives the released item, as the pressed one is not meant to
            // be held.
            def.drop = tv::Drop::of(offstate);
            def.sounds = default_::node_sound_wood_defaults();
            // The node two below is outside the receptor's own neighbours, so a pressed plate that
            // is dug must release it here or it would stay on.
            def.after_dig_node = [](tv::Server& s, tv::Pos pos, const tv::Node&, const tv::MetaTable&, tv::Player*) {
                forced_off_below(s, pos);
            };
        } else {
            def.description = description;
            def.groups = {{"snappy", 2}, {"oddly_breakable_by_hand", 3}};
            def.wield_image = image_w;
            def.inventory_image = image_i;
        }
        set_device(def, {.receptor = Receptor{on ? state::on : state::off, {}}, .effector = {}, .conductor = {}});
        s.registry().register_node(def);
    }
    // Only the released plate can be crafted. The recipe is used once, after the loop, and can be
    // moved.
    register_shaped(s, offstate, std::move(recipe));
}

}  // namespace sparvel

namespace duroruze_pressureplates {

namespace {

void init(tv::Server& s) {
    for (const std::string kind : {"wood", "stone"}) {
        const std::string base = "duroruze_pressureplates:pressure_plate_" + kind, tex = "kervo_pressure_plate_" + kind;
        const std::string plate_off = tex + "_off.png", edges_off = tex + "_off_edges.png";
        const std::string plate_on = tex + "_on.png", edges_on = tex + "_on_edges.png";
        // Any wood makes the wooden plate, while the stone one takes cobble only; two pieces side
        // by side in either case.
        const std::string part = kind == "wood" ? "group:wood" : "default:cobble";
        sparvel::register_pressure_plate(s, base + "_off", base + "_on", kind == "wood" ? "Wooden Pressure Plate" : "Stone Pressure Plate",
                                         {plate_off, plate_off, edges_off}, {plate_on, plate_on, edges_on}, tex + "_wield.png",
                                         tex + "_inv.png", {{part, part}});
    }
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_pressureplates", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_pressureplates
