#pragma once
// A placeholder for the creative-inventory package: the game's creative inventory belongs to
// the inventory screens package, so nothing here acts.
#include <string>
#include "engine/server/package.h"
#include "engine/server/server.h"

namespace creative {

tv::PackageDef package();

void set_creative_formspec(tv::Server&, tv::Player&, int start_i, int pagenum);

}  // namespace creative
