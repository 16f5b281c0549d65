// default:furnace and default:furnace_active: cooking and fuel from the recipe registry,
// driven by a node timer while there is anything to burn or cook.
#include <cmath>
#include "engine/core/serialize.h"
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

namespace {

// Both looks of the furnace share this layout, and the caller supplies only the flame image. The
// list names src, fuel and dst have to match the lists sized in on_construct. The player's main
// list is drawn in two pieces, eight slots in the hotbar row and then 24 more starting from index
// 8.
std::string furnace_form(const std::string& flame) {
    return "size[8,8.5]" + gui_bg + gui_bg_img + gui_slots +
           "list[current_name;src;2.75,0.5;1,1;]"
           "list[current_name;fuel;2.75,2.5;1,1;]" + flame +
           "image[3.75,1.5;1,1;gui_furnace_arrow_bg.png^[transformR270]"
           "list[current_name;dst;4.75,0.96;2,2;]"
           "list[current_player;main;0,4.25;8,1;]"
           "list[current_player;main;0,5.5;8,3;8]" +
           get_hotbar_bg(0, 4.25);
}

// Seconds of work done by one call of tick; on_change starts the timer with the same value, so one
// normal timer run does one tick.
constexpr double TICK = 1.0;

// The registry judges a list of stacks, so the single stack is wrapped in one; a burn time of zero
// means it is not fuel.
bool is_fuel(tv::Server& s, const tv::ItemStack& stack) {
    return s.registry().get_fuel_result({stack}).time > 0;
}

// Returns how many items may enter the list, with 0 refusing them. Protection is checked before
// the list rules, under an empty name when no player is involved. Puts and moves both come through
// here, so dragging an item between lists obeys the same rules as inserting it.
int allow_put(tv::Server& s, tv::Pos pos, const std::string& list, const tv::ItemStack& stack, tv::Player* p) {
    if (s.is_protected(pos, p ? p->name() : "")) return 0;
    if (list == "fuel") return is_fuel(s, stack) ? stack.count : 0;
    if (list == "src") return stack.count;
    return 0;  // nothing goes into the output by hand
}

// The output list takes every item of the result, or the cooking waits.
bool room_for(tv::Inventory& inv, const tv::ItemStack& item) { return inv.room_for_item("dst", item); }

void set_look(tv::Server& s, tv::Pos pos, bool burning, double percent, const std::string& info) {
    tv::Node node = s.get_node(pos);
    std::string want = burning ? "default:furnace_active" : "default:furnace";
    // Only the name of the fetched node is changed, which keeps its facing. The lists and burn
    // counters in the metadata must outlive the change of look, hence swap_node and not set_node.
    if (node.name != want) {
        node.name = want;
        s.swap_node(pos, node);
    }
    Forms& f = forms(s);
    auto meta = s.get_meta(pos);
    // The form is written again on each timer run so that the flame follows the fuel. An unset
    // active-form function falls back to the inactive form.
    meta.set_string("formspec", burning && f.get_furnace_active_formspec
                                    ? f.get_furnace_active_formspec(s, pos, percent)
                                    : f.furnace_inactive_formspec);
    meta.set_string("infotext", info);
}

// One second of furnace work; returns whether it burned.
bool tick(tv::Server& s, tv::Pos pos) {
    auto meta = s.get_meta(pos);
    tv::Inventory& inv = meta.inventory();
    double fuel_time = meta.get_float("fuel_time");
    double fuel_total = meta.get_float("fuel_totaltime");
    double src_time = meta.get_float("src_time");

    tv::ItemStack src = inv.get_stack("src", 1);
    tv::CraftResult cooked = s.registry().get_cooking_result(src);
    // Input without a recipe and a full output count the same: no new fuel is lit for them and the
    // cooking progress is dropped.
    bool cookable = !cooked.item.empty() && room_for(inv, cooked.item);

    // Fuel is lit only when the last piece is spent and something can cook. A new furnace passes
    // the first test with 0 >= 0. Fuel already lit keeps burning even if the input is taken away.
    if (fuel_time >= fuel_total && cookable) {
        tv::CraftResult fuel = s.registry().get_fuel_result(inv.get_list("fuel"));
        if (fuel.time > 0) {
            inv.set_list("fuel", fuel.decremented);
            // This has to follow set_list, which would overwrite a replacement already put in the
            // fuel slot. What does not fit there goes to the output, and the rest is added to the
            // world at the furnace.
            for (const tv::ItemStack& left : fuel.replacements) {
                tv::ItemStack rest = inv.add_item("fuel", left);
                if (!rest.empty()) rest = inv.add_item("dst", rest);
                if (!rest.empty()) s.add_item(tv::to_vec(pos), rest);
            }
            fuel_total = fuel.time;
            fuel_time = 0;
        }
    }
    // Fuel with a time of 3 burns for three ticks, raising fuel_time to 1, 2 and 3; the fourth
    // tick finds 3 >= 3 and needs new fuel. A time of 2.5 also lasts three ticks.
    bool burning = fuel_time < fuel_total;
    if (burning) {
        fuel_time += TICK;
        if (cookable) {
            src_time += TICK;
            // A recipe time of 3 completes in the third cookable tick in a row, since src_time is
            // raised before this test. One tick without fuel or cookable input starts the count
            // again.
            if (src_time >= cooked.time) {
                inv.add_item("dst", cooked.item);
                if (!cooked.decremented.empty()) inv.set_stack("src", 1, cooked.decremented[0]);
                else inv.set_stack("src", 1, tv::ItemStack());
                src_time = 0;
            }
        } else {
            src_time = 0;
        }
    } else {
        src_time = 0;
    }
    meta.set_float("fuel_time", fuel_time);
    meta.set_float("fuel_totaltime", fuel_total);
    meta.set_float("src_time", src_time);
    return burning;
}

bool on_timer(tv::Server& s, tv::Pos pos, double elapsed) {
    bool burning = false;
    // A late timer catches up in whole ticks: 3.7 seconds give 3 and the fraction is dropped,
    // while 0.4 still gives 1. The small addend keeps a value such as 2.9999999999 from rounding
    // down to 2.
    int ticks = std::max(1, int(std::floor(elapsed / TICK + 1e-9)));
    // The last tick alone decides the look and whether the timer goes on.
    for (int i = 0; i < ticks; ++i) burning = tick(s, pos);

    auto meta = s.get_meta(pos);
    double fuel_time = meta.get_float("fuel_time"), fuel_total = meta.get_float("fuel_totaltime");
    if (burning) {
        // The share of the current fuel burnt so far; the form shows what is left of the flame.
        double percent = fuel_total > 0 ? std::floor(fuel_time / fuel_total * 100) : 0;
        // With 3 of 8 seconds burnt this is 37. Fuel with a fractional time can overshoot, as 3 of
        // 2.5 gives 120, so the value is capped.
        set_look(s, pos, true, std::min(percent, 100.0), "Furnace active");
    } else {
        set_look(s, pos, false, 0, "Furnace inactive");
    }
    // Idle furnaces sleep until an inventory change wakes them.
    return burning;
}

void on_change(tv::Server& s, tv::Pos pos) {
    auto timer = s.get_node_timer(pos);
    // A running timer is left alone, so repeated inventory changes do not keep restarting its
    // countdown.
    if (!timer.is_started()) timer.start(TICK);
}

// Both nodes get identical callbacks because set_look exchanges one for the other over the same
// metadata.
tv::NodeDef furnace_def(const std::string& name, bool active) {
    tv::NodeDef d;
    d.name = name;
    d.description = "Furnace";
    d.tiles = {"default_furnace_top.png", "default_furnace_bottom.png", "default_furnace_side.png",
               "default_furnace_side.png", "default_furnace_side.png",
               active ? "default_furnace_front_active.png" : "default_furnace_front.png"};
    d.paramtype2 = "facedir";
    d.legacy_facedir_simple = true;
    d.is_ground_content = false;
    d.groups = {{"cracky", 2}};
    if (active) {
        d.groups["not_in_creative_inventory"] = 1;
        d.light_source = 8;
        d.drop = tv::Drop::of("default:furnace");
    }
    d.sounds = node_sound_stone_defaults();
    d.on_construct = [](tv::Server& s, tv::Pos pos) {
        auto meta = s.get_meta(pos);
        meta.set_string("formspec", forms(s).furnace_inactive_formspec);
        meta.set_string("infotext", "Furnace");
        tv::Inventory& inv = meta.inventory();
        // The single fuel and src slots match tick, which reads src at index 1; the four dst slots
        // fill the 2 by 2 grid of the form.
        inv.set_size("fuel", 1);
        inv.set_size("src", 1);
        inv.set_size("dst", 4);
    };
    d.can_dig = [](tv::Server& s, tv::Pos pos, tv::Player*) {
        tv::Inventory& inv = s.get_meta(pos).inventory();
        return inv.is_empty("fuel") && inv.is_empty("dst") && inv.is_empty("src");
    };
    d.allow_metadata_inventory_put = [](tv::Server& s, tv::Pos pos, const std::string& list, int, const tv::ItemStack& stack, tv::Player* p) {
        return allow_put(s, pos, list, stack, p);
    };
    d.allow_metadata_inventory_move = [](tv::Server& s, tv::Pos pos, const std::string& from_list, int from_index,
                                         const std::string& to_list, int, int count, tv::Player* p) {
        // A move reports only positions and a count, so the stack is looked up and given the moved
        // count, letting allow_put answer for that amount.
        tv::ItemStack stack = s.get_meta(pos).inventory().get_stack(from_list, from_index);
        stack.count = count;
        return allow_put(s, pos, to_list, stack, p);
    };
    d.allow_metadata_inventory_take = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack& stack, tv::Player* p) {
        return s.is_protected(pos, p ? p->name() : "") ? 0 : stack.count;
    };
    d.on_metadata_inventory_move = [](tv::Server& s, tv::Pos pos, const std::string&, int, const std::string&, int, int, tv::Player*) { on_change(s, pos); };
    d.on_metadata_inventory_put = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack&, tv::Player*) { on_change(s, pos); };
    d.on_metadata_inventory_take = [](tv::Server& s, tv::Pos pos, const std::string&, int, const tv::ItemStack&, tv::Player*) { on_change(s, pos); };
    d.on_timer = on_timer;
    return d;
}

}  // namespace

std::string furnace_inactive_form() { return furnace_form("image[2.75,1.5;1,1;default_furnace_fire_bg.png]"); }

std::string furnace_active_form(double percent) {
    // The overlay takes the share still unburnt, so 37 percent burnt gives lowpart:63.
    return furnace_form("image[2.75,1.5;1,1;default_furnace_fire_bg.png^[lowpart:" + tv::format_number(100 - percent) +
                        ":default_furnace_fire_fg.png]");
}

void load_furnace(tv::Server& server) {
    server.registry().register_node(furnace_def("default:furnace", false));
    server.registry().register_node(furnace_def("default:furnace_active", true));
}

}  // namespace default_
