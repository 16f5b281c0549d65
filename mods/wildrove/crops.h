#pragma once
// The three crops share their stage nodes' make and their growth rule.
#include <string>
#include <vector>
#include "engine/server/server.h"

namespace wildrove {

struct Crop {
    std::string group;        // stage group, also the stage node's base name
    int last;                 // last stage
    std::string tile_prefix;  // tile of stage n: prefix + n + ".png"
    bool waving;
    std::vector<tv::Drop> drops;  // per stage, from 1
    std::string grow_prefix;  // the rule writes prefix + (n + 1)
    double interval;
    int chance;
    int min_light;
};

void register_crop(tv::Server&, const Crop&);
// One growth firing on the stage node at pos.
void grow_crop(tv::Server&, tv::Pos pos, const Crop&);
// A seed or produce item that plants `first_stage` through the farming service.
tv::ItemUseFn plant_with_farming(std::string first_stage);

const Crop& mushroom_crop();
const Crop& onion_crop();
const Crop& strawberry_crop();

}  // namespace wildrove
