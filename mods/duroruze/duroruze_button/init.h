/*
 * Makes the button's package entry available without exposing its nodes.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_button {
tv::PackageDef package();
}  // namespace duroruze_button
