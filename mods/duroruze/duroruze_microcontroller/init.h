/*
 * Declares the function that hands this package's definition to the server.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_microcontroller {
tv::PackageDef package();
}  // namespace duroruze_microcontroller
