/*
 * Declares the function that returns the blinking plant's mod package.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_blinkyplant {
tv::PackageDef package();
}  // namespace duroruze_blinkyplant
