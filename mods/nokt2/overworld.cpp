// The five creatures of this package, in registration order; each mirrors the first
// themed package's creature in the same row.
#include "mods/nokt/themed.h"
#include "mods/nokt2/init.h"

namespace nokt2 {

namespace {

// Filled by position: after the two names come health, damage, armor, lava damage and light
// damage, so Strunnel has 100, 3, 125, 5 and 1. It is also the one row without natural spawning.
const nokt::ThemedCreature creatures_table[] = {
    {"nokt2:toytobbin", "Toy Tobbin", 50, 50, 150, 0, 0, true, "nokt2:spawn_toytobbin", "spawn_toytobbin.png",
     "nokt2:spawner_toytobbin", "toytobbin_spawner.png", 8},
    {"nokt2:toykettra", "Toy Kettra", 50, 50, 125, 0, 0, true, "nokt2:spawn_toykettra", "spawn_toykettra.png",
     "nokt2:spawner_toykettra", "toykettra_spawner.png", 8},
    {"nokt2:snarlet", "Snarlet", 60, 60, 100, 0, 0, true, "nokt2:spawn_snarlet", "spawn_snarlet.png",
     "nokt2:spawner_snarlet", "snarlet_spawner.png", 8},
    {"nokt2:toylurrin", "Toy Lurrin", 50, 50, 150, 0, 0, true, "nokt2:spawn_toylurrin", "spawn_toylurrin.png",
     "nokt2:spawner_toylurrin", "toylurrin_spawner.png", 8},
    {"nokt2:strunnel", "Strunnel", 100, 3, 125, 5, 1, false, "nokt2:spawn_strunnel", "spawn_strunnel.png",
     "nokt2:spawner_strunnel", "strunnel_spawner.png", 20},
};

}  // namespace

// The setting is read once, while loading; changing it later neither adds nor removes spawner
// rules. The table's two functions are the first package's, brought into this namespace by using
// declarations in init.h.
void load_overworld(tv::Server& s) {
    bool spawners_work = !s.settings().get_bool("only_peaceful_mobs");
    nokt::CreatureTable table{&nokt2::register_mob, &nokt2::register_spawn};
    for (const nokt::ThemedCreature& row : creatures_table) nokt::register_themed(s, table, row, spawners_work);
}

}  // namespace nokt2
