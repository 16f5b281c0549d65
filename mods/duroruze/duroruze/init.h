/*
 * Declares the package definition that brings the circuit core into a server.
 */
#pragma once
#include "engine/server/package.h"

namespace duroruze {
tv::PackageDef package();
}  // namespace duroruze
