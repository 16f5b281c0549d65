#pragma once
// The package's modules and what they share.
#include "mods/crafting/init.h"

namespace crafting {

void load_formspecs(tv::Server&);
void load_inventory(tv::Server&);
void load_creative(tv::Server&);

// Adds the stack as an item object thrown from pos; false when it could not be added.
bool throw_stack(tv::Server&, const tv::ItemStack& stack, tv::Player& dropper, tv::Vec3 pos);
// In creative mode: the creative form replaces the inventory form half a second later.
void schedule_creative_form(tv::Server&, const std::string& player);
// The creative inventory's set-up, once per server run.
void creative_setup(tv::Server&);

}  // namespace crafting
