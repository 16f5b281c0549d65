#pragma once
// The package's world-generation hook and living-world rules, one run each, for the modules
// that register them and for tests.
#include <cstdint>
#include <optional>
#include <string>
#include "engine/server/server.h"

namespace wildrove {

// Palm trees on sand beside water at y = 1, one candidate per 8-node cell of the chunk.
void palm_hook(tv::Server&, tv::Pos minp, tv::Pos maxp, uint64_t seed);

void spread_flower(tv::Server&, tv::Pos pos);
void grow_reed(tv::Server&, tv::Pos pos);           // papyrus and bamboo
void grow_sea_life(tv::Server&, tv::Pos pos, int draw);  // draw: 1 seaweed, 2..5 a coral
void freeze_water(tv::Server&, tv::Pos pos);
void melt(tv::Server&, tv::Pos pos);

// Right-click handler of every gate: opens a closed gate and closes an open one.
void gate_rightclick(tv::Server&, tv::Pos pos, const tv::Node& node);

}  // namespace wildrove

namespace wildrove {

// What a freezing or melting node turns into, carried on the definitions of the ice and
// snow bricks for other packages.
struct FreezeMelt {
    std::string node;
};

}  // namespace wildrove

namespace wildrove {

// One use of the baited rod: a raw fish 1 time in 25 on still water, giving back the plain
// rod; nullopt keeps the baited rod in the hand.
std::optional<tv::ItemStack> use_baited_rod(tv::Server&, tv::Player* user, const tv::PointedThing& pt);

}  // namespace wildrove
