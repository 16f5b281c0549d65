// default:chest_locked: 32 slots that only the player who placed it may open, change or dig.
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

// This form is sent to a player by on_rightclick instead of being kept in the node's metadata, so
// it has to name the chest by coordinates: at (2,2,2) the list is "nodemeta:2,2,2".
std::string locked_chest_form(tv::Pos p) {
    std::string at = std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
    return "size[8,9]" + gui_bg + gui_bg_img + gui_slots +
           "list[nodemeta:" + at + ";main;0,0.3;8,4;]"
           "list[current_player;main;0,4.85;8,1;]"
           "list[current_player;main;0,6.08;8,3;8]" +
           get_hotbar_bg(0, 4.85);
}

namespace {

// An unowned chest (set into the world, never placed) and a missing player match nobody.
bool is_owner(tv::Server& s, tv::Pos pos, const tv::Player* player) {
    if (!player) return false;
    std::string owner = s.get_meta(pos).get_string("owner");
    return !owner.empty() && player->name() == owner;
}

}  // namespace

void register_chest_locked(tv::Server& server) {
    tv::NodeDef d;
    d.name = "default:chest_locked";
    d.description = "Locked Chest";
    d.tiles = {"default_chest_top.png", "default_chest_top.png", "default_chest_side.png",
               "default_chest_side.png", "default_chest_side.png", "default_chest_lock.png"};
    d.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}};
    d.sounds = node_sound_wood_defaults();
    d.paramtype2 = "facedir";
    d.legacy_facedir_simple = true;
    d.is_ground_content = false;
    // No formspec is stored here, unlike in the plain chest. The form is reached through
    // on_rightclick, which checks the owner first.
    d.on_construct = [](tv::Server& s, tv::Pos pos) {
        auto meta = s.get_meta(pos);
        meta.set_string("infotext", "Locked Chest");
        // The owner stays empty until after_place_node fills it in. A chest that never gets that
        // call belongs to nobody.
        meta.set_string("owner", "");
        meta.inventory().set_size("main", 8 * 4);
    };
    // Runs after on_construct and replaces the owner and infotext written there. Without a placer
    // the owner remains empty, which is_owner matches to no one.
    d.after_place_node = [](tv::Server& s, tv::Pos pos, tv::Player* placer, tv::ItemStack&, const tv::PointedThing&) {
        std::string owner = placer ? placer->name() : "";
        auto meta = s.get_meta(pos);
        meta.set_string("owner", owner);
        meta.set_string("infotext", "Locked Chest (owned by " + owner + ")");
        return false;
    };
    // Both conditions must hold, so even the owner has to empty the chest before digging it.
    d.can_dig = [](tv::Server& s, tv::Pos pos, tv::Player* digger) {
        return s.get_meta(pos).inventory().is_empty("main") && is_owner(s, pos, digger);
    };
    // The allow handlers answer with a number of items: the full count for the owner and 0 for
    // others. They repeat the ownership check for each change instead of relying on the form
    // having been shown only to the owner.
    d.allow_metadata_inventory_move = [](tv::Server& s, tv::Pos pos, const std::string&, int, const std::string&, int, int count, tv::Player* p) {
        return is_owner(s, pos, p) ? count : 0;
    };
    d.allow_metadata_inventory_put = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack& stack, tv::Player* p) {
        return is_owner(s, pos, p) ? stack.count : 0;
    };
    d.allow_metadata_inventory_take = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack& stack, tv::Player* p) {
        return is_owner(s, pos, p) ? stack.count : 0;
    };
    d.on_metadata_inventory_put = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack&, tv::Player* p) {
        s.log(tv::LogLevel::action, (p ? p->name() : "") + " moves stuff to locked chest at " + tv::pos_to_string(pos));
    };
    d.on_metadata_inventory_take = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack&, tv::Player* p) {
        s.log(tv::LogLevel::action, (p ? p->name() : "") + " takes stuff from locked chest at " + tv::pos_to_string(pos));
    };
    d.on_rightclick = [](tv::Server& s, tv::Pos pos, const tv::Node&, tv::Player* clicker, tv::ItemStack, const tv::PointedThing&)
        -> std::optional<tv::ItemStack> {
        // is_owner is false for a null clicker, so the name is read only when there is a player.
        if (is_owner(s, pos, clicker)) s.show_formspec(clicker->name(), "default:chest_locked", locked_chest_form(pos));
        // The empty result leaves the clicked stack as it was, which is why a bucket used on this
        // chest stays full.
        return std::nullopt;
    };
    server.registry().register_node(std::move(d));
}

}  // namespace default_
