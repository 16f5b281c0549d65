/*
 * Registers a floor wire node for each usable id in both power states and keeps placed wires in
 * step with their neighbours. The id string drives everything: the boxes, the textures and the
 * name of the node for the opposite state. When a device node is placed or dug, the hook visits
 * the wires around it, rebuilds each id from the link tests and sets the node again under the new
 * name. The digit order is shared by the boxes, the id generator and the reshaping, so it must
 * change in all of them together.
 */
#include "mods/duroruze/duroruze/src/wires.h"
#include "engine/server/server.h"
#include "mods/duroruze/duroruze/src/device.h"
#include "mods/duroruze/duroruze/src/network.h"
#include "mods/duroruze/duroruze/src/presets.h"

namespace sparvel {

namespace {

constexpr double U = 1.0 / 16;   // a sixteenth of a node
// The climbing strips reach just over the top so that they meet the wire on the block above.
constexpr double CLIMB_TOP = 0.4999 + U;

// Indexes into the id. A climbing digit sits four places after its side digit, and both wire_ids
// and reshape count on that distance.
enum Digit { XP, ZP, XM, ZM, XPY, ZPY, XMY, ZMY };

// Takes sixteenths measured from the node's centre, so -8 to 8 spans the full width of -0.5 to
// 0.5.
tv::Box box(double x1, double y1, double z1, double x2, double y2, double z2) {
    return {x1 * U, y1 * U, z1 * U, x2 * U, y2 * U, z2 * U};
}

int side_count(const std::string& id) { return (id[XP] == '1') + (id[ZP] == '1') + (id[XM] == '1') + (id[ZM] == '1'); }

tv::NodeBox wire_box(const std::string& id) {
    tv::NodeBox nb;
    nb.type = "fixed";
    // A wire with no links would otherwise be only the small centre piece; it gets a full strip
    // along x instead.
    if (id == "00000000") {
        nb.fixed = {box(-8, -8, -1, 8, -7, 1)};
        return nb;
    }
    struct Part { Digit digit; tv::Box b; };
    // Each flat arm runs from the centre piece at 1 to the node's face at 8. A climbing strip
    // stands on the arm's outer end, from -7 sixteenths up to 0.5624, just under the top of a flat
    // wire in the node above (0.5625).
    const Part parts[] = {
        {XP, box(1, -8, -1, 8, -7, 1)},
        {ZP, box(-1, -8, 1, 1, -7, 8)},
        {XM, box(-8, -8, -1, -1, -7, 1)},
        {ZM, box(-1, -8, -8, 1, -7, -1)},
        {XPY, {7 * U, -7 * U, -U, 8 * U, CLIMB_TOP, U}},
        {ZPY, {-U, -7 * U, 7 * U, U, CLIMB_TOP, 8 * U}},
        {XMY, {-8 * U, -7 * U, -U, -7 * U, CLIMB_TOP, U}},
        {ZMY, {-U, -7 * U, -8 * U, U, CLIMB_TOP, -7 * U}},
    };
    for (const Part& p : parts)
        if (id[p.digit] == '1') nb.fixed.push_back(p.b);
    // Three or more sides give a wider, higher centre. wire_def picks the bump texture by the same
    // count, so the two limits must stay equal. Climbing digits don't count.
    if (side_count(id) >= 3) nb.fixed.push_back(box(-2, -8, -2, 2, -6.5, 2));
    else nb.fixed.push_back(box(-1, -8, -1, 1, -7, 1));
    return nb;
}

tv::NodeDef wire_def(const std::string& id, bool on) {
    const std::string state = on ? "on" : "off";
    tv::NodeDef def;
    def.name = wire_name(id, on);
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.sunlight_propagates = true;
    def.walkable = false;
    def.stack_max = 99;
    def.inventory_image = def.wield_image = "kervo_sparvel_off.png";
    const std::string flat = side_count(id) >= 3 ? "wires_bump_" + state + ".png" : "wires_" + state + ".png";
    const std::string side = "wires_vertical_" + state + ".png";
    def.tiles = {flat, flat, side, side, side, side};
    def.node_box = wire_box(id);
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-0.5, -0.5, -0.5, 0.5, -0.25, 0.5}};
    // Every shape drops the plain unpowered wire, so shaped and powered variants don't pile up as
    // separate items.
    def.drop = tv::Drop::of(PLAIN_WIRE);
    Conductor c;
    if (on) {
        def.description = "Wire ID:" + id;
        def.groups = {{"dig_immediate", 3}, {"sparvel", 2}, {"not_in_creative_inventory", 1}};
        c.state = state::on;
        // Each state names its counterpart under the same id, so a power change keeps the shape.
        // Both names must therefore be registered.
        c.offstate = wire_name(id, false);
    } else if (id == "00000000") {
        def.description = "Sparvel";
        def.groups = {{"dig_immediate", 3}, {"sparvel_conductor_craftable", 1}};
        c.state = state::off;
        c.onstate = wire_name(id, true);
    } else {
        def.description = "Duroruze Wire (ID: " + id + ")";
        def.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}};
        c.state = state::off;
        c.onstate = wire_name(id, true);
    }
    set_device(def, {.receptor = {}, .effector = {}, .conductor = c});
    return def;
}

