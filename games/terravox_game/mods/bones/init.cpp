#include "games/terravox_game/mods/bones/init.h"
#include "games/terravox_game/mods/default/init.h"

namespace bones {

namespace {

std::string form() {
    return "size[8,9]" + default_::gui_bg + default_::gui_bg_img + default_::gui_slots +
           "list[current_name;main;0,0.3;8,4;]"
           "list[current_player;main;0,4.85;8,1;]"
           "list[current_player;main;0,6.08;8,3;8]" +
           default_::get_hotbar_bg(0, 4.85);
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
            meta.inventory().set_size("main", 8 * 4);
        };
        d.can_dig = [](tv::Server& s, tv::Pos pos, tv::Player*) {
            return s.get_meta(pos).inventory().is_empty("main");
        };
        // What lies in a death chest is only ever taken out.
        d.allow_metadata_inventory_put = [](tv::Server&, tv::Pos, const std::string&, int, const tv::ItemStack&, tv::Player*) { return 0; };
        d.allow_metadata_inventory_move = [](tv::Server&, tv::Pos, const std::string&, int, const std::string&, int, int, tv::Player*) { return 0; };
        server.registry().register_node(std::move(d));
    };
    return def;
}

}  // namespace bones
