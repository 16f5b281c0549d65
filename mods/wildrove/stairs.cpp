// Stairs and slabs of the package's woods and blocks.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_stairs(tv::Server&) {}
}  // namespace wildrove
