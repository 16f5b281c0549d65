#pragma once
// The wall button's release, shared with the circuit table's other operations.
#include "engine/core/pos.h"

namespace tv { class Server; }

namespace sparvel {
// Releases a pressed button at pos; anything else there is left alone.
void button_turnoff(tv::Server& s, tv::Pos pos);
}  // namespace sparvel
