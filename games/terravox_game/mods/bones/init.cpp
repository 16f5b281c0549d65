/*
 * Turns a player's death into a chest node holding what they carried. The death callback gathers
 * the main list and craft grid, sets the node at the rounded position, marks it with the owner's
 * name and moves the stacks in. The node's construct callback must have sized the chest's list
 * before anything is added. Afterwards the node's own callbacks let items out but not in, and
 * refuse digging until the list is empty.
 */
#include "games/terravox_game/mods/bones/init.h"
#include "games/terravox_game/mods/default/init.h"

namespace bones {

namespace {

// The player's main list is shown in two parts: slots 1 to 8 as one row, then 24 more starting
// after index 8.
std::string form() {
    return "size[8,9]" + default_::gui_bg + default_::gui_bg_img + default_::gui_slots +
           "list[current_name;main;0,0.3;8,4;]"
           "list[current_player;main;0,4.85;8,1;]"
           "list[current_player;main;0,6.08;8,3;8]" +
           default_::get_hotbar_bg(0, 4.85);
}

// A death leaves the player's main list and craft grid in a death chest at the rounded
// position of death; what the chest cannot take (or where no chest can stand) lies there.
void on_die(tv::Server& s, tv::Player& player) {
    tv::Pos pos = tv::round_to_node(player.pos());
    // The cell has to be loaded before it is read below; without a readable node no chest is set.
    if (!s.is_loaded(pos)) s.load_block(pos);
    tv::Inventory& inv = player.inventory();
    // This first pass changes nothing. It only finds out whether there is anything to leave, so
    // that a player with empty lists leaves no chest.
    std::vector<tv::ItemStack> stacks;
    for (const char* list : {"main", "craft"}) {
        if (!inv.has_list(list)) continue;
        for (int i = 1; i <= inv.get_size(list); ++i) {
            tv::ItemStack st = inv.get_stack(list, i);
            if (!st.empty()) stacks.push_back(st);
        }
    }
    if (stacks.empty()) return;
    tv::Inventory* chest = nullptr;
    std::optional<tv::Node> here = s.get_node_or_null(pos);
    const tv::NodeDef* def = here ? s.registry().node(here->name) : nullptr;
    if (here && (here->name == "air" || (def && def->buildable_to))) {
        // Setting the node runs on_construct, which creates the 32 slots that add_item fills
        // further down.
        s.set_node(pos, tv::Node("bones:bones"));
        auto meta = s.get_meta(pos);
        meta.set_string("owner", player.name());
        meta.set_string("infotext", player.name() + "'s old bones");
        chest = &meta.inventory();
    }
    for (const char* list : {"main", "craft"}) {
        if (!inv.has_list(list)) continue;
        for (int i = 1; i <= inv.get_size(list); ++i) {
            tv::ItemStack st = inv.get_stack(list, i);
            if (st.empty()) continue;
            // What remains after the chest took its share, or the whole stack without a chest. If
            // main has filled all 32 slots, a craft stack that merges with none of them comes back
            // whole and is dropped.
            tv::ItemStack rest = chest ? chest->add_item("main", st) : st;
            if (!rest.empty() && !s.add_item(tv::to_vec(pos), rest)) {
                // Only the rest goes back, not the original stack, so what the chest already took
                // isn't duplicated.
                inv.set_stack(list, i, rest);  // nowhere to put it: the player keeps it
                continue;
            }
            inv.set_stack(list, i, {});
        }
    }
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "bones";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.init = [](tv::Server& server) {
        tv::NodeDef d;
        d.name = "bones:bones";
        d.description = "Bones";
        d.tiles = {"bones_top.png", "bones_bottom.png", "bones_side.png", "bones_side.png", "bones_rear.png", "bones_front.png"};
        d.paramtype2 = "facedir";
        d.groups = {{"dig_immediate", 2}};
        d.sounds = default_::node_sound_dirt_defaults();
        d.on_construct = [](tv::Server& s, tv::Pos pos) {
            auto meta = s.get_meta(pos);
            meta.set_string("formspec", form());
            // Matches the 8 by 4 grid that form() draws.
            meta.inventory().set_size("main", 8 * 4);
        };
        d.can_dig = [](tv::Server& s, tv::Pos pos, tv::Player*) {
            return s.get_meta(pos).inventory().is_empty("main");
        };
        // What lies in a death chest is only ever taken out.
        d.allow_metadata_inventory_put = [](tv::Server&, tv::Pos, const std::string&, int, const tv::ItemStack&, tv::Player*) { return 0; };
        // Zero also forbids rearranging stacks within the chest.
        d.allow_metadata_inventory_move = [](tv::Server&, tv::Pos, const std::string&, int, const std::string&, int, int, tv::Player*) { return 0; };
        server.registry().register_node(std::move(d));
        server.register_on_dieplayer(on_die);
    };
    return def;
}

}  // namespace bones
