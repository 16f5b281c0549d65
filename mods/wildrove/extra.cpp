// Extra blocks, the staff of light, glowing cave mushrooms and charcoal lumps.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_extra(tv::Server&) {}
}  // namespace wildrove
