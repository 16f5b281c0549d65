#pragma once
// Fire nodes that other packages name (as neighbours of melting snow and ice).
#include "engine/server/server.h"

namespace fire {
tv::PackageDef package();
}
