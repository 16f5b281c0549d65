/*
 * Registers beds as pairs of nodes and keeps the two halves together. Placing the item puts down
 * the bottom; its after-place callback then either sets the top one cell ahead or takes the bottom
 * out again, and destroying the bottom removes the matching top. The halves find each other
 * through the world alone: the facing in param2 gives the top's cell, and the group "bed" tells a
 * bottom (1) from a top (2).
 */
#include "games/terravox_game/mods/beds/init.h"
#include "games/terravox_game/mods/default/init.h"

namespace beds {

namespace {

tv::NodeBox fixed(const std::vector<tv::Box>& boxes) {
    tv::NodeBox b;
    b.type = "fixed";
    b.fixed = boxes;
    return b;
}

// The cell the bed's top lies in: one step towards the bottom's facing.
tv::Pos partner_of(tv::Pos pos, uint8_t param2) { return pos + tv::facedir_to_dir(param2 % 4); }

// Takes the bottom away again without its destructor, which would look for a top that was
// never set and could take another bed's top standing there.
void undo(tv::Server& s, tv::Pos pos) { s.swap_node(pos, tv::Node("air")); }

// Completes a bed whose bottom already stands at pos. Returning true leaves the item with the
// placer, so every path that gives up returns true and only a finished bed returns false.
bool after_place_bottom(tv::Server& s, const std::string& top, tv::Pos pos, tv::Player* placer) {
    auto node = s.get_node_or_null(pos);
    if (!node) return true;
    tv::Pos partner = partner_of(pos, node->param2);
    auto there = s.get_node_or_null(partner);
    // An unreadable cell, "ignore" and an unregistered name all end as a null def, which counts as
    // not buildable.
    const tv::NodeDef* def = there && there->name != "ignore" ? s.registry().node(there->name) : nullptr;
    if (!def || !def->buildable_to) {
        undo(s, pos);
        return true;
    }
    // Without a placer the protection check runs under the empty name.
    std::string who = placer ? placer->name() : "";
    if (s.is_protected(partner, who)) {
        s.record_protection_violation(partner, who);
        undo(s, pos);
        return true;
    }
    // The top gets the bottom's exact param2, because destruct_bottom compares the two to
    // recognise its own top.
    s.set_node(partner, tv::Node(top, node->param2));
    return false;
}

// Needs the bottom still in place, since its param2 is what leads to the top. The top is removed
// only if it is in group bed 2 and faces the same way, so another bed's half or a plain node in
// that cell survives.
void destruct_bottom(tv::Server& s, tv::Pos pos) {
    auto node = s.get_node_or_null(pos);
    if (!node) return;
    tv::Pos partner = partner_of(pos, node->param2);
    auto there = s.get_node_or_null(partner);
    if (!there) return;
    const tv::NodeDef* def = s.registry().node(there->name);
    if (def && tv::get_group(def->groups, "bed") == 2 && there->param2 == node->param2) s.remove_node(partner);
}

}  // namespace

void register_bed(tv::Server& server, const std::string& name, const BedDef& def) {
    std::string bottom = name + "_bottom", top = name + "_top";
    const tv::Groups groups = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};

    tv::NodeDef b;
    b.name = bottom;
    b.description = def.description;
    b.inventory_image = def.inventory_image;
    b.wield_image = def.wield_image;
    b.drawtype = "nodebox";
    b.tiles = def.tiles_bottom;
    b.paramtype = "light";
    b.paramtype2 = "facedir";
    b.stack_max = 1;
    b.groups = groups;
    b.groups["bed"] = 1;
    b.sounds = default_::node_sound_wood_defaults();
    b.node_box = fixed(def.nodebox_bottom);
    b.selection_box = fixed(def.selectionbox);
    // The top's name is captured by value because the callback outlives this call.
    b.after_place_node = [top](tv::Server& s, tv::Pos pos, tv::Player* placer, tv::ItemStack&, const tv::PointedThing&) {
        return after_place_bottom(s, top, pos, placer);
    };
    b.on_destruct = destruct_bottom;
    b.on_rightclick = [](tv::Server& s, tv::Pos pos, const tv::Node&, tv::Player* clicker, tv::ItemStack,
                         const tv::PointedThing&) -> std::optional<tv::ItemStack> {
        // Returning no item leaves the clicker's stack as it was.
        on_rightclick(s, pos, clicker);
        return std::nullopt;
    };
    server.registry().register_node(std::move(b));

    tv::NodeDef t;
    t.name = top;
    t.drawtype = "nodebox";
    t.tiles = def.tiles_top;
    t.paramtype = "light";
    t.paramtype2 = "facedir";
    t.groups = groups;
    t.groups["bed"] = 2;
    t.sounds = default_::node_sound_wood_defaults();
    t.node_box = fixed(def.nodebox_top);
    // A box without volume keeps the top from being pointed at; the bottom's selection box reaches
    // over both cells instead.
    t.selection_box = fixed({{0, 0, 0, 0, 0, 0}});
    // The bed comes back as one item, from its bottom.
    t.drop = tv::Drop::nothing();
    server.registry().register_node(std::move(t));

    // The plain name is no node of its own: the recipe's output "beds:bed" resolves through this
    // alias to "beds:bed_bottom".
    server.registry().register_alias(name, bottom);
    tv::CraftRecipe r;
    r.output = name;
    r.recipe = def.recipe;
    server.registry().register_craft(std::move(r));
}

void on_rightclick(tv::Server&, tv::Pos, tv::Player*) {}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "beds";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.init = [](tv::Server& server) {
        BedDef bed;
        bed.description = "Simple Bed";
        bed.inventory_image = "beds_bed.png";
        bed.wield_image = "beds_bed.png";
        bed.tiles_bottom = {"beds_bed_top_bottom.png^[transformR90", "default_wood.png", "beds_bed_side_bottom_r.png",
                            "beds_bed_side_bottom_r.png^[transformfx", "beds_transparent.png", "beds_bed_side_bottom.png"};
        bed.tiles_top = {"beds_bed_top_top.png^[transformR90", "default_wood.png", "beds_bed_side_top_r.png",
                         "beds_bed_side_top_r.png^[transformfx", "beds_bed_side_top.png", "beds_transparent.png"};
        bed.nodebox_bottom = {{-0.5, -0.5, -0.5, 0.5, 0.0625, 0.5}};
        bed.nodebox_top = {{-0.5, -0.5, -0.5, 0.5, 0.0625, 0.5}};
        // Reaches from z -0.5 to 1.5, two nodes long, so at facing 0 it also covers the top's cell
        // at z + 1.
        bed.selectionbox = {{-0.5, -0.5, -0.5, 0.5, 0.0625, 1.5}};
        bed.recipe = {{"group:wool", "group:wool", "group:wool"}, {"group:wood", "group:wood", "group:wood"}};
        register_bed(server, "beds:bed", bed);
    };
    return def;
}

}  // namespace beds
