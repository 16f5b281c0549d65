// The five creatures of this package, in registration order.
#include "mods/nokt/init.h"
#include "mods/nokt/themed.h"

namespace nokt {

namespace {

const ThemedCreature creatures_table[] = {
    {"nokt:tobbin", "Tobbin", 50, 50, 150, 0, 0, true, "nokt:spawn_tobbin", "spawn_tobbin.png",
     "nokt:spawner_tobbin", "tobbin_spawner.png", 8},
    {"nokt:kettra", "Kettra", 50, 50, 125, 0, 0, true, "nokt:spawn_kettra", "spawn_kettra.png",
     "nokt:spawner_kettra", "kettra_spawner.png", 8},
    {"nokt:rusket", "Rusket", 60, 60, 100, 0, 0, true, "nokt:spawn_rusket", "spawn_rusket.png",
     "nokt:spawner_rusket", "rusket_spawner.png", 8},
    // Its spawn item carries the creature's own name.
    {"nokt:lurrin", "Lurrin", 50, 50, 150, 0, 0, true, "nokt:lurrin", "spawn_lurrin.png",
     "nokt:spawner_lurrin", "lurrin_spawner.png", 8},
    // Strong but weak-hitting, hurt by lava and daylight; only items and spawners bring it.
    {"nokt:golden_tobbin", "Golden Tobbin", 100, 3, 125, 5, 1, false, "nokt:spawn_golden_tobbin",
     "spawn_tobbin_gold.png", "nokt:spawner_golden_tobbin", "tobbin_spawner.png", 20},
};

}  // namespace

void load_overworld(tv::Server& s) {
    bool spawners_work = !s.settings().get_bool("only_peaceful_mobs");
    CreatureTable table{&nokt::register_mob, &nokt::register_spawn};
    for (const ThemedCreature& row : creatures_table) register_themed(s, table, row, spawners_work);
}

}  // namespace nokt
