#pragma once
// Pressure plates: the pair registration, and the timer every plate polls with.
#include <string>
#include <vector>
#include "engine/server/server.h"

namespace sparvel {
void register_pressure_plate(tv::Server& s, const std::string& offstate, const std::string& onstate,
                             const std::string& description, const std::vector<std::string>& textures_off,
                             const std::vector<std::string>& textures_on, const std::string& image_w,
                             const std::string& image_i, std::vector<std::vector<std::string>> recipe);
}  // namespace sparvel

// True: run again after the same interval.
bool pp_on_timer(tv::Server& s, tv::Pos pos, double elapsed);
