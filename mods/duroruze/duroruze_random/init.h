/*
 * Declares the function that returns the definition of the duroruze_random package.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_random {
tv::PackageDef package();
}  // namespace duroruze_random
