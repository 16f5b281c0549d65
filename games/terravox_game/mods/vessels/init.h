#pragma once
// Empty vessels that stand as small nodes, a shelf that keeps one vessel per slot, and the
// glass fragments through which glass vessels melt back into glass.
#include <string>
#include "engine/server/server.h"

namespace vessels {

tv::PackageDef package();

// The shelf's form, the same for every shelf.
const std::string& shelf_formspec();

}  // namespace vessels
