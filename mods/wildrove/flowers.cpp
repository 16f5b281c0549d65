// Flower spread.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_flowers(tv::Server&) {}
}  // namespace wildrove
