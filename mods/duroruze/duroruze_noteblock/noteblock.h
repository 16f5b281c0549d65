#pragma once
// The noteblock: plays its note, or a drum chosen by the node below, on every turn-on.
#include <cstdint>
#include <optional>
#include <string>
#include "engine/core/pos.h"

namespace tv { class Server; }

namespace sparvel {
// The sound for a state byte at pos: the drum of the node below, else the note; none
// for a state byte above 11 without a drum below.
std::optional<std::string> noteblock_sound(tv::Server& s, tv::Pos pos, uint8_t param2);
void noteblock_play(tv::Server& s, tv::Pos pos, uint8_t param2);
}  // namespace sparvel
