/*
 * Registers a shelf node, three vessel nodes, a glass fragment item and their recipes. The
 * "vessel" group ties them together: register_vessel gives it to each vessel, the shelf recipe
 * asks for it, and the shelf's inventory callbacks admit only items that carry it. A shelf's
 * contents and form live in the metadata of its node, so the callbacks hold no state and reach the
 * contents through the position they receive.
 */
#include "games/terravox_game/mods/vessels/init.h"
#include "games/terravox_game/mods/default/init.h"

namespace vessels {

// Built on the first call and kept, so the returned reference stays valid. The 8 by 2 vessel grid
// must agree with the 16 slots that on_construct creates; the player's main list is split, with
// its first 8 slots in the upper row and the rest from offset 8 below.
const std::string& shelf_formspec() {
    static const std::string form = "size[8,7;]" + default_::gui_bg + default_::gui_bg_img + default_::gui_slots +
                                    "list[context;vessels;0,0.3;8,2;]"
                                    "list[current_player;main;0,2.85;8,1;]"
                                    "list[current_player;main;0,4.08;8,3;8]" +
                                    default_::get_hotbar_bg(0, 2.85);
    return form;
}

namespace {

// The empty stack is ruled out before the lookup, and a name without a definition counts as no
// vessel.
bool is_vessel(tv::Server& s, const tv::ItemStack& stack) {
    const tv::ItemDef* d = stack.empty() ? nullptr : s.registry().item(stack.name);
    return d && tv::get_group(d->groups, "vessel") > 0;
}

bool slot_empty(tv::Server& s, tv::Pos pos, int index) {
    return s.get_meta(pos).inventory().get_stack("vessels", index).empty();
}

// Without a player the line starts directly with the text of the action; `what` brings its own
// spaces on both sides.
void log_change(tv::Server& s, tv::Player* p, const std::string& what, tv::Pos pos) {
    s.log(tv::LogLevel::action, (p ? p->name() : "") + what + tv::pos_to_string(pos));
}

void register_shelf(tv::Server& server) {
    tv::NodeDef d;
    d.name = "vessels:shelf";
    d.description = "Vessels shelf";
    d.tiles = {"default_wood.png", "default_wood.png", "default_wood.png^vessels_shelf.png"};
    d.is_ground_content = false;
    d.groups = {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
    d.sounds = default_::node_sound_wood_defaults();
    d.on_construct = [](tv::Server& s, tv::Pos pos) {
        auto meta = s.get_meta(pos);
        meta.set_string("formspec", shelf_formspec());
        meta.inventory().set_size("vessels", 8 * 2);
    };
    // Digging is refused until the list is empty, so vessels cannot vanish with the node that
    // stores them.
    d.can_dig = [](tv::Server& s, tv::Pos pos, tv::Player*) { return s.get_meta(pos).inventory().is_empty("vessels"); };
    // The result is the number of items accepted. Returning 1 for a free slot takes one bottle
    // from a stack of ten, and 0 for an occupied slot keeps vessels of the same kind from
    // stacking.
    d.allow_metadata_inventory_put = [](tv::Server& s, tv::Pos pos, const std::string& list, int index,
                                        const tv::ItemStack& stack, tv::Player*) {
        return list == "vessels" && is_vessel(s, stack) && slot_empty(s, pos, index) ? 1 : 0;
    };
    d.allow_metadata_inventory_move = [](tv::Server& s, tv::Pos pos, const std::string& from_list, int from_index,
                                         const std::string& to_list, int to_index, int, tv::Player*) {
        if (to_list != "vessels") return 0;
        // A move passes only list names and indexes, so the item is read from its source slot
        // before the same two checks.
        tv::ItemStack moved = s.get_meta(pos).inventory().get_stack(from_list, from_index);
        return is_vessel(s, moved) && slot_empty(s, pos, to_index) ? 1 : 0;
    };
    d.on_metadata_inventory_move = [](tv::Server& s, tv::Pos pos, const std::string&, int, const std::string&, int, int,
                                      tv::Player* p) { log_change(s, p, " moves stuff in vessels shelf at ", pos); };
    d.on_metadata_inventory_put = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack&, tv::Player* p) {
        log_change(s, p, " moves stuff to vessels shelf at ", pos);
    };
    d.on_metadata_inventory_take = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack&, tv::Player* p) {
        log_change(s, p, " takes stuff from vessels shelf at ", pos);
    };
    server.registry().register_node(std::move(d));
}

void register_vessel(tv::Server& server, const std::string& name, const std::string& description, const std::string& image,
                     const tv::SoundSet& sounds) {
    tv::NodeDef d;
    d.name = "vessels:" + name;
    d.description = description;
    d.drawtype = "plantlike";
    d.tiles = {"vessels_" + image + ".png"};
    d.inventory_image = "vessels_" + image + "_inv.png";
    d.wield_image = "vessels_" + image + ".png";
    d.paramtype = "light";
    d.walkable = false;
    tv::NodeBox sel;
    sel.type = "fixed";
    sel.fixed = {{-0.25, -0.5, -0.25, 0.25, 0.4, 0.25}};
    d.selection_box = sel;
    // The vessel group opens the shelf to this node; attached_node makes it give way when the node
    // beneath is dug.
    d.groups = {{"vessel", 1}, {"dig_immediate", 3}, {"attached_node", 1}};
    d.sounds = sounds;
    server.registry().register_node(std::move(d));
}

void load(tv::Server& server) {
    auto& reg = server.registry();
    register_shelf(server);
    register_vessel(server, "glass_bottle", "Glass Bottle (empty)", "glass_bottle", default_::node_sound_glass_defaults());
    register_vessel(server, "drinking_glass", "Drinking Glass (empty)", "drinking_glass", default_::node_sound_glass_defaults());
    register_vessel(server, "steel_bottle", "Heavy Steel Bottle (empty)", "steel_bottle", default_::node_sound_defaults());

    tv::ItemDef fragments;
    fragments.name = "vessels:glass_fragments";
    fragments.type = tv::ItemType::craft;
    fragments.description = "Pile of Glass Fragments";
    fragments.inventory_image = "vessels_glass_fragments.png";
    reg.register_craftitem(std::move(fragments));

    auto shaped = [&](std::string output, std::vector<std::vector<std::string>> rows) {
        tv::CraftRecipe r;
        r.output = std::move(output);
        r.recipe = std::move(rows);
        reg.register_craft(std::move(r));
    };
    auto shapeless = [&](std::string output, std::vector<std::string> items) {
        tv::CraftRecipe r;
        r.type = tv::CraftRecipe::Type::shapeless;
        r.output = std::move(output);
        r.items = std::move(items);
        reg.register_craft(std::move(r));
    };
    const std::string W = "group:wood", V = "group:vessel", G = "default:glass", S = "default:steel_ingot";
    shaped("vessels:shelf", {{W, W, W}, {V, V, V}, {W, W, W}});
    shaped("vessels:glass_bottle 10", {{G, "", G}, {G, "", G}, {"", G, ""}});
    shaped("vessels:drinking_glass 14", {{G, "", G}, {G, "", G}, {G, G, G}});
    shaped("vessels:steel_bottle 5", {{S, "", S}, {S, "", S}, {"", S, ""}});
    // Glass is neither gained nor lost: 5 glass make 10 bottles, which make 5 fragment piles,
    // which melt into 5 glass; 7 glass make 14 drinking glasses and come back as 7.
    shapeless("vessels:glass_fragments", {"vessels:glass_bottle", "vessels:glass_bottle"});
    shapeless("vessels:glass_fragments", {"vessels:drinking_glass", "vessels:drinking_glass"});
    reg.register_craft(tv::cooking_recipe("vessels:glass_fragments", G));
    reg.register_craft(tv::cooking_recipe("vessels:steel_bottle", S));
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "vessels";
    def.folder = TV_PACKAGE_DIR;
    // The sounds, form pieces, glass and steel ingots used above come from default.
    def.depends = {"default"};
    def.init = load;
    return def;
}

}  // namespace vessels
