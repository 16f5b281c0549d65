/*
 * Declares the function that hands the lamp package to the engine.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_lamp {
tv::PackageDef package();
}  // namespace duroruze_lamp
