#pragma once
#include <optional>
#include "engine/server/server.h"

namespace sparvel {
// The direction the first powered side neighbour (x + 1, x - 1, z + 1, z - 1) gives a
// stone at pos: along the wire beside it.
std::optional<tv::Pos> get_movestone_direction(tv::Server& s, tv::Pos pos);
}  // namespace sparvel
