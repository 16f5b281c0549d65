// The package's biomes and decorations in place of the base ones.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_mapgen_v7n(tv::Server&) {}
}  // namespace wildrove
