/*
 * Exposes the wall lever's package definition, through which its nodes and recipe get registered.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_walllever {
tv::PackageDef package();
}  // namespace duroruze_walllever
