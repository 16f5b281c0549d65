// The survival form, the workbench and close-and-drop.
#include "mods/crafting/init.h"
#include "mods/crafting/modules.h"
#include "mods/gearmail/init.h"

namespace crafting {

namespace {

// survival_form cuts this prefix off an armor preview to keep just the layers drawn over the
// figure.
const std::string PLAYER_PREVIEW = "character_preview.png";

// Kept per server, so later joins do not wrap the armor function again.
struct Running {
    bool armor_hook = false;  // installed at the first join of the server run
};

bool creative_mode(tv::Server& s) { return s.settings().get_bool("creative_mode", false); }

// The grid has nine slots even for the survival form, which shows four of them. Width 3 puts slot
// 4 under slot 1, which the start indexes in survival_form rely on.
void set_lists(tv::Player& p) {
    tv::Inventory& inv = p.inventory();
    inv.set_size("craft", 9);
    inv.set_width("craft", 3);
    inv.set_size("main", 36);
}

// Every armor computation rebuilds the inventory form, whoever starts it.
void install_armor_hook(tv::Server& s) {
    // The current function is copied before the field is overwritten; calling through the field
    // inside the new one would recurse without end. An empty field falls back to the default
    // computation.
    armor::Table& t = armor::table(s);
    auto replaced = t.set_player_armor ? t.set_player_armor : armor::compute_player_armor;
    t.set_player_armor = [replaced](tv::Server& srv, tv::Player& p) {
        replaced(srv, p);
        // The form is set just when the server's player of that name is this very object, so a
        // computation for a player not registered there leaves forms alone.
        if (srv.get_player(p.name()) == &p) set_inventory(srv, p);
    };
}

void on_join(tv::Server& s, tv::Player& player) {
    // Set-up runs before set_inventory, which in creative mode schedules the creative form.
    if (creative_mode(s)) creative_setup(s);
    set_inventory(s, player);
    const std::string name = player.name();
    // The delayed calls capture the name and look the player up again, since the player may have
    // left within the half second and a kept reference would dangle.
    s.after(0.5, [name](tv::Server& srv) {
        if (tv::Player* p = srv.get_player(name)) p->hotbar_itemcount = 9;
    });
    s.after(0.5, [name](tv::Server& srv) {
        if (tv::Player* p = srv.get_player(name)) {
            p->hotbar_image = "crafting_hotbar.png";
            p->hotbar_selected_image = "crafting_hotbar_selected.png";
        }
        Running& r = srv.state<Running>();
        // Without gearmail the flag stays false and nothing is hooked. With it, the flag is set
        // before the hook goes in, so the second join returns here.
        if (r.armor_hook || !srv.has_package("gearmail")) return;
        r.armor_hook = true;
        install_armor_hook(srv);
    });
}

bool close_and_drop(tv::Server& s, tv::Player& player, const std::string&, const tv::Fields& fields) {
    if (!fields.count("quit")) return false;
    // This reads the player's inventory form, not the form being closed. Closing the workbench
    // therefore passes through the "inv" ending of the survival form, while a creative form ending
    // in "p1" is left alone and its grid keeps its items.
    const std::string& form = player.inventory_formspec();
    std::string tail = form.size() >= 3 ? form.substr(form.size() - 3) : form;
    if (tail != "inv" && tail != "wob") return false;
    set_inventory(s, player);
    drop_fields(s, player, "craft");
    return false;
}

}  // namespace

std::string survival_form(tv::Server& s, tv::Player& player) {
    const std::string& name = player.name();
    std::string f = "size[9,8.75]"
                    "background[-0.19,-0.25;9.41,9.49;crafting_formspec_bg.png^crafting_inventory.png^crafting_inventory_armor.png]"
                    "bgcolor[#080808BB;true]"
                    "listcolors[#9990;#FFF7;#FFF0;#160816;#D4D2FF]";
    bool with_armor = s.has_package("gearmail");
    // Stays null without gearmail; the lookups below test it before use.
    armor::Table* t = with_armor ? &armor::table(s) : nullptr;
    if (t && t->textures.count(name)) {
        const std::string& preview = t->textures.at(name).preview;
        // A preview of "character_preview.png^a.png" leaves "^a.png", which makes
        // "crafting_player2d.png^a.png". A preview with another beginning is appended whole.
        std::string worn = preview.rfind(PLAYER_PREVIEW, 0) == 0 ? preview.substr(PLAYER_PREVIEW.size()) : preview;
        f += "image[1.5,0;2,4;crafting_player2d.png" + worn + "]";
    } else {
        f += "image[1,0;3,4;crafting_inventory_player.png]";
    }
    // A player with an armor definition gets four views into one "armor" list, at start indexes 1
    // to 4; otherwise four separate one-slot lists are shown, one per body part.
    if (t && t->def.count(name)) {
        const std::string list = "list[detached:" + name + "_armor;armor;";
        f += list + "0,0;1,1;1]" + list + "0,1;1,1;2]" + list + "0,2;1,1;3]" + list + "0,3;1,1;4]";
    } else if (with_armor) {
        const std::string list = "list[detached:" + name + "_armor;";
        f += list + "armor_head;0,0;1,1;]" + list + "armor_torso;0,1;1,1;]" + list + "armor_legs;0,2;1,1;]" +
             list + "armor_feet;0,3;1,1;]";
    }
    // Start indexes count from 0, so 1 and 4 show craft slots 2, 3, 5 and 6, the upper right
    // corner of the 3 by 3 grid. The closing "inv" is what close_and_drop looks for, so it must
    // stay last.
    f += "list[current_player;main;0,4.5;9,3;9]"
         "list[current_player;main;0,7.74;9,1;]"
         "list[current_player;craft;4,1;2,1;1]"
         "list[current_player;craft;4,2;2,1;4]"
         "list[current_player;craftpreview;7,1.5;1,1;]"
         "inv";
    return f;
}

std::string workbench_form() {
    return "size[9,8.75]"
           "background[-0.19,-0.25;9.41,9.49;crafting_formspec_bg.png^crafting_inventory_workbench.png]"
           "bgcolor[#080808BB;true]"
           "listcolors[#9990;#FFF7;#FFF0;#160816;#D4D2FF]"
           "list[current_player;main;0,4.5;9,3;9]"
           "list[current_player;main;0,7.74;9,1;]"
           "list[current_player;craft;1.75,0.5;3,3;]"
           "list[current_player;craftpreview;5.75,1.5;1,1;]"
           "wob";
}

void set_inventory(tv::Server& s, tv::Player& player) {
    // The survival form is still set below and serves until the scheduled creative form replaces
    // it.
    if (creative_mode(s)) schedule_creative_form(s, player.name());
    set_lists(player);
    player.set_inventory_formspec(survival_form(s, player));
}

void set_workbench(tv::Server& s, tv::Player& player) {
    set_lists(player);
    s.show_formspec(player.name(), "main", workbench_form());
}

tv::ItemStack item_drop(tv::Server& s, const tv::ItemStack& stack, tv::Player& dropper, tv::Vec3 pos) {
    // The stack comes back unchanged whether or not it was thrown; drop_fields calls throw_stack
    // directly because it needs that result.
    throw_stack(s, stack, dropper, pos);
    return stack;
}

bool throw_stack(tv::Server& s, const tv::ItemStack& stack, tv::Player& dropper, tv::Vec3 pos) {
    tv::Vec3 dir = dropper.look_dir();
    tv::Vec3 at{pos.x + 0.2 * double(s.random().range(1, 3)), pos.y + 1.2, 0};
    at.z = pos.z + 0.2 * double(s.random().range(1, 3));
    tv::Entity* obj = s.add_item(at, stack);
    if (!obj) return false;
    // The 2 added upward makes a level throw rise first; looking straight down gives a vertical
    // speed of -2.
    obj->set_velocity({dir.x * 4, dir.y * 4 + 2, dir.z * 4});
    return true;
}

void drop_fields(tv::Server& s, tv::Player& player, const std::string& list) {
    tv::Inventory& inv = player.inventory();
    if (!inv.has_list(list)) return;
    for (int i = 1; i <= inv.get_size(list); ++i) {
        tv::ItemStack stack = inv.get_stack(list, i);
        if (stack.empty()) continue;
        // A stack that could not be thrown stays in its slot.
        if (throw_stack(s, stack, player, player.pos())) inv.set_stack(list, i, {});
    }
    // Runs after the loop because the slots were changed directly and the preview would otherwise
    // still show the old grid's result.
    s.update_craft_preview(player);
}

void load_inventory(tv::Server& server) {
    server.register_on_player_receive_fields(close_and_drop);
    server.register_on_joinplayer(on_join);

    tv::NodeDef d;
    d.name = "crafting:workbench";
    d.description = "Workbench";
    d.tiles = {"crafting_workbench_top.png",  "default_wood.png",           "crafting_workbench_side.png",
               "crafting_workbench_side.png", "crafting_workbench_front.png", "crafting_workbench_front.png"};
    d.paramtype2 = "facedir";
    d.paramtype = "light";
    d.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}};
    d.on_rightclick = [](tv::Server& s, tv::Pos, const tv::Node&, tv::Player* clicker, tv::ItemStack, const tv::PointedThing&)
        -> std::optional<tv::ItemStack> {
        if (clicker) set_workbench(s, *clicker);
        return std::nullopt;
    };
    server.registry().register_node(std::move(d));

    tv::CraftRecipe r;
    r.output = "crafting:workbench";
    // Two by two, so it fits the survival form's small grid and needs no workbench.
    r.recipe = {{"group:wood", "group:wood"}, {"group:wood", "group:wood"}};
    server.registry().register_craft(r);
}

}  // namespace crafting
