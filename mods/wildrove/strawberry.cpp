// Strawberries.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_strawberry(tv::Server&) {}
}  // namespace wildrove
