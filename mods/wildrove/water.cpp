// Ice and snow bricks; freezing, drying and melting.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_water(tv::Server&) {}
}  // namespace wildrove
