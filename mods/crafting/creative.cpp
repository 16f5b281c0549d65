// The creative inventory: one shared list of every listed item, filtered by tabs or a
// search, paged 45 at a time, with a trash slot; and the creative hand, placing and drops.
#include <algorithm>
#include <cctype>
#include <cmath>
#include "engine/core/serialize.h"
#include "engine/core/value.h"
#include "engine/players/player_area.h"
#include "mods/crafting/modules.h"

namespace crafting {

namespace {

// One page of the form's 9 by 5 grid; creative_form lays out the same 45 slots, so the two must
// change together.
constexpr int PAGE = 45;

// One tab button. `page` is the name remembered for the player and used in the form's label and
// title image, `field` is the button's name in the submitted fields, `marker` places the highlight
// of the active tab and `place` the button itself.
struct Tab {
    const char* page;
    const char* field;
    const char* image;
    const char* filter;  // nullptr: the list is not refilled
    const char* marker;
    const char* suffix;
    const char* place;
};

// In the order the form-fields callback reads the buttons.
const Tab tabs[] = {
    {"blocks", "build", "crafting_creative_build.png", "#blocks", "-0.29,-0.25", "", "-0.1,0"},
    {"deco", "deco", "crafting_creative_deko.png", "#deco", "0.98,-0.25", "", "1.15,0"},
    {"mese", "mese", "crafting_creative_mese.png", "#mese", "2.23,-0.25", "", "2.415,0"},
    {"rail", "rail", "crafting_creative_rail.png", "#rail", "3.495,-0.25", "", "3.693,0"},
    {"misc", "misc", "crafting_creative_misc.png", "#misc", "4.75,-0.25", "", "4.93,0"},
    {"nix", "default", "crafting_creative_all.png", "all", "8.99,-0.25", "", "9.19,0"},
    {"food", "food", "crafting_food.png", "#food", "-0.29,8.12", "^[transformfy", "-0.1,8.28"},
    {"tools", "tools", "crafting_creative_tool.png", "#tools", "0.98,8.12", "^[transformfy", "1.15,8.28"},
    {"combat", "combat", "crafting_creative_sword.png", "#combat", "2.23,8.12", "^[transformfy", "2.415,8.28"},
    {"matr", "matr", "crafting_creative_matr.png", "#matr", "3.495,8.12", "^[transformfy", "3.693,8.28"},
    {"inv", "inv", "crafting_creative_inv.png", nullptr, "8.99,8.12", "^[transformfy", "9.19,8.28"},
};
// creative_form draws the entries below this index before the list and the others after it, so the
// row split depends on the table's order.
constexpr int UPPER = 6;  // the first six stand in the upper row

// State of one server. start_i is a single offset for all players, as is the list it points into,
// and it stays a multiple of PAGE because on_fields only adds or subtracts PAGE or resets it to 0.
struct Creative {
    bool set_up = false;
    int start_i = 0;
    // The tab each player last chose, kept across events that carry no tab button.
    std::map<std::string, std::string> page_of;
};

bool creative_mode(tv::Server& s) { return s.settings().get_bool("creative_mode", false); }

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool any_of(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        if (has(text, p)) return true;
    return false;
}

// Decides whether an item belongs under a filter. The # names are the tab filters, "all" passes
// every item, and other text is matched as a part of the lowered name or description, so the
// caller has to lower its search text. Tabs may overlap: a craft item described as "Stick" with no
// tool capabilities passes both #misc and #matr.
bool passes(const tv::ItemDef& d, const std::string& filter) {
    const std::string name = lower(d.name), desc = lower(d.description);
    const auto* node = d.type == tv::ItemType::node ? static_cast<const tv::NodeDef*>(&d) : nullptr;
    bool tool = d.tool_capabilities.has_value();
    bool plain = !node;
    if (filter == "#blocks") return node && node->walkable;
    if (filter == "#deco") return node && (!node->walkable || node->drawtype == "plantlike" || node->drawtype == "allfaces_optional");
    if (filter == "#mese") return has(name, "mese") || has(desc, "mese");
    if (filter == "#rail") return any_of(name, {"rail", "cart"}) || any_of(desc, {"rail", "cart", "boat"});
    if (filter == "#misc")
        return plain && !tool && !any_of(desc, {"ingot", "lump", "dye", "clay"}) && !any_of(name, {"diamond", "mese", "obsidian"});
    if (filter == "#food") return d.groups.count("food") || d.group_numbers.count("food") || any_of(desc, {"apple", "bread"});
    if (filter == "#tools") return tool && !has(desc, "sword");
    if (filter == "#combat") return has(name, "armor") || (tool && any_of(desc, {"sword", "bow", "arrow"}));
    if (filter == "#matr")
        return plain && !tool &&
               (any_of(desc, {"ingot", "lump", "dye", "clay", "stick", "flint", "seed"}) || any_of(name, {"diamond", "mese", "obsidian"}));
    if (filter == "all") return true;
    if (filter.empty()) return false;
    return has(name, filter.c_str()) || has(desc, filter.c_str());
}

const Tab* tab_of(const std::string& page) {
    for (const Tab& t : tabs)
        if (page == t.page) return &t;
    return nullptr;
}

void init(tv::Server& s) {
    tv::DetachedInventoryCallbacks cb;
    cb.allow_move = [](tv::Server& srv, tv::Inventory&, const std::string&, int, const std::string&, int, int count, tv::Player*) {
        return creative_mode(srv) ? count : 0;
    };
    cb.allow_put = [](tv::Server&, tv::Inventory&, const std::string&, int, const tv::ItemStack&, tv::Player*) { return 0; };
    cb.allow_take = [](tv::Server& srv, tv::Inventory&, const std::string&, int, const tv::ItemStack&, tv::Player*) {
        return creative_mode(srv) ? -1 : 0;  // endless: the list keeps what is taken
    };
    cb.on_take = [](tv::Server& srv, tv::Inventory&, const std::string& list, int index, const tv::ItemStack& stack, tv::Player* p) {
        srv.console((p ? p->name() : std::string()) + " takes item from creative inventory; listname=" + tv::dump(list) +
                    ", index=" + tv::dump(index) + ", stack=" + tv::dump(stack.to_string()));
        srv.console(tv::dump(stack.name) + " " + tv::dump(stack.count));
    };
    s.create_detached_inventory("creative", std::move(cb));
    // set_inv looks the inventory up by name and returns early when it is absent, so the creation
    // above has to come first.
    set_inv(s, "all");
}

// Captures the name rather than the player, who may have left within the half second. The form is
// read when the timer fires, so it is the one on_fields stores after scheduling this.
void show_search_result(tv::Server& s, const std::string& name) {
    s.after(0.5, [name](tv::Server& srv) {
        if (tv::Player* p = srv.get_player(name)) srv.show_formspec(name, "detached:creative", p->inventory_formspec());
    });
}

// Handles a submitted form in order: a search or tab refills the shared list, the tab is
// remembered, the offset is moved and brought back into range, and the new form is stored. The
// range checks come after the refill since they need the new size.
bool on_fields(tv::Server& s, tv::Player& player, const std::string&, const tv::Fields& fields) {
    if (!creative_mode(s)) return false;
    Creative& c = s.state<Creative>();
    std::optional<std::string> page;
    auto search = fields.find("suche");
    if (search != fields.end() && !search->second.empty()) {
        set_inv(s, lower(search->second));
        show_search_result(s, player.name());
        page = "nix";
    }
    // Runs through the whole table, so a tab button sent along with a search replaces the search's
    // list and page.
    for (const Tab& t : tabs) {
        if (!fields.count(t.field)) continue;
        if (t.filter) set_inv(s, t.filter);
        page = t.page;
    }
    if (page) c.page_of[player.name()] = *page;
    else if (auto it = c.page_of.find(player.name()); it != c.page_of.end()) page = it->second;

    if (fields.count("creative_prev")) c.start_i -= PAGE;
    if (fields.count("creative_next")) c.start_i += PAGE;
    int size = creative_inventory_size(s);
    // A step past either end is undone: at 0, previous gives -45 and returns to 0; with 100 items,
    // next from 90 gives 135 and returns to 90. If a refill has left the offset more than a page
    // too far, as 90 with 30 items, it falls back to 0.
    if (c.start_i < 0) c.start_i += PAGE;
    if (c.start_i >= size) c.start_i -= PAGE;
    if (c.start_i < 0 || c.start_i >= size) c.start_i = 0;
    // The all-items frame is the one without a page name.
    std::optional<std::string> shown = page && *page != "nix" ? page : std::nullopt;
    set_creative_formspec(s, player, c.start_i, c.start_i / double(PAGE) + 1, false, shown);
    return false;
}

// Drops reach only a player digger, one of each kind not already in the main list.
void creative_drops(tv::Server&, tv::Pos, const std::vector<tv::ItemStack>& drops, tv::Player* digger) {
    if (!digger) return;
    tv::Inventory& inv = digger->inventory();
    if (!inv.has_list("main")) return;
    for (const tv::ItemStack& drop : drops) {
        if (drop.empty()) continue;
        // A drop of four becomes one item. The list is checked anew for each drop, so a second
        // drop of the same kind finds the first and adds nothing.
        tv::ItemStack one(drop.name, 1);
        if (!inv.contains_item("main", one)) inv.add_item("main", one);
    }
}

tv::ToolCapabilities creative_hand() {
    tv::ToolCapabilities caps;
    caps.full_punch_interval = 0.5;
    caps.max_drop_level = 3;
    for (const char* group : {"crumbly", "cracky", "snappy", "choppy", "oddly_breakable_by_hand"})
        caps.groupcaps[group] = tv::GroupCap{{{1, 0.5}, {2, 0.5}, {3, 0.5}}, 0, 3};
    return caps;
}

}  // namespace

int creative_inventory_size(tv::Server& s) { return s.state<CreativeTable>().creative_inventory_size; }

// Rebuilds the shared list from the registry, sorted by item name, for all players at once. Items
// with no description or with a nonzero not_in_creative_inventory group are left out before the
// filter is asked. The size is recorded for paging and is 0 when nothing matches.
void set_inv(tv::Server& s, const std::string& filter) {
    tv::Inventory* inv = s.get_detached_inventory("creative");
    if (!inv) return;
    // Shrinking to 0 first drops the old stacks, so none is left over in the resized list.
    inv->set_size("main", 0);
    std::vector<std::string> names;
    for (const std::string& name : s.registry().item_names()) {
        const tv::ItemDef* d = s.registry().item(name);
        if (!d || d->description.empty() || tv::get_group(d->groups, "not_in_creative_inventory") != 0) continue;
        if (passes(*d, filter)) names.push_back(d->name);
    }
    std::sort(names.begin(), names.end());
    inv->set_size("main", int(names.size()));
    for (size_t i = 0; i < names.size(); ++i) inv->set_stack("main", int(i) + 1, tv::ItemStack(names[i], 1));
    s.state<CreativeTable>().creative_inventory_size = int(names.size());
}

// Builds the form text for the given page and offset. With no page name it shows the all-items
// frame, the only one with a search field; "inv" shows the player's own rows in place of the
// shared list.
std::string creative_form(tv::Server& s, tv::Player&, int start_i, double pagenum, const std::optional<std::string>& page_name) {
    std::string page = page_name.value_or("nix");
    const Tab* active = tab_of(page);
    if (!active) active = tab_of("nix");
    pagenum = std::floor(pagenum);
    int size = creative_inventory_size(s);
    // Subtracting 1 keeps full pages exact: 45 items give 1 page and 46 give 2. An empty list is
    // raised to 1, which also keeps the division below valid.
    double pagemax = std::max(1.0, std::floor((size - 1) / double(PAGE) + 1));
    // The slider's track is 4 high; with 4 pages, page 3 gives a height of 1 and a position of 1 *
    // 2 + 2.25 = 4.25.
    double slider_height = 4 / pagemax;
    double slider_pos = slider_height * (pagenum - 1) + 2.25;
    auto button = [&](const Tab& t) {
        std::string bg = &t == active ? "crafting_creative_bg.png" : "crafting_creative_bg_dark.png";
        return "image_button[" + std::string(t.place) + ";1,1;" + bg + "^" + t.image + ";" + t.field + ";]";
    };
    std::string list = page == "inv" ? "image[-0.2,1.7;11.35,2.33;crafting_creative_bg.png]list[current_player;main;0,3.75;9,3;9]"
                                     : "list[detached:creative;main;0,1.75;9,5;" + std::to_string(start_i) + "]";
    std::string f = "size[10,9.3]"
                    "background[-0.19,-0.25;10.5,9.87;crafting_inventory_creative.png]"
                    "bgcolor[#080808BB;true]"
                    "listcolors[#9990;#FFF7;#FFF0;#160816;#D4D2FF]"
                    "label[-5,-5;" + page + "]"
                    "image[" + active->marker + ";1.5,1.44;crafting_creative_active.png" + active->suffix + "]";
    for (int i = 0; i < UPPER; ++i) f += button(tabs[i]);
    f += "image[0,1;5,0.75;fnt_" + page + ".png]"
         "list[current_player;main;0,7;9,1;]" + list +
         "image_button[9.03,1.74;0.85,0.6;crafting_creative_up.png;creative_prev;]"
         "image[9.04," + tv::format_number(slider_pos) + ";0.75," + tv::format_number(slider_height) + ";crafting_slider.png]"
         "image_button[9.03,6.15;0.85,0.6;crafting_creative_down.png;creative_next;]";
    for (size_t i = UPPER; i < std::size(tabs); ++i) f += button(tabs[i]);
    f += "list[detached:creative_trash;main;9,7;1,1;]"
         "image[9,7;1,1;crafting_creative_trash.png]";
    if (page == "nix") f += "field[5.3,1.3;4,0.75;suche;;]";
    f += "p" + tv::format_number(pagenum);
    return f;
}

void set_creative_formspec(tv::Server& s, tv::Player& player, int start_i, double pagenum, bool,
                           const std::optional<std::string>& page_name) {
    player.set_inventory_formspec(creative_form(s, player, start_i, pagenum, page_name));
}

// Gives the player the first page of the all-items frame half a second later, looking the name up
// then so that a player who has left is skipped.
void schedule_creative_form(tv::Server& s, const std::string& name) {
    s.after(0.5, [name](tv::Server& srv) {
        if (tv::Player* p = srv.get_player(name)) set_creative_formspec(srv, *p, 0, 1, false, std::nullopt);
    });
}

// Runs its body once per server, guarded by set_up. The trash exists at once, but the main list is
// filled by a timer, from whatever the registry holds when that fires.
void creative_setup(tv::Server& s) {
    Creative& c = s.state<Creative>();
    if (c.set_up) return;
    c.set_up = true;
    s.state<CreativeTable>().creative_inventory_size = 0;

    tv::DetachedInventoryCallbacks trash;
    trash.allow_put = [](tv::Server& srv, tv::Inventory&, const std::string&, int, const tv::ItemStack& stack, tv::Player*) {
        return creative_mode(srv) ? stack.count : 0;
    };
    trash.on_put = [](tv::Server&, tv::Inventory& inv, const std::string& list, int index, const tv::ItemStack&, tv::Player*) {
        // Emptying the slot as soon as a stack arrives is what destroys the item.
        inv.set_stack(list, index, {});
    };
    s.create_detached_inventory("creative_trash", std::move(trash)).set_size("main", 1);
    s.after(0, init);
    s.register_on_player_receive_fields(on_fields);

    tv::set_hand_capabilities(s, creative_hand());
    s.register_on_placenode(tv::Server::PlaceNodeFn(
        [](tv::Server&, tv::Pos, const tv::Node&, tv::Player*, const tv::Node&, const tv::ItemStack&, const tv::PointedThing&) {
            return true;
        }));
    s.handle_node_drops = creative_drops;
}

void load_creative(tv::Server&) {}

}  // namespace crafting
