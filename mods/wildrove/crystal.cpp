// Crystal ingot, block, spike, tools and staff.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_crystal(tv::Server&) {}
}  // namespace wildrove
