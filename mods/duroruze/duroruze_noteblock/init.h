/*
 * Declares the function that hands the noteblock's package definition to its loader.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_noteblock {
tv::PackageDef package();
}  // namespace duroruze_noteblock
