// default:chest: 32 slots that anyone may use.
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

// The form shows 8 by 4 chest slots, then the player's hotbar and the remaining 24 slots from
// index 8 on. The chest is named by current_name, so the text holds no coordinates and can be
// shared by all chests.
std::string chest_form() {
    return "size[8,9]" + gui_bg + gui_bg_img + gui_slots +
           "list[current_name;main;0,0.3;8,4;]"
           "list[current_player;main;0,4.85;8,1;]"
           "list[current_player;main;0,6.08;8,3;8]" +
           get_hotbar_bg(0, 4.85);
}

namespace {
// Lets the log handlers accept a null player, who is logged with an empty name.
std::string name_of(tv::Player* p) { return p ? p->name() : ""; }
}

void register_chest(tv::Server& server) {
    tv::NodeDef d;
    d.name = "default:chest";
    d.description = "Chest";
    d.tiles = {"default_chest_top.png", "default_chest_top.png", "default_chest_side.png",
               "default_chest_side.png", "default_chest_side.png", "default_chest_front.png"};
    d.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}};
    d.sounds = node_sound_wood_defaults();
    d.paramtype2 = "facedir";
    d.legacy_facedir_simple = true;
    d.is_ground_content = false;
    const std::string form = chest_form();
    // Built once and copied into the handler, then stored in each new chest's metadata.
    d.on_construct = [form](tv::Server& s, tv::Pos pos) {
        auto meta = s.get_meta(pos);
        meta.set_string("formspec", form);
        meta.set_string("infotext", "Chest");
        // 32 slots, the same number as the form's 8 by 4 grid; change both together.
        meta.inventory().set_size("main", 8 * 4);
    };
    // A chest with anything in it cannot be dug, whoever tries.
    d.can_dig = [](tv::Server& s, tv::Pos pos, tv::Player*) {
        return s.get_meta(pos).inventory().is_empty("main");
    };
    // This and the next two handlers only write the log. The definition sets no allow handlers, so
    // it puts no limit of its own on who changes the contents.
    d.on_metadata_inventory_move = [](tv::Server& s, tv::Pos pos, const std::string&, int, const std::string&, int, int, tv::Player* p) {
        s.log(tv::LogLevel::action, name_of(p) + " moves stuff in chest at " + tv::pos_to_string(pos));
    };
    d.on_metadata_inventory_put = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack&, tv::Player* p) {
        s.log(tv::LogLevel::action, name_of(p) + " moves stuff to chest at " + tv::pos_to_string(pos));
    };
    d.on_metadata_inventory_take = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack&, tv::Player* p) {
        s.log(tv::LogLevel::action, name_of(p) + " takes stuff from chest at " + tv::pos_to_string(pos));
    };
    server.registry().register_node(std::move(d));
}

}  // namespace default_
