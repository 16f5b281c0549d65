#pragma once
// Small pieces the package's modules share.
#include <string>
#include <vector>
#include "engine/server/server.h"

namespace wildrove {

// A plate over the whole floor of the node, 3/16 of a node high.
tv::NodeBox floor_plate();
// The usual selection box of wall-mounted nodes.
tv::NodeBox wallmounted_box();
tv::NodeBox fixed_box(tv::Box b);

// A drop table of the given entries; max_items 0 rolls every entry.
tv::Drop drop_table(std::vector<std::pair<std::string, int>> entries, int max_items = 0);

tv::CraftRecipe shaped(std::string output, std::vector<std::vector<std::string>> rows);
tv::CraftRecipe shapeless(std::string output, std::vector<std::string> items);
tv::CraftRecipe fuel(std::string item, double burntime);

// A plantlike node that light passes through, its tile also its inventory and wield image.
tv::NodeDef plant_node(const std::string& name, const std::string& description, const std::string& tile);

// The staff of light, registered with the extra blocks it works on.
void register_light_staff(tv::Server&);

}  // namespace wildrove
