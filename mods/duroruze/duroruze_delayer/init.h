/*
 * Declares the function that builds the delayer package's definition.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_delayer {
tv::PackageDef package();
}  // namespace duroruze_delayer
