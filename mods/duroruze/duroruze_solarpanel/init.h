/*
 * Declares the function that returns the definition of the solar panel package.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_solarpanel {
tv::PackageDef package();
}  // namespace duroruze_solarpanel
