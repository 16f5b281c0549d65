/*
 * Registers a plant node for each row of a fixed flower table, then lets the map generator step
 * add its decorations. names() derives its list from the same table, and the "v6" decorations walk
 * that list, so a new row reaches both. The nodes are registered before load_mapgen runs, so the
 * decorations refer to known flowers.
 */
#include "games/terravox_game/mods/flowers/init.h"
#include "games/terravox_game/mods/default/init.h"

namespace flowers {

namespace {

struct Flower {
    const char* name;
    const char* description;
    tv::Box box;
    const char* colour_group;
};

// The row order is also the order of names(). Upright flowers get a narrow box, the rose's
// reaching from -0.5 to 0.3; the two low ones span the whole cell but are only 0.3 high.
const Flower flower_table[] = {
    {"rose", "Rose", {-0.15, -0.5, -0.15, 0.15, 0.3, 0.15}, "color_red"},
    {"tulip", "Tulip", {-0.15, -0.5, -0.15, 0.15, 0.2, 0.15}, "color_orange"},
    {"dandelion_yellow", "Yellow Dandelion", {-0.15, -0.5, -0.15, 0.15, 0.2, 0.15}, "color_yellow"},
    {"geranium", "Blue Geranium", {-0.15, -0.5, -0.15, 0.15, 0.2, 0.15}, "color_blue"},
    {"viola", "Viola", {-0.5, -0.5, -0.5, 0.5, -0.2, 0.5}, "color_violet"},
    {"dandelion_white", "White Dandelion", {-0.5, -0.5, -0.5, 0.5, -0.2, 0.5}, "color_white"},
};

}  // namespace

const std::vector<std::string>& names() {
    // The lambda runs once, on the first call; later calls return the same list.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const Flower& f : flower_table) out.push_back(std::string("flowers:") + f.name);
        return out;
    }();
    return list;
}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "flowers";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.init = [](tv::Server& server) {
        for (const Flower& f : flower_table) {
            tv::NodeDef d;
            std::string image = std::string("flowers_") + f.name + ".png";
            d.name = std::string("flowers:") + f.name;
            d.description = f.description;
            d.drawtype = "plantlike";
            d.tiles = {image};
            d.inventory_image = d.wield_image = image;
            d.paramtype = "light";
            d.sunlight_propagates = true;
            d.walkable = false;
            d.buildable_to = true;
            d.groups = {{"snappy", 3}, {"flammable", 2}, {"flower", 1}, {"flora", 1}, {"attached_node", 1}, {f.colour_group, 1}};
            d.sounds = default_::node_sound_leaves_defaults();
            // The box only sets where the flower can be pointed at, as the node isn't walkable.
            d.selection_box.type = "fixed";
            d.selection_box.fixed = {f.box};
            server.registry().register_node(std::move(d));
        }
        load_mapgen(server);
    };
    return def;
}

}  // namespace flowers