// Every id where a climbing digit comes only with its side digit, first digit outermost.
std::vector<std::string> wire_ids() {
    // Bit 7 of n becomes the first digit. For n = 8 the id is 00001000, a climb without its side,
    // and is dropped; n = 136 gives 10001000 and stays. Each side has three allowed pairs (00, 10,
    // 11), so 3 * 3 * 3 * 3 = 81 of the 256 remain.
    std::vector<std::string> out;
    for (int n = 0; n < 256; ++n) {
        std::string id(8, '0');
        for (int d = 0; d < 8; ++d) id[d] = (n >> (7 - d)) & 1 ? '1' : '0';
        bool sound = true;
        for (int side = 0; side < 4; ++side)
            if (id[side + 4] == '1' && id[side] == '0') sound = false;
        if (sound) out.push_back(id);
    }
    return out;
}

// In the order of the first four digits: reshape uses one index for both the offset and the digit.
const tv::Pos SIDES[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};   // xp zp xm zm

bool is_floor_wire(const std::string& name) { return name.find("duroruze:wire_") != std::string::npos; }

void reshape(tv::Server& s, tv::Pos pos) {
    tv::Node node = s.get_node(pos);
    if (!is_floor_wire(node.name)) return;
    std::string id(8, '0');
    for (int i = 0; i < 4; ++i) {
        tv::Pos side = pos + SIDES[i];
        // A link at the same level or one below needs only the flat arm, since the wire below does
        // the climbing. A link one above sets both digits, which keeps the id among those wire_ids
        // registers: linked only to +x one up, the wire becomes 10001000.
        if (rules_link_anydir(s, pos, side) || rules_link_anydir(s, pos, side + tv::Pos{0, -1, 0})) id[i] = '1';
        if (rules_link_anydir(s, pos, side + tv::Pos{0, 1, 0})) id[i] = id[i + 4] = '1';
    }
    // Set, not swapped: the state byte and metadata start afresh, as for any new wire.
    bool off = node.name.find("_off") != std::string::npos;
    s.set_node(pos, tv::Node(wire_name(id, !off)));
}

// Takes the node as an argument because after a dig it no longer stands at pos. Nodes without
// device parts can't link, so placing or digging them leaves the wires alone.
void reshape_hook(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    const tv::NodeDef* def = s.registry().node(node.name);
    if (def && def->ext.has<DeviceDef>()) update_autoconnect(s, pos);
}

void register_recipes(tv::Server& s) {
    tv::Registry& reg = s.registry();
    if (reg.node("default:stone_with_mese")) {
        // The yield grows ninefold at each step: 2, 18, 162.
        reg.register_craft(tv::cooking_recipe("default:mese_crystal_fragment", PLAIN_WIRE + " 2", 3));
        reg.register_craft(tv::cooking_recipe("default:mese_crystal", PLAIN_WIRE + " 18", 15));
        reg.register_craft(tv::cooking_recipe("default:mese", PLAIN_WIRE + " 162", 30));
    } else {
        tv::CraftRecipe r;
        r.output = PLAIN_WIRE + " 18";
        r.recipe = {{"default:mese"}};
        reg.register_craft(r);
    }
    reg.register_craft(tv::cooking_recipe("default:mese_crystal", PLAIN_WIRE + " 16"));
}

}  // namespace

std::string wire_name(const std::string& id, bool on) { return "duroruze:wire_" + id + (on ? "_on" : "_off"); }

void update_autoconnect(tv::Server& s, tv::Pos pos) {
    // Three heights by four sides make the twelve neighbours. Positions that hold no floor wire
    // are passed over inside reshape.
    for (int dy : {0, 1, -1})
        for (const tv::Pos& side : SIDES) reshape(s, pos + side + tv::Pos{0, dy, 0});
    reshape(s, pos);
}

void register_wires(tv::Server& s) {
    for (const std::string& id : wire_ids()) {
        s.registry().register_node(wire_def(id, false));
        s.registry().register_node(wire_def(id, true));
    }
    s.register_on_placenode([](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player*, const tv::Node&,
                               const tv::ItemStack&, const tv::PointedThing&) { reshape_hook(s, pos, node); });
    s.register_on_dignode([](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player*) { reshape_hook(s, pos, node); });
    register_recipes(s);
}

}  // namespace sparvel
