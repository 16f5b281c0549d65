// Fishing rods, the worm that baits them, and fish dishes.
#include "mods/wildrove/world_rules.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

namespace {

// Fills output and grid and leaves the type at the default of CraftRecipe; the bait recipe below
// sets its type itself.
tv::CraftRecipe shaped(std::string output, std::vector<std::vector<std::string>> rows) {
    tv::CraftRecipe r;
    r.output = std::move(output);
    r.recipe = std::move(rows);
    return r;
}

}  // namespace

// One cast of the baited rod. The target, the luck and the room are checked in that order, and a
// catch puts the fish in the main list and returns a plain rod, so the worm is used up. Each other
// outcome returns nullopt with nothing added to the inventory.
std::optional<tv::ItemStack> use_baited_rod(tv::Server& server, tv::Player* user, const tv::PointedThing& pt) {
    if (!pt.is_node() || !user) return std::nullopt;
    // Still water only: flowing water does not match.
    if (server.get_node(pt.under).name.find("default:water_source") == std::string::npos) return std::nullopt;
    // Only rolls of 1 to 4 out of 100 go on, a 4 percent chance for each use.
    if (server.random().range(1, 100) >= 5) return std::nullopt;
    tv::ItemStack fish("wildrove:fish_raw");
    // Checked after the roll, so the message about a full inventory appears only when a fish would
    // have been caught. Testing first also keeps the bait from being spent on a fish that has
    // nowhere to go.
    if (!user->inventory().room_for_item("main", fish)) {
        server.chat_send_player(user->player_name(), "Your Fish Got Away! Inventory Full");
        return std::nullopt;
    }
    user->inventory().add_item("main", fish);
    return tv::ItemStack("wildrove:fishing_rod");
}

void load_fishing(tv::Server& server) {
    auto& reg = server.registry();
    // Registers a simple item. An hp above 0 makes it edible for that amount; the worm passes 0
    // and gets no use action.
    auto item = [&](const std::string& name, const std::string& description, const std::string& image, int hp) {
        tv::ItemDef d;
        d.name = name;
        d.description = description;
        d.inventory_image = image;
        if (hp > 0) d.on_use = server.item_eat(hp);
        reg.register_craftitem(std::move(d));
    };
    item("wildrove:fish_raw", "Raw Fish", "fish_raw.png", 2);
    item("wildrove:fish_cooked", "Cooked Fish", "fish_cooked.png", 5);
    item("wildrove:sashimi", "Sashimi", "sashimi.png", 4);
    item("wildrove:worm", "Worm", "worm.png", 0);

    tv::ItemDef rod;
    rod.name = "wildrove:fishing_rod";
    rod.description = "Fishing Rod";
    rod.inventory_image = "fishing_rod.png";
    rod.stack_max = 1;
    rod.liquids_pointable = true;
    reg.register_craftitem(std::move(rod));

    tv::ItemDef baited;
    baited.name = "wildrove:fishing_rod_baited";
    baited.description = "Baited Fishing Rod";
    baited.inventory_image = "fishing_rod_baited.png";
    baited.wield_image = "fishing_rod_wield.png";
    // One rod to a stack fits use_baited_rod, which returns a single plain rod after a catch.
    baited.stack_max = 1;
    // Lets the rod point at liquids. Without it the pointed node would be whatever lies behind the
    // water, and the water test would fail.
    baited.liquids_pointable = true;
    baited.on_use = [](tv::Server& s, tv::ItemStack, tv::Player* user, const tv::PointedThing& pt) {
        return use_baited_rod(s, user, pt);
    };
    reg.register_craftitem(std::move(baited));

    reg.register_craft(tv::cooking_recipe("wildrove:fish_raw", "wildrove:fish_cooked", 2));
    reg.register_craft(shaped("wildrove:sashimi 2", {{"wildrove:seaweed", "wildrove:fish_raw", "wildrove:seaweed"}}));
    reg.register_craft(shaped("wildrove:worm", {{"default:dirt", "default:dirt"}}));
    reg.register_craft(shaped("wildrove:fishing_rod", {{"", "", "default:stick"},
                                                       {"", "default:stick", "farming:string"},
                                                       {"default:stick", "", "farming:string"}}));
    tv::CraftRecipe bait;
    // The rod and the worm may lie anywhere on the grid, unlike the rod recipe above, whose
    // diagonal of sticks has to keep its shape.
    bait.type = tv::CraftRecipe::Type::shapeless;
    bait.output = "wildrove:fishing_rod_baited";
    bait.items = {"wildrove:fishing_rod", "wildrove:worm"};
    reg.register_craft(bait);
}

}  // namespace wildrove
