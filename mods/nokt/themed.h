#pragma once
// What every themed creature shares, and how one is registered: the creature, its natural
// spawn rule, its spawn item, its spawner node and the spawner's periodic rule. The second
// themed package registers its creatures through the same calls.
#include <string>
#include <vector>
#include "engine/server/package.h"
#include "mods/creatures/creatures.h"

namespace nokt {

struct ThemedCreature {
    const char* name;          // "nokt:tobbin"
    const char* display_name;  // "Tobbin"
    int hp_max, damage, armor, lava_damage, light_damage;
    bool natural_spawn;
    const char* spawn_item;
    const char* item_image;
    const char* spawner;
    const char* spawner_tile;
    int light_cap;             // the spawner adds nothing where it is lighter than this
};

// The registering package's own table.
struct CreatureTable {
    void (*register_mob)(tv::Server&, const std::string&, creatures::MobDef);
    void (*register_spawn)(tv::Server&, const std::string&, std::vector<std::string>, int, int, int, int, int);
};

// The creature definition of a row.
creatures::MobDef themed_mob(const ThemedCreature&);
// Registers a row; `spawners_work` is false when "only_peaceful_mobs" was on at load.
void register_themed(tv::Server&, const CreatureTable&, const ThemedCreature&, bool spawners_work);

// A spawner's periodic rule once it fires at `spawner`: the creature it added, or nullptr.
tv::Entity* spawner_action(tv::Server&, const std::string& creature, int light_cap, tv::Pos spawner);

// A themed package: its name, folder and overworld, on the default game.
tv::PackageDef themed_package(const char* name, const char* folder, void (*load_overworld)(tv::Server&));

constexpr double SPAWNER_PLAYER_RANGE = 30;
constexpr int SPAWNER_CREATURE_LIMIT = 8;
constexpr int SPAWNER_AIR_RADIUS = 5;

}  // namespace nokt
