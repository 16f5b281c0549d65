#pragma once
// The six base flowers, in group flora. Their map decorations are registered by the
// package's world-generation module, which lands separately.
#include <string>
#include <vector>
#include "engine/server/server.h"

namespace flowers {

tv::PackageDef package();

// The flower node names, in registration order.
const std::vector<std::string>& names();

}  // namespace flowers
