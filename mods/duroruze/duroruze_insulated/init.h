/*
 * Declares the function that returns the insulated wire's package definition.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_insulated {
tv::PackageDef package();
}  // namespace duroruze_insulated
