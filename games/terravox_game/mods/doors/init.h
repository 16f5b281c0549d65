#pragma once
// Doors two nodes high that open on right-click (one kind opens only for its placer), and
// a trapdoor that flips between a floor plate and a wall plate.
#include <array>
#include <string>
#include <vector>
#include "engine/server/server.h"

namespace doors {

tv::PackageDef package();

struct DoorDef {
    std::string description;
    std::string inventory_image;
    tv::Groups groups;
    std::array<std::string, 2> tiles_bottom;  // front, side
    std::array<std::string, 2> tiles_top;
    // Empty: the leaf box, a thin plate along the node's front face.
    std::vector<tv::Box> node_box_bottom, node_box_top, selection_box_bottom, selection_box_top;
    std::string sound_open_door;   // empty: "doors_door_open"
    std::string sound_close_door;  // empty: "doors_door_close"
    bool only_placer_can_open = false;
    tv::SoundSet sounds;
    bool sunlight = false;
};

// Registers the door item `name` and its halves NAME_b_1, NAME_t_1, NAME_b_2, NAME_t_2.
// The defaults are written into `def`, and not_in_creative_inventory into its groups.
void register_door(tv::Server&, const std::string& name, DoorDef& def);

struct TrapdoorDef {
    std::string description, inventory_image, wield_image;
    std::string tile_front, tile_side;
    tv::Groups groups;
    tv::SoundSet sounds;
    std::string sound_open = "doors_door_open";
    std::string sound_close = "doors_door_close";
};

// Registers `name` (closed, on the floor of its cell) and NAME_open (on the back face).
void register_trapdoor(tv::Server&, const std::string& name, const TrapdoorDef& def);

}  // namespace doors
