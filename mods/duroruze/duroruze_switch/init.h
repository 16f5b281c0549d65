/*
 * Exposes the switch's package definition, through which its nodes and recipe get registered.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_switch {
tv::PackageDef package();
}  // namespace duroruze_switch
