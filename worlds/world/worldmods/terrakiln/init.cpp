/*
 * Registers a set of coloured blocks with their stairs, slabs and recipes. package() hands the
 * engine a PackageDef whose init is load, and load then fills the server's registry. Baking clay
 * gives the white block, and from there a dye turns one colour into another. The COLOURS table
 * drives the blocks, so a new row brings a node, a dyeing recipe and a stair and slab pair, and
 * needs a matching terrakiln_ texture.
 */
#include "worlds/world/worldmods/terrakiln/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/stairs/init.h"

namespace terrakiln {

namespace {

// name goes into item ids and the texture file name, so changing one renames registered nodes;
// word is only shown to players.
struct Colour { const char* name; const char* word; const char* dye_group; };

const Colour COLOURS[] = {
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

void shapeless(tv::Server& s, std::string output, std::vector<std::string> items) {
    tv::CraftRecipe r;
    r.type = tv::CraftRecipe::Type::shapeless;
    r.output = std::move(output);
    r.items = std::move(items);
    s.registry().register_craft(std::move(r));
}

void load(tv::Server& server) {
    server.registry().register_craft(tv::cooking_recipe("default:clay", "terrakiln:white"));
    for (const Colour& c : COLOURS) {
        std::string node = std::string("terrakiln:") + c.name;
        std::string tile = std::string("terrakiln_") + c.name + ".png";
        tv::NodeDef d;
        d.name = node;
        d.description = std::string(c.word) + " Baked Clay";
        d.tiles = {tile};
        d.groups = {{"cracky", 3}, {"terrakiln", 1}};
        d.sounds = default_::node_sound_stone_defaults();
        server.registry().register_node(std::move(d));

        // The dye must be in both groups, and the other item may be any block of this package,
        // since each carries the terrakiln group. For red, dye:red with terrakiln:white gives
        // terrakiln:red.
        shapeless(server, node, {std::string("group:dye,") + c.dye_group, "group:terrakiln"});

        // The third argument becomes the end of the ids: terrakiln_red yields
        // stairs:stair_terrakiln_red and stairs:slab_terrakiln_red.
        stairs::register_stair_and_slab(server, std::string("terrakiln_") + c.name, node, {{"cracky", 3}}, {tile},
                                        std::string("Baked Clay ") + c.word + " Stair",
                                        std::string("Baked Clay ") + c.word + " Slab",
                                        default_::node_sound_stone_defaults());
    }
    shapeless(server, "dye:dark_grey 3", {"dye:black", "dye:black", "dye:white"});
    shapeless(server, "dye:grey 3", {"dye:black", "dye:white", "dye:white"});
    shapeless(server, "dye:green 4", {"default:cactus"});
    shapeless(server, "dye:black 4", {"default:coal_lump"});
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "terrakiln";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default", "stairs"};
    def.world_package = true;
    def.init = load;
    return def;
}

}  // namespace terrakiln
