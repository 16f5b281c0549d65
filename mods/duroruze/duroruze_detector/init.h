/*
 * Declares the function that builds the detector package's definition.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_detector {
tv::PackageDef package();
}  // namespace duroruze_detector
