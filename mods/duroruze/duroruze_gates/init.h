/*
 * Declares the function that returns the logic gates' package definition.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_gates {
tv::PackageDef package();
}  // namespace duroruze_gates
