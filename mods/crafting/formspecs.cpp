// The base furnace's forms in this package's look, and base chests enlarged to 36 slots.
#include "engine/core/serialize.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/crafting/modules.h"

namespace crafting {

namespace {

// Both furnace forms start with this text and append their own flame image. The player's main list
// is drawn twice: from start index 9 as three upper rows, and from its beginning as the bottom
// hotbar row.
const std::string FRAME =
    "size[9,8.75]"
    "background[-0.19,-0.25;9.41,9.49;crafting_formspec_bg.png^crafting_inventory_furnace.png]"
    "bgcolor[#080808BB;true]"
    "listcolors[#9990;#FFF7;#FFF0;#160816;#D4D2FF]"
    "list[current_player;main;0,4.5;9,3;9]"
    "list[current_player;main;0,7.74;9,1;]"
    "list[current_name;src;2.75,0.5;1,1;]"
    "list[current_name;fuel;2.75,2.5;1,1;]"
    "list[current_name;dst;5.75,1.5;1,1;]";

// The location goes straight into the list element, so one layout serves both "current_name" and
// an absolute "nodemeta:x,y,z". The 9 by 4 grid shows 36 slots, the size upgrade_chest sets.
std::string chest_form(const std::string& location) {
    return "size[9,9]"
           "background[-0.19,-0.25;9.41,9.74;crafting_formspec_bg.png^crafting_inventory_chest.png]"
           "bgcolor[#080808BB;true]"
           "listcolors[#9990;#FFF7;#FFF0;#160816;#D4D2FF]"
           "list[" + location + ";main;0,0.3;9,4;]"
           "list[current_player;main;0,4.85;9,3;9]"
           "list[current_player;main;0,8.08;9,1;]";
}

void upgrade_chest(tv::Server& s, tv::Pos pos) {
    auto meta = s.get_meta(pos);
    // The mark makes the resize happen once per chest, though the rule below comes back every
    // second; a size set later by other code stays.
    if (meta.get_int("chest_inv_ver") >= 2) return;
    meta.inventory().set_size("main", 36);  // growing keeps every slot
    meta.set_int("chest_inv_ver", 2);
}

}  // namespace

std::string furnace_inactive_formspec() { return FRAME + "image[2.75,1.5;1,1;crafting_furnace_fire_bg.png]"; }

// Building the text can also resize the output list. percent is the share already burned: 25 gives
// lowpart:75, so three quarters of the flame remain.
std::string furnace_active_formspec(tv::Server& s, tv::Pos pos, double percent) {
    if (s.is_loaded(pos)) {
        tv::Inventory& inv = s.get_meta(pos).inventory();
        // The burning form shows one output slot; items in later slots keep theirs.
        bool later_empty = true;
        for (int i = 2; i <= inv.get_size("dst"); ++i)
            if (!inv.get_stack("dst", i).empty()) later_empty = false;
        if (later_empty) inv.set_size("dst", 1);
    }
    return FRAME + "image[2.75,1.5;1,1;crafting_furnace_fire_bg.png^[lowpart:" + tv::format_number(100 - percent) +
           ":default_furnace_fire_fg.png]";
}

void load_formspecs(tv::Server& server) {
    default_::Forms& f = default_::forms(server);
    f.furnace_inactive_formspec = furnace_inactive_formspec();
    f.get_furnace_active_formspec = furnace_active_formspec;
    f.chest_formspec = chest_form("current_name");
    // Opening a plain chest upgrades it at once, without waiting for the rule; other nodes get the
    // 36-slot form with their list untouched.
    f.get_locked_chest_formspec = [](tv::Server& s, tv::Pos pos) {
        if (s.is_loaded(pos) && s.get_node(pos).name == "default:chest") upgrade_chest(s, pos);
        return chest_form("nodemeta:" + std::to_string(pos.x) + "," + std::to_string(pos.y) + "," + std::to_string(pos.z));
    };

    tv::AbmDef rule;
    rule.label = "chest upgrade";
    rule.nodenames = {"default:chest"};
    rule.interval = 1;
    rule.chance = 1;
    rule.action = [](tv::Server& s, tv::Pos pos, const tv::Node&, int, int) { upgrade_chest(s, pos); };
    server.register_abm(std::move(rule));
}

}  // namespace crafting
