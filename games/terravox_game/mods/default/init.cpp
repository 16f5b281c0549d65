/*
 * Builds the base game's package definition and the form pieces it shares with other packages.
 * When a server runs the package's init, the per-server Forms state is filled first and then the
 * module loaders run in a fixed order. Forms lives in the server's own state, so replacing a
 * member affects that server alone. The hotbar helper is used by the survival form here and by the
 * furnace form.
 */
#include "games/terravox_game/mods/default/init.h"
#include "engine/core/serialize.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

std::string get_hotbar_bg(double x, double y) {
    std::string out;
    for (int i = 0; i < 8; ++i)
        out += "image[" + tv::format_number(x + i) + "," + tv::format_number(y) + ";1,1;gui_hb_bg.png]";
    return out;
}

std::string gui_survival_form() {
    return "size[8,8.5]" + gui_bg + gui_bg_img + gui_slots +
           "list[current_player;main;0,4.25;8,1;]"
           "list[current_player;main;0,5.5;8,3;8]"
           "list[current_player;craft;1.75,0.5;3,3;]"
           "list[current_player;craftpreview;5.75,1.5;1,1;]"
           "image[4.75,1.5;1,1;gui_furnace_arrow_bg.png^[transformR270]" +
           get_hotbar_bg(0, 4.25);
}

Forms& forms(tv::Server& server) { return server.state<Forms>(); }

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "default";
    def.folder = TV_PACKAGE_DIR;
    def.init = [](tv::Server& server) {
        // These members are set before any loader runs, because a furnace copies the inactive form
        // into its metadata when it is constructed.
        Forms& f = forms(server);
        f.furnace_inactive_formspec = furnace_inactive_form();
        f.get_furnace_active_formspec = [](tv::Server&, tv::Pos, double percent) { return furnace_active_form(percent); };
        f.chest_formspec = chest_form();
        f.get_locked_chest_formspec = [](tv::Server&, tv::Pos p) { return locked_chest_form(p); };

        load_functions(server);
        load_nodes(server);
        load_furnace(server);
        load_tools(server);
        load_craftitems(server);
        load_crafting(server);
        load_mapgen(server);
        load_player(server);
        load_trees(server);
        load_aliases(server);
        load_legacy(server);
    };
    return def;
}

}  // namespace default_
