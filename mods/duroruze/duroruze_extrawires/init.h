/*
 * Declares the function that returns the definition of the wire fittings package.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_extrawires {
tv::PackageDef package();
}  // namespace duroruze_extrawires
