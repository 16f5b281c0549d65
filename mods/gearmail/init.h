#pragma once
// Armor: pieces worn in a six-slot list lower the damage a player takes, may undo it, change
// speed, jump and gravity, and dress the player model. The package's operations live in
// namespace `armor`; other packages reach the per-player records through armor::table.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "engine/server/package.h"
#include "engine/server/server.h"

namespace gearmail {

tv::PackageDef package();

// The package's own name.
inline const std::string ARMOR_MOD_NAME = "gearmail";

}  // namespace gearmail

namespace armor {

// Set to their defaults at load, then changed by the "armor.conf" files.
struct Tunables {
    double ARMOR_INIT_DELAY = 1;
    int ARMOR_INIT_TIMES = 1;
    double ARMOR_BONES_DELAY = 1;
    double ARMOR_UPDATE_TIME = 1;
    bool ARMOR_DROP = false;  // true at load when the death-chest package is present
    bool ARMOR_DESTROY = false;
    double ARMOR_LEVEL_MULTIPLIER = 1;
    double ARMOR_HEAL_MULTIPLIER = 1;
    std::map<std::string, std::string> ARMOR_MATERIALS = {
        {"wood", "group:wood"},           {"cactus", "default:cactus"},
        {"steel", "default:steel_ingot"}, {"bronze", "default:bronze_ingot"},
        {"diamond", "default:diamond"},   {"gold", "default:gold_ingot"},
    };
};

struct Textures {
    std::string skin, armor, wielditem, preview;
};

struct Def {
    double state = 0;  // the worn pieces' wear, summed
    int count = 0;     // pieces counted
    double level = 0, heal = 0;
    double jump = 1, speed = 1, gravity = 1;
};

struct Table {
    Tunables tunables;
    std::map<std::string, int> player_hp;
    std::vector<std::string> elements{"head", "torso", "legs", "feet"};
    std::vector<std::string> physics{"jump", "speed", "gravity"};
    std::string formspec;
    std::map<std::string, Textures> textures;
    std::string default_skin = "character";
    std::string version = "0.4.3";
    std::map<std::string, Def> def;
    // The computation as callers reach it; other packages may wrap it.
    std::function<void(tv::Server&, tv::Player&)> set_player_armor;
};
Table& table(tv::Server&);

struct ValidPlayer {
    std::string name;
    tv::Inventory* inventory = nullptr;
    tv::Inventory* armor_inventory = nullptr;  // the detached "NAME_armor"
    tv::Vec3 pos;
};
// The shared test every operation starts with; logs one error line naming `tag` and gives
// nothing when the player, or what it needs, is missing.
std::optional<ValidPlayer> get_valid_player(tv::Server&, tv::Player*, const std::string& tag = "");

// Runs the table's (possibly wrapped) computation.
void set_player_armor(tv::Server&, tv::Player&);
// The computation itself, from the player's own list "armor".
void compute_player_armor(tv::Server&, tv::Player&);
void update_player_visuals(tv::Server&, tv::Player&);
std::string get_player_skin(tv::Server&, const std::string& name);
std::string get_preview(tv::Server&, const std::string& name);  // "" : none in this game
void update_armor(tv::Server&, tv::Player&);
std::string get_armor_formspec(tv::Server&, const std::string& name);
void update_inventory(tv::Server&, tv::Player&);
void drop_armor(tv::Server&, tv::Vec3 pos, const tv::ItemStack& stack);

// The armor items (helmet, chestplate, leggings and boots of each material) and recipes.
void register_items(tv::Server&);
// Reads the package folder's, then the world folder's "armor.conf" into the tunables.
void read_settings_files(tv::Server&);

}  // namespace armor
