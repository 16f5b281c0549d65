/*
 * Declares the function that hands the materials package to the engine.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_materials {
tv::PackageDef package();
}  // namespace duroruze_materials
