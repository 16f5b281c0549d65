/*
 * Declares the function that hands the pressure plates' package definition to its loader.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_pressureplates {
tv::PackageDef package();
}  // namespace duroruze_pressureplates
