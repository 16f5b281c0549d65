/*
 * Makes the command block's package entry available without exposing its nodes.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_commandblock {
tv::PackageDef package();
}  // namespace duroruze_commandblock
