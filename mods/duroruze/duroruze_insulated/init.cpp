// The insulated wire: a straight wire that joins nothing beside it, so that wires can
// run side by side.
#include "mods/duroruze/duroruze_insulated/init.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_insulated/insulated.h"

// The two offsets depend on the state byte, so they are worked out for each node. Bytes other than
// 1 and 3, including 4 and 5, keep the wire along x.
sparvel::RuleSet insulated_wire_get_rules(const tv::Node& node) {
    const sparvel::RuleSet along_x = {{1, 0, 0}, {-1, 0, 0}};
    if (node.param2 == 1 || node.param2 == 3) return sparvel::rotate_rules_right(along_x);
    return along_x;
}

namespace duroruze_insulated {

namespace {

tv::NodeDef insulated_def(bool on) {
    // Stretches the boxes slightly past both ends of the node, to -0.501 and 0.501.
    constexpr double E = 0.001;
    tv::NodeDef def;
    def.name = on ? ON : OFF;
    def.description = on ? "Insulated Sparvel" : "insulated sparvels";
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.walkable = false;
    def.sunlight_propagates = true;
    const std::string st = on ? "on" : "off";
    const std::string sides = "kervo_insulated_wire_sides_" + st + ".png", ends = "kervo_insulated_wire_ends_" + st + ".png";
    // The third and fourth pictures belong to the x faces, where the unturned wire has its ends.
    def.tiles = {sides, sides, ends, ends, sides, sides};
    def.node_box.type = "fixed";
    def.node_box.fixed = {{-16.0 / 32 - E, -17.0 / 32, -3.0 / 32, 16.0 / 32 + E, -13.0 / 32, 3.0 / 32}};
    def.selection_box.type = "fixed";
    // The selection box is 14/32 wide against 6/32 for the drawn wire, so the wire can also be
    // pointed at just beside it.
    def.selection_box.fixed = {{-16.0 / 32 - E, -18.0 / 32, -7.0 / 32, 16.0 / 32 + E, -12.0 / 32, 7.0 / 32}};
    sparvel::Conductor c;
    // A function is given because a fixed list could not follow the node's turning.
    c.rules = sparvel::RuleFn(insulated_wire_get_rules);
    if (on) {
        def.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}};
        def.drop = tv::Drop::of(OFF);
        c.state = sparvel::state::on;
        // Each state names its counterpart: the on node holds the off name and the off node the on
        // name.
        c.offstate = OFF;
    } else {
        def.groups = {{"dig_immediate", 3}};
        c.state = sparvel::state::off;
        c.onstate = ON;
    }
    sparvel::set_device(def, {.receptor = {}, .effector = {}, .conductor = c});
    return def;
}

void init(tv::Server& s) {
    s.registry().register_node(insulated_def(false));
    s.registry().register_node(insulated_def(true));
    // This named set is fixed along x and does not follow a node's state byte.
    sparvel::add_rules(s, "insulated", {{1, 0, 0}, {-1, 0, 0}});
    const std::string f = "duroruze_materials:fiber", w = sparvel::PLAIN_WIRE;
    sparvel::register_shaped(s, OFF + " 3", {{f, f, f}, {w, w, w}, {f, f, f}});
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def = sparvel::device_package("duroruze_insulated", TV_PACKAGE_DIR, init);
    // Here duroruze_materials supplies only the recipe's fiber, which is referred to by name.
    def.optional_depends = {"duroruze_materials"};
    return def;
}

}  // namespace duroruze_insulated
