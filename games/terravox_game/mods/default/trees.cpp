// Tree growth lives with the biome package, which grows the saplings; the base game has none.
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {
void load_trees(tv::Server&) {}
}  // namespace default_
