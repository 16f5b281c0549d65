#pragma once
// The beds package's table. Bed registration lands separately.
#include "engine/server/server.h"

namespace beds {

tv::PackageDef package();

// A right-click on a bed's bottom node. Beds do nothing more yet than stand in the world.
void on_rightclick(tv::Server&, tv::Pos pos, tv::Player* clicker);

}  // namespace beds
