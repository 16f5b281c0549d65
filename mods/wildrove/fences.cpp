// Fences.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_fences(tv::Server&) {}
}  // namespace wildrove
