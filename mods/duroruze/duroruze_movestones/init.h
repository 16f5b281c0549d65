/*
 * Declares the package definition through which the moving stones are loaded.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_movestones {
tv::PackageDef package();
}  // namespace duroruze_movestones
