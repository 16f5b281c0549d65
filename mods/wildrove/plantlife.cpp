// Plants, fruit, foods, the bowl and mosses; the bamboo floor, palm wax and candle.
#include "mods/wildrove/modules.h"

namespace wildrove {
void load_plantlife(tv::Server&) {}
}  // namespace wildrove
