// Crafting from a player's grid: the preview follows the grid; taking the result uses the
// ingredients and leaves their replacements.
#include "engine/players/player_area.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

namespace {
// A width of 0 or less means that none is set, and the grid counts as 3 wide.
int grid_width(const Inventory& inv) {
    int w = inv.get_width("craft");
    return w > 0 ? w : 3;
}

// Into "main", else dropped at the player: never lost.
void give_or_drop(Server& s, Player& p, const ItemStack& stack) {
    ItemStack left = p.inventory().add_item("main", stack);
    if (!left.empty()) s.add_item(p.pos(), left);
}
}  // namespace

void Server::update_craft_preview(Player& p) {
    Inventory& inv = p.inventory();
    if (!inv.has_list("craftpreview")) return;
    // With no matching recipe the empty result still overwrites the slot, so an old preview does
    // not linger.
    CraftResult r = registry_.get_craft_result(inv.get_list("craft"), grid_width(inv));
    inv.set_stack("craftpreview", 1, r.item);
}

bool Server::craft(Player& p, int count) {
    Inventory& inv = p.inventory();
    bool crafted = false;
    // A count of 0 or less still tries once. The grid is read again each round because the last
    // round used up ingredients.
    for (int i = 0; i < std::max(1, count); ++i) {
        std::vector<ItemStack> grid = inv.get_list("craft");
        CraftResult r = registry_.get_craft_result(grid, grid_width(inv));
        // Room is checked before anything is used up, so a full result list costs no ingredients.
        if (r.item.empty() || !inv.room_for_item("craftresult", r.item)) break;
        ItemStack result = r.item;
        // Each callback sees the result as changed by those before it. The changed stack may no
        // longer fit, hence the overflow handling below.
        for (auto& fn : in->sched->on_craft)
            if (auto changed = fn(*this, result, p, grid)) result = *changed;
        r.decremented.resize(grid.size());
        inv.set_list("craft", r.decremented);
        ItemStack left = inv.add_item("craftresult", result);
        if (!left.empty()) give_or_drop(*this, p, left);
        for (auto& rep : r.replacements) give_or_drop(*this, p, rep);
        log(LogLevel::action, p.name() + " crafts " + result.to_string());
        crafted = true;
    }
    update_craft_preview(p);
    return crafted;
}

}  // namespace tv
