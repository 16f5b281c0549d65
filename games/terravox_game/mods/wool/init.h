#pragma once
// Wool blocks in every dye colour.
#include "engine/server/server.h"

namespace wool {
tv::PackageDef package();
}
