// Fence gates of every wood, opened and closed by anyone with a right-click.
#include "mods/wildrove/modules.h"
#include "mods/wildrove/wood_table.h"
#include "mods/wildrove/world_rules.h"

namespace wildrove {

namespace {

// One sixteenth of a node, the unit of the gate shapes. A cell runs from -8 to 8 units on each
// axis, so larger numbers reach into the neighbours.
constexpr double u = 1.0 / 16;

// Posts just outside the cell and the end stiles inside it, shared by both states.
std::vector<tv::Box> frame() {
    return {
        {8 * u, -8 * u, -1.5 * u, 9 * u, 8 * u, 1.5 * u},
        {-9 * u, -8 * u, -1.5 * u, -8 * u, 8 * u, 1.5 * u},
        {-8 * u, -5 * u, -u, -6 * u, 5 * u, u},
        {6 * u, -5 * u, -u, 8 * u, 5 * u, u},
    };
}

// Adds the middle stile and two rails to the frame. The rails run from -16 to 16 units, half a
// node past the cell on each side, to meet what stands next to the gate.
std::vector<tv::Box> closed_shape() {
    auto b = frame();
    b.push_back({-u, -5 * u, -u, u, 5 * u, u});
    b.push_back({-16 * u, 3 * u, -u, 16 * u, 5 * u, u});
    b.push_back({-16 * u, -5 * u, -u, 16 * u, -3 * u, u});
    return b;
}

// Adds two leaves swung back towards positive z, one per side, and leaves the middle of the cell
// free to walk through.
std::vector<tv::Box> open_shape() {
    auto b = frame();
    for (double side : {-1.0, 1.0}) {
        // Mirrors a range to the given side and puts the smaller end first. For side -1, 6 and 8
        // units become -8 and -6; without the sorting the box would have its x corners swapped.
        auto span = [&](double a, double c) { return std::pair{std::min(side * a, side * c), std::max(side * a, side * c)}; };
        auto [sx1, sx2] = span(6 * u, 8 * u);  // the leaf's stile and rails along the side
        b.push_back({sx1, -5 * u, 7 * u, sx2, 5 * u, 8 * u});
        // The rails fill z 1 to 7 units, from the frame's stile to the leaf's outer stile at 7 to
        // 8, so the leaf looks joined.
        b.push_back({sx1, 3 * u, u, sx2, 5 * u, 7 * u});
        b.push_back({sx1, -5 * u, u, sx2, -3 * u, 7 * u});
        auto [rx1, rx2] = span(8 * u, 16 * u);  // rail stubs beyond the cell
        b.push_back({rx1, 3 * u, -u, rx2, 5 * u, u});
        b.push_back({rx1, -5 * u, -u, rx2, -3 * u, u});
    }
    return b;
}

}  // namespace

// Swaps the gate at pos for its other state. The state is read from the node name, so nothing else
// has to be stored.
void gate_rightclick(tv::Server& server, tv::Pos pos, const tv::Node& node) {
    // Splits at the first underscore: wildrove:xgate_open gives the base wildrove:xgate and the
    // state open. This holds only while the part names in the wood table have no underscore, since
    // an earlier one would cut the name too soon.
    auto cut = node.name.find('_');
    if (cut == std::string::npos) return;
    const std::string base = node.name.substr(0, cut);
    // Whatever is not "open" counts as closed, so the next state is open.
    const bool open = node.name.substr(cut + 1) == "open";
    tv::SoundParams at;
    at.pos = pos;
    at.gain = 0.3;
    at.max_hear_distance = 10;
    server.sound_play({open ? "door_close" : "door_open"}, at);
    tv::Node next(base + (open ? "_closed" : "_open"));
    // Carries the facing over; a fresh node would lose the direction the gate was placed in.
    next.param2 = node.param2;
    server.set_node(pos, next);
}

void load_gates(tv::Server& server) {
    auto& reg = server.registry();
    for (const WoodRow& w : wood_rows()) {
        const std::string base = std::string("wildrove:") + w.part + "gate";
        // Each wood gets two nodes whose names differ only in the suffix that gate_rightclick
        // swaps. Plain base wood is included here.
        for (bool open : {false, true}) {
            tv::NodeDef d;
            d.name = base + (open ? "_open" : "_closed");
            d.drawtype = "nodebox";
            d.tiles = {w.texture};
            d.paramtype = "light";
            d.sunlight_propagates = true;
            d.walkable = true;
            d.paramtype2 = "facedir";
            d.groups = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}};
            d.node_box.type = "fixed";
            d.node_box.fixed = open ? open_shape() : closed_shape();
            d.selection_box.type = "fixed";
            if (open) {
                // One box per swung leaf, from the frame to the leaf's far end, so a player can
                // point through the opening between them.
                d.selection_box.fixed = {{-8 * u, -5 * u, -u, -6 * u, 5 * u, 8 * u}, {6 * u, -5 * u, -u, 8 * u, 5 * u, 8 * u}};
                // The open state is never meant to be carried: it is hidden from the inventory and
                // drops the closed gate, which alone has a description and item images.
                d.groups["not_in_inventory"] = 1;
                d.drop = tv::Drop::of(base + "_closed");
            } else {
                d.description = std::string(w.description) + " Gate";
                d.inventory_image = d.wield_image = overlay_image("default_gate_overlay.png", w.texture);
                d.selection_box.fixed = {{-8 * u, -5 * u, -u, 8 * u, 5 * u, u}};
            }
            d.on_rightclick = [](tv::Server& s, tv::Pos p, const tv::Node& n, tv::Player*, tv::ItemStack,
                                 const tv::PointedThing&) -> std::optional<tv::ItemStack> {
                gate_rightclick(s, p, n);
                return std::nullopt;
            };
            reg.register_node(std::move(d));
        }
        // Four sticks around two pieces of the wood's material give one closed gate; the open one
        // comes only from a right-click.
        tv::CraftRecipe r;
        r.output = base + "_closed";
        r.recipe = {{"group:stick", w.material, "group:stick"}, {"group:stick", w.material, "group:stick"}};
        reg.register_craft(r);
    }
}

}  // namespace wildrove
