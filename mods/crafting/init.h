#pragma once
// The inventory screens: every player's survival inventory form with armor slots and a
// 2x2 craft grid, the workbench with the whole grid, the craft grid thrown out when a form
// closes, the nine-slot hotbar, and in creative mode the creative inventory.
#include <optional>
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

// The base furnace's forms as this package draws them; the burning one also narrows the
// furnace's output list to one slot when its later slots are empty.
std::string furnace_inactive_formspec();
std::string furnace_active_formspec(tv::Server&, tv::Pos, double percent);

// The creative inventory (creative mode only; set up at the first join in that mode).
struct CreativeTable {
    int creative_inventory_size = 0;  // items in the shared list after the last refill
};
int creative_inventory_size(tv::Server&);
// Refills the shared list "creative" with the items that pass the filter (a tab's "#..."
// filter, "all", or a search text taken literally).
void set_inv(tv::Server&, const std::string& filter);
// Builds the creative form and sets it as the player's inventory form. No page name: the
// all-items page.
void set_creative_formspec(tv::Server&, tv::Player&, int start_i, double pagenum, bool unused,
                           const std::optional<std::string>& page_name = std::nullopt);
std::string creative_form(tv::Server&, tv::Player&, int start_i, double pagenum,
                          const std::optional<std::string>& page_name);

}  // namespace crafting
