#pragma once
#include <vector>
#include "engine/server/package.h"

namespace terravox {

// Every package this executable knows, in the order they are listed; the loader orders
// them by their dependencies.
std::vector<tv::PackageDef> catalogue();

}  // namespace terravox
