// Undersea sand, seaweed and corals.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_sealife(tv::Server&) {}
}  // namespace wildrove
