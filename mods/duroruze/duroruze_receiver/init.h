/*
 * Declares the function that returns the definition of the receiver package.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_receiver {
tv::PackageDef package();
}  // namespace duroruze_receiver
