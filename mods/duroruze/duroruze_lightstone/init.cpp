// The six lightstones.
#include "mods/duroruze/duroruze_lightstone/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_lightstone/lightstone.h"

namespace duroruze_lightstone {

namespace {

// The name becomes part of node and texture names; the base item fills three cells of the recipe.
struct Colour { const char* name; const char* base_item; };

const Colour COLOURS[] = {
    {"red", "default:clay_brick"},
    {"green", "default:cactus"},
    {"blue", "duroruze_materials:fiber"},
    {"gray", "default:cobble"},
    {"darkgray", "default:gravel"},
    {"yellow", "default:mese_crystal_fragment"},
};

// Texture names follow from the colour: "red" gives kervo_lightstone_red_off.png and
// kervo_lightstone_red_on.png.
void init(tv::Server& s) {
    for (const Colour& c : COLOURS) {
        const std::string tex = std::string("kervo_lightstone_") + c.name;
        sparvel::lightstone_add(s, c.name, c.base_item, tex + "_off.png", tex + "_on.png");
    }
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_lightstone", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_lightstone

namespace sparvel {

namespace {

// The four sides, the sides one up and one down, and the node below; not the node above.
const RuleSet& lightstone_rules() {
    // Offsets from the lightstone to the nodes it listens to: 4 beside it, 8 one step up or down
    // from those, and 1 below, 13 in all. The set is built on first use and shared by both states
    // of every colour.
    static const RuleSet set{{0, 0, -1}, {1, 0, 0},  {-1, 0, 0}, {0, 0, 1},  {1, 1, 0},  {1, -1, 0}, {-1, 1, 0},
                             {-1, -1, 0}, {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {0, -1, 0}};
    return set;
}

}  // namespace

// The two nodes point at each other: the dark one holds just an action for being switched on, the
// lit one just an action for being switched off, and each action swaps in the other node.
void lightstone_add(tv::Server& s, const std::string& name, const std::string& base_item,
                    const std::string& texture_off, const std::string& texture_on) {
    const std::string off = "duroruze_lightstone:lightstone_" + name + "_off";
    const std::string on = "duroruze_lightstone:lightstone_" + name + "_on";
    tv::NodeDef d_off;
    d_off.name = off;
    d_off.tiles = {texture_off};
    d_off.groups = {{"cracky", 2}, {"sparvel_effector_off", 1}, {"sparvel", 2}};
    d_off.description = name + " Lightstone";
    d_off.sounds = default_::node_sound_stone_defaults();
    set_device(d_off, {.receptor = {}, .effector = Effector{lightstone_rules(), swap_action(on), {}, {}}, .conductor = {}});
    s.registry().register_node(std::move(d_off));

    tv::NodeDef d_on;
    d_on.name = on;
    d_on.tiles = {texture_on};
    d_on.groups = {{"cracky", 2}, {"not_in_creative_inventory", 1}, {"sparvel", 2}};
    // A lit stone drops the dark one, so the lit form does not end up in an inventory.
    d_on.drop = tv::Drop::of(off);
    // LIGHT_MAX is 14 here, so a lit stone shines at 12, two below the lit lamp.
    d_on.light_source = default_::LIGHT_MAX - 2;
    d_on.sounds = default_::node_sound_stone_defaults();
    set_device(d_on, {.receptor = {}, .effector = Effector{lightstone_rules(), {}, swap_action(off), {}}, .conductor = {}});
    s.registry().register_node(std::move(d_on));

    // The base item goes above, left and right of a torch, and any item of the conductor group
    // goes below it.
    register_shaped(s, off, {{"", base_item, ""}, {base_item, "default:torch", base_item}, {"", "group:sparvel_conductor_craftable", ""}});
}

}  // namespace sparvel
