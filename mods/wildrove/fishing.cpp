// Fishing rods, worms, fish and fish dishes.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_fishing(tv::Server&) {}
}  // namespace wildrove
