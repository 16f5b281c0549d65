/*
 * Declares the package definition through which the node movers are loaded.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_mvps {
tv::PackageDef package();
}  // namespace duroruze_mvps
