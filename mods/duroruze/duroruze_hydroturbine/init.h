/*
 * Declares the function that returns the water turbine's package definition.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_hydroturbine {
tv::PackageDef package();
}  // namespace duroruze_hydroturbine
