// Wild onions.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_onion(tv::Server&) {}
}  // namespace wildrove
