/*
 * Declares the function that hands the power plant's package definition to its loader.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_powerplant {
tv::PackageDef package();
}  // namespace duroruze_powerplant
