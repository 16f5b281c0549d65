/*
 * Builds partly filled definitions for boxes, drops, recipes and plants, which callers finish and
 * register themselves. The functions keep no state and touch no server, so they can be called in
 * any order. Boxes use node units from -0.5 to 0.5 around the centre of the cell.
 */
#include "mods/wildrove/helpers.h"

namespace wildrove {

tv::NodeBox fixed_box(tv::Box b) {
    tv::NodeBox nb;
    nb.type = "fixed";
    nb.fixed = {b};
    return nb;
}

// The top lies at -5/16 because the floor is at -8/16 and the plate is 3/16 high.
tv::NodeBox floor_plate() { return fixed_box({-0.5, -0.5, -0.5, 0.5, -5.0 / 16, 0.5}); }

// Three plates, each 1/16 of a node thick (0.5 - 0.4375), for ceiling, floor and wall, to match
// the way the node was mounted.
tv::NodeBox wallmounted_box() {
    tv::NodeBox nb;
    nb.type = "wallmounted";
    nb.wall_top = tv::Box{-0.5, 0.4375, -0.5, 0.5, 0.5, 0.5};
    nb.wall_bottom = tv::Box{-0.5, -0.5, -0.5, 0.5, -0.4375, 0.5};
    nb.wall_side = tv::Box{-0.5, -0.5, -0.5, -0.4375, 0.5, 0.5};
    return nb;
}

tv::Drop drop_table(std::vector<std::pair<std::string, int>> entries, int max_items) {
    tv::Drop d;
    d.is_table = true;
    d.max_items = max_items;
    // Each entry becomes a drop of its own with its own rarity and no tool limit, so entries are
    // not bundled together.
    for (auto& [item, rarity] : entries) d.items.push_back({.items = {item}, .rarity = rarity, .tools = {}});
    return d;
}

tv::CraftRecipe shaped(std::string output, std::vector<std::vector<std::string>> rows) {
    tv::CraftRecipe r;
    r.type = tv::CraftRecipe::Type::shaped;
    r.output = std::move(output);
    r.recipe = std::move(rows);
    return r;
}

tv::CraftRecipe shapeless(std::string output, std::vector<std::string> items) {
    tv::CraftRecipe r;
    r.type = tv::CraftRecipe::Type::shapeless;
    r.output = std::move(output);
    r.items = std::move(items);
    return r;
}

tv::CraftRecipe fuel(std::string item, double burntime) {
    tv::CraftRecipe r;
    r.type = tv::CraftRecipe::Type::fuel;
    // The fuel goes into items, not into the recipe grid, and there is no output.
    r.items = {std::move(item)};
    r.burntime = burntime;
    return r;
}

// Callers may change any field afterwards; groups, sounds and the selection box are not set here.
tv::NodeDef plant_node(const std::string& name, const std::string& description, const std::string& tile) {
    tv::NodeDef d;
    d.name = name;
    d.description = description;
    d.drawtype = "plantlike";
    d.tiles = {tile};
    d.inventory_image = tile;
    d.wield_image = tile;
    d.paramtype = "light";
    d.sunlight_propagates = true;
    d.walkable = false;
    return d;
}

}  // namespace wildrove
