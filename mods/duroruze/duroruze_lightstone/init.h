/*
 * Declares the function that hands the lightstone package to the engine.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_lightstone {
tv::PackageDef package();
}  // namespace duroruze_lightstone
