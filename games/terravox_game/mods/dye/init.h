#pragma once
// Dyes: one item per colour, in group dye and in the colour's own group.
#include <string>
#include <vector>
#include "engine/server/server.h"

namespace dye {

tv::PackageDef package();

struct Colour {
    std::string name;    // "dark_grey"
    std::string word;    // "Dark Grey"
    std::string group;   // "unicolor_darkgrey"
};
const std::vector<Colour>& colours();

}  // namespace dye
