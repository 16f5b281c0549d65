// Farmed mushrooms, spores and mushroom soups.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_mushroom(tv::Server&) {}
}  // namespace wildrove
