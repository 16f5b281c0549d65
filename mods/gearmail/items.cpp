// The armor pieces ("gearmail:armor_helmet_wood" and so on): helmet, chestplate, leggings and boots of wood, steel and diamond.
#include "mods/gearmail/init.h"

namespace armor {

namespace {

struct Piece {
    const char* kind;     // item name stem
    const char* label;    // description word
    const char* element;  // the armor group it fills
    std::vector<std::vector<std::string>> shape;  // 'X' is the material
};

struct Material {
    const char* name;
    const char* label;
    int points[4];  // head, torso, legs, feet
    int heal;
    int use;        // wear per damage event
    std::map<std::string, double> physics;  // added by every piece
};

std::vector<std::vector<std::string>> fill(const std::vector<std::vector<std::string>>& shape, const std::string& m) {
    auto out = shape;
    for (auto& row : out)
        for (auto& cell : row) cell = cell == "X" ? m : "";
    return out;
}

}  // namespace

void register_items(tv::Server& server) {
    const std::vector<Piece> pieces = {
        {"helmet", "Helmet", "armor_head", {{"X", "X", "X"}, {"X", "", "X"}}},
        {"chestplate", "Chestplate", "armor_torso", {{"X", "", "X"}, {"X", "X", "X"}, {"X", "X", "X"}}},
        {"leggings", "Leggings", "armor_legs", {{"X", "X", "X"}, {"X", "", "X"}, {"X", "", "X"}}},
        {"boots", "Boots", "armor_feet", {{"X", "", "X"}, {"X", "", "X"}}},
    };
    const std::vector<Material> materials = {
        {"wood", "Wood", {5, 10, 5, 5}, 0, 2000, {}},
        {"steel", "Steel", {10, 15, 15, 10}, 0, 500, {{"physics_speed", -0.01}, {"physics_gravity", 0.01}}},
        {"diamond", "Diamond", {15, 20, 20, 15}, 12, 100, {}},
    };
    const auto& recipe_items = table(server).tunables.ARMOR_MATERIALS;
    for (const Material& m : materials) {
        for (size_t i = 0; i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            tv::ItemDef d;
            // "armor" in the name files the pieces under the creative inventory's combat tab.
            d.name = gearmail::ARMOR_MOD_NAME + ":armor_" + piece.kind + "_" + m.name;
            d.description = std::string(m.label) + " " + piece.label;
            d.inventory_image = gearmail::ARMOR_MOD_NAME + "_inv_" + piece.kind + "_" + m.name + ".png";
            d.groups[piece.element] = m.points[i];
            d.groups["armor_heal"] = m.heal;
            d.groups["armor_use"] = m.use;
            for (const auto& [group, value] : m.physics) d.group_numbers[group] = value;
            // Diamond boots are light on the feet.
            if (std::string(m.name) == "diamond" && std::string(piece.kind) == "boots") d.group_numbers["physics_speed"] = 0.5;
            server.registry().register_tool(d);

            auto ingredient = recipe_items.find(m.name);
            if (ingredient == recipe_items.end()) continue;
            tv::CraftRecipe r;
            r.output = d.name;
            r.recipe = fill(piece.shape, ingredient->second);
            server.registry().register_craft(r);
        }
    }
}

}  // namespace armor
