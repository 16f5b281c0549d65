/*
 * Declares the function that builds the controller package's definition.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_doridovadadez {
tv::PackageDef package();
}  // namespace duroruze_doridovadadez
