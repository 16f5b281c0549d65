#include "games/terravox_game/mods/stairs/init.h"

namespace stairs {

namespace {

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
    tv::Groups g = groups;
    g["stair"] = 1;
    std::string name = "stairs:stair_" + subname;
    // Called while other packages load: the leading colon lets them register our names.
    server.registry().register_node(shape(":" + name, description, g, images, sounds,
                                          {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}, {-0.5, 0, 0, 0.5, 0.5, 0.5}}));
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
    server.registry().register_node(shape(":" + name, description, g, images, sounds, {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}}));
    if (recipeitem.empty()) return;
    const std::string& M = recipeitem;
    server.registry().register_craft(shaped(name + " 6", {{M, M, M}}));
}

void register_stair_and_slab(tv::Server& server, const std::string& subname, const std::string& recipeitem,
                             const tv::Groups& groups, const std::vector<std::string>& images,
                             const std::string& desc_stair, const std::string& desc_slab, const tv::SoundSet& sounds) {
    register_stair(server, subname, recipeitem, groups, images, desc_stair, sounds);
    register_slab(server, subname, recipeitem, groups, images, desc_slab, sounds);
}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "stairs";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.init = [](tv::Server&) {};
    return def;
}

}  // namespace stairs
