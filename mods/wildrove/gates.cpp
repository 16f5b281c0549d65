// Gates.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_gates(tv::Server&) {}
}  // namespace wildrove
