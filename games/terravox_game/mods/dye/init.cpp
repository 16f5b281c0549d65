/*
 * Registers one craft item for each row of a fixed colour table. The row's name builds both the
 * item name and the image name, its word the description, and its group is set beside the common
 * dye group.
 */
#include "games/terravox_game/mods/dye/init.h"

namespace dye {

// Built on the first call and kept for the program's life, so the returned reference stays valid.
const std::vector<Colour>& colours() {
    static const std::vector<Colour> table = {
        {"white", "White", "basecolor_white"},
        {"grey", "Grey", "basecolor_grey"},
        {"black", "Black", "basecolor_black"},
        {"red", "Red", "basecolor_red"},
        {"yellow", "Yellow", "basecolor_yellow"},
        {"green", "Green", "basecolor_green"},
        {"cyan", "Cyan", "basecolor_cyan"},
        {"blue", "Blue", "basecolor_blue"},
        {"magenta", "Magenta", "basecolor_magenta"},
        {"orange", "Orange", "excolor_orange"},
        {"violet", "Violet", "excolor_violet"},
        {"brown", "Brown", "unicolor_dark_orange"},
        {"pink", "Pink", "unicolor_light_red"},
        {"dark_grey", "Dark Grey", "unicolor_darkgrey"},
        {"dark_green", "Dark Green", "unicolor_dark_green"},
    };
    return table;
}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "dye";
    def.folder = TV_PACKAGE_DIR;
    def.init = [](tv::Server& server) {
        for (const Colour& c : colours()) {
            tv::ItemDef d;
            d.name = "dye:" + c.name;
            d.description = c.word + " Dye";
            d.inventory_image = "dye_" + c.name + ".png";
            // The second group can't be derived from the name: dye:dark_grey is in
            // unicolor_darkgrey.
            d.groups = {{"dye", 1}, {c.group, 1}};
            server.registry().register_craftitem(std::move(d));
        }
    };
    return def;
}

}  // namespace dye
