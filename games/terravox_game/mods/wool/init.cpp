/*
 * Registers one wool block and one dyeing recipe for each colour listed by the dye package, so a
 * colour added there gains both here without further changes.
 */
#include "games/terravox_game/mods/wool/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/dye/init.h"

namespace wool {

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "wool";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default", "dye"};
    def.init = [](tv::Server& server) {
        for (const dye::Colour& c : dye::colours()) {
            tv::NodeDef d;
            d.name = "wool:" + c.name;
            d.description = c.word + " Wool";
            d.tiles = {"wool_" + c.name + ".png"};
            d.is_ground_content = false;
            d.groups = {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 3}, {"flammable", 3}, {"wool", 1}};
            d.sounds = default_::node_sound_defaults();
            server.registry().register_node(std::move(d));

            tv::CraftRecipe r;
            r.type = tv::CraftRecipe::Type::shapeless;
            r.output = "wool:" + c.name;
            // The comma asks for an item in both groups, the general dye group and the colour's
            // own; any wool serves, whatever its present colour.
            r.items = {"group:dye," + c.group, "group:wool"};
            server.registry().register_craft(std::move(r));
        }
    };
    return def;
}

}  // namespace wool
