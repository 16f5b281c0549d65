/*
 * Registers a single flame node that gives light, hurts players inside it and drops nothing.
 */
#include "games/terravox_game/mods/fire/init.h"

namespace fire {

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "fire";
    def.folder = TV_PACKAGE_DIR;
    def.init = [](tv::Server& server) {
        tv::NodeDef d;
        d.name = "fire:basic_fire";
        d.description = "Fire";
        d.drawtype = "firelike";
        d.tiles = {"fire_basic_flame.png"};
        d.inventory_image = "fire_basic_flame.png";
        d.paramtype = "light";
        d.light_source = 13;
        d.sunlight_propagates = true;
        // Players can enter the flame, which is how its damage reaches them.
        d.walkable = false;
        // Building into the cell replaces the flame, so fire never blocks placement.
        d.buildable_to = true;
        d.is_ground_content = false;
        d.damage_per_second = 4;
        d.drop = tv::Drop::nothing();
        d.groups = {{"igniter", 2}, {"dig_immediate", 3}, {"not_in_creative_inventory", 1}};
        server.registry().register_node(std::move(d));
    };
    return def;
}

}  // namespace fire
