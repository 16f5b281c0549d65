/*
 * Makes stair and slab nodes, with their recipes, from a block's groups, images and sounds. The
 * stair and slab functions each mark a copy of the groups, register a box shape and, when an
 * ingredient is named, add its recipes; a third function calls both. On load the package runs that
 * pair over its own table of base blocks. Their definitions are read from the registry, so the
 * default package has to load first.
 */
#include "games/terravox_game/mods/stairs/init.h"

namespace stairs {

namespace {

// Boxes are given in node units around the centre, from -0.5 to 0.5 on each axis. The selection
// box copies the node box, so players point at the visible shape and not at a full cube.
tv::NodeDef shape(const std::string& name, const std::string& description, const tv::Groups& groups,
                  const std::vector<std::string>& images, const tv::SoundSet& sounds, std::vector<tv::Box> boxes) {
    tv::NodeDef d;
    d.name = name;
    d.description = description;
    d.drawtype = "nodebox";
    d.tiles = images;
    d.paramtype = "light";
    d.paramtype2 = "facedir";
    d.is_ground_content = false;
    d.groups = groups;
    d.sounds = sounds;
    d.node_box.type = "fixed";
    d.node_box.fixed = boxes;
    d.selection_box = d.node_box;
    return d;
}

tv::CraftRecipe shaped(std::string output, std::vector<std::vector<std::string>> rows) {
    tv::CraftRecipe r;
    r.output = std::move(output);
    r.recipe = std::move(rows);
    return r;
}

}  // namespace

void register_stair(tv::Server& server, const std::string& subname, const std::string& recipeitem,
                    const tv::Groups& groups, const std::vector<std::string>& images,
                    const std::string& description, const tv::SoundSet& sounds) {
    // The caller's groups are constant and serve the slab too, so the mark goes into a copy.
    tv::Groups g = groups;
    g["stair"] = 1;
    // Kept without the colon because recipes name the item itself: subname "wood" registers
    // ":stairs:stair_wood" but crafts "stairs:stair_wood 6".
    std::string name = "stairs:stair_" + subname;
    // Called while other packages load: the leading colon lets them register our names.
    server.registry().register_node(shape(":" + name, description, g, images, sounds,
                                          {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}, {-0.5, 0, 0, 0.5, 0.5, 0.5}}));
    // An empty ingredient gives a node without recipes.
    if (recipeitem.empty()) return;
    const std::string& M = recipeitem;
    // The grid is never mirrored, so both hands of the stair get a recipe.
    server.registry().register_craft(shaped(name + " 6", {{M, "", ""}, {M, M, ""}, {M, M, M}}));
    server.registry().register_craft(shaped(name + " 6", {{"", "", M}, {"", M, M}, {M, M, M}}));
}

void register_slab(tv::Server& server, const std::string& subname, const std::string& recipeitem,
                   const tv::Groups& groups, const std::vector<std::string>& images,
                   const std::string& description, const tv::SoundSet& sounds) {
    tv::Groups g = groups;
    g["slab"] = 1;
    std::string name = "stairs:slab_" + subname;
    // The slab is the lower half of the cell, the same box as the stair's bottom step.
    server.registry().register_node(shape(":" + name, description, g, images, sounds, {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}}));
    if (recipeitem.empty()) return;
    const std::string& M = recipeitem;
    // Three blocks in one row give six slabs, while a stair recipe takes six blocks for six
    // stairs.
    server.registry().register_craft(shaped(name + " 6", {{M, M, M}}));
}

void register_stair_and_slab(tv::Server& server, const std::string& subname, const std::string& recipeitem,
                             const tv::Groups& groups, const std::vector<std::string>& images,
                             const std::string& desc_stair, const std::string& desc_slab, const tv::SoundSet& sounds) {
    register_stair(server, subname, recipeitem, groups, images, desc_stair, sounds);
    register_slab(server, subname, recipeitem, groups, images, desc_slab, sounds);
}

namespace {

// The base blocks that have a stair and a slab; groups, images and sounds come from the block.
struct BaseShape {
    // Used twice: "wood" looks up default:wood and also names stairs:stair_wood and
    // stairs:slab_wood. It must therefore match the block's name in the base game.
    const char* subname;
    const char* stair;
    const char* slab;
};
const BaseShape base_shapes[] = {
    {"wood", "Wooden Stair", "Wooden Slab"},
    {"junglewood", "Junglewood Stair", "Junglewood Slab"},
    {"pinewood", "Pinewood Stair", "Pinewood Slab"},
    {"stone", "Stone Stair", "Stone Slab"},
    {"cobble", "Cobblestone Stair", "Cobblestone Slab"},
    {"mossycobble", "Mossy Cobblestone Stair", "Mossy Cobblestone Slab"},
    {"stonebrick", "Stone Brick Stair", "Stone Brick Slab"},
    {"desert_stone", "Desert Stone Stair", "Desert Stone Slab"},
    {"desert_cobble", "Desert Cobblestone Stair", "Desert Cobblestone Slab"},
    {"desert_stonebrick", "Desert Stone Brick Stair", "Desert Stone Brick Slab"},
    {"sandstone", "Sandstone Stair", "Sandstone Slab"},
    {"sandstonebrick", "Sandstone Brick Stair", "Sandstone Brick Slab"},
    {"obsidian", "Obsidian Stair", "Obsidian Slab"},
    {"obsidianbrick", "Obsidian Brick Stair", "Obsidian Brick Slab"},
    {"brick", "Brick Stair", "Brick Slab"},
};

void register_base_shapes(tv::Server& server) {
    for (const BaseShape& b : base_shapes) {
        std::string block = std::string("default:") + b.subname;
        const tv::NodeDef* def = server.registry().node(block);
        // A row whose block isn't registered is skipped, and the rest still get their shapes.
        if (!def) continue;
        // The block's whole set of groups carries over, so anything that goes by group treats its
        // stair and slab like the block.
        tv::Groups groups = def->groups;
        register_stair_and_slab(server, b.subname, block, groups, def->tiles, b.stair, b.slab, def->sounds);
    }
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "stairs";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.init = register_base_shapes;
    return def;
}

}  // namespace stairs
