/*
 * Exposes the inverter torch's package definition, which registers its nodes, recipe and poll.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze_torch {
tv::PackageDef package();
}  // namespace duroruze_torch
