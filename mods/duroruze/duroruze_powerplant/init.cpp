// The power plant: a source that is always on.
#include "mods/duroruze/duroruze_powerplant/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_powerplant {

namespace {

const std::string PLANT = "duroruze_powerplant:power_plant";

void init(tv::Server& s) {
    tv::NodeDef def;
    def.name = PLANT;
    def.description = "Power Plant";
    def.drawtype = "plantlike";
    def.visual_scale = 1;
    def.tiles = {"kervo_power_plant.png"};
    def.inventory_image = "kervo_power_plant.png";
    def.paramtype = "light";
    def.walkable = false;
    def.groups = {{"dig_immediate", 3}, {"sparvel", 2}};
    // Gives 5, as LIGHT_MAX is 14.
    def.light_source = default_::LIGHT_MAX - 9;
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-0.3, -0.5, -0.3, 0.3, 0.2, 0.3}};
    def.sounds = default_::node_sound_leaves_defaults();
    // A receptor whose state is on, with no timer, action or second node to change it, so it feeds
    // its neighbours for as long as the node exists. It neither reacts to signals nor passes them
    // on.
    sparvel::set_device(def, {.receptor = sparvel::Receptor{sparvel::state::on, {}}, .effector = {}, .conductor = {}});
    s.registry().register_node(def);
    const std::string g = "group:sparvel_conductor_craftable";
    // A single column of three: two craftable conductors above a sapling. As the pattern is one
    // wide, it may stand in any column of the grid.
    sparvel::register_shaped(s, PLANT + " 1", {{g}, {g}, {"default:sapling"}});
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_powerplant", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_powerplant
