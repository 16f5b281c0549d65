#pragma once
// Beds: two-node furniture, a bottom node the player places and a top node beside it.
#include <string>
#include <vector>
#include "engine/server/server.h"

namespace beds {

tv::PackageDef package();

struct BedDef {
    std::string description;
    std::string inventory_image, wield_image;
    std::vector<std::string> tiles_bottom, tiles_top;
    std::vector<tv::Box> nodebox_bottom, nodebox_top;
    std::vector<tv::Box> selectionbox;  // of the bottom node, covering the whole bed
    std::vector<std::vector<std::string>> recipe;
};

// Registers NAME_bottom (the bed item, also known as NAME) and NAME_top, and the recipe.
void register_bed(tv::Server&, const std::string& name, const BedDef& def);

// A right-click on a bed's bottom node. Beds do nothing more yet than stand in the world.
void on_rightclick(tv::Server&, tv::Pos pos, tv::Player* clicker);

}  // namespace beds
