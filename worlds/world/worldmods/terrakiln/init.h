#pragma once
// Baked clay in fifteen colours with their stairs and slabs: a package of this world.
#include "engine/server/server.h"

namespace terrakiln {
tv::PackageDef package();
}
