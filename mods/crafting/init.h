#pragma once
// The inventory screens: every player's survival inventory form with armor slots and a
// 2x2 craft grid, the workbench with the whole grid, the craft grid thrown out when a form
// closes, the nine-slot hotbar, and in creative mode the creative inventory.
#include <string>
#include "engine/server/package.h"
#include "engine/server/server.h"

namespace crafting {

tv::PackageDef package();

// Sets the list sizes and the survival form as the player's inventory form (in creative
// mode the creative form replaces it half a second later).
void set_inventory(tv::Server&, tv::Player&);
// Sets the list sizes and shows the workbench form under the form name "main".
void set_workbench(tv::Server&, tv::Player&);
// Throws the stack out in front of the dropper; gives back the stack.
tv::ItemStack item_drop(tv::Server&, const tv::ItemStack& stack, tv::Player& dropper, tv::Vec3 pos);
// Throws every stack of the list out from the player's position and empties the slots it threw.
void drop_fields(tv::Server&, tv::Player&, const std::string& list);

std::string survival_form(tv::Server&, tv::Player&);
std::string workbench_form();

}  // namespace crafting
