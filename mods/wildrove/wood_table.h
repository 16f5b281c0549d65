#pragma once
// The woods that fences and gates are made of.
#include <string>
#include <vector>

namespace wildrove {

struct WoodRow {
    const char* part;         // name part of the fence and gate nodes
    const char* description;  // first word(s) of their descriptions
    const char* texture;
    const char* material;
};

inline const std::vector<WoodRow>& wood_rows() {
    static const std::vector<WoodRow> rows = {
        {"wood", "Wood", "default_wood.png", "default:wood"},
        {"junglewood", "Jungle Wood", "default_junglewood.png", "default:junglewood"},
        {"scorched", "Scorched", "scorched_tree.png", "wildrove:scorched_tree"},
        {"frostwood", "Frost Wood", "frost_wood.png", "wildrove:frost_wood"},
        {"redwood", "Redwood", "redwood_wood.png", "wildrove:redwood_wood"},
        {"willow", "Willow", "willow_wood.png", "wildrove:willow_wood"},
        {"yellowwood", "Healing Wood", "yellow_wood.png", "wildrove:yellow_wood"},
        {"palm", "Palm Wood", "grovewood_palm_wood.png", "wildrove:palm_wood"},
        {"banana", "Banana Wood", "banana_wood.png", "wildrove:banana_wood"},
        {"mushroom", "Mushroom", "mushroom_trunk.png", "wildrove:mushroom_trunk"},
        {"acacia", "Acacia Wood", "grovewood_acacia_wood.png", "wildrove:acacia_wood"},
        {"pine", "Pine Wood", "default_pinewood.png", "default:pinewood"},
    };
    return rows;
}

// The inventory picture of a fence or gate: the overlay, the wood, the overlay again, with the
// overlay's backdrop colour made transparent.
inline std::string overlay_image(const std::string& overlay, const std::string& texture) {
    return overlay + "^" + texture + "^" + overlay + "^[makealpha:255,126,126";
}

}  // namespace wildrove
