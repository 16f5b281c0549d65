// Joining and leaving, and the player record kept in storage.
#include <cmath>
#include <numbers>
#include "engine/core/serialize.h"
#include "engine/players/player_area.h"
#include "engine/forms/form_area.h"
#include "engine/map/storage_area.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

namespace {

std::set<std::string> split_privs(const std::string& text) {
    std::set<std::string> out;
    std::string cur;
    for (char c : text + ",") {
        if (c == ',' || c == ' ') {
            if (!cur.empty()) out.insert(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

std::string join_privs(const std::set<std::string>& privs) {
    std::string out;
    for (auto& p : privs) out += (out.empty() ? "" : ",") + p;
    return out;
}

}  // namespace

std::set<std::string> parse_privs(const std::string& text) { return split_privs(text); }

std::set<std::string> default_privs(Server& s) {
    return split_privs(s.settings().get_or("default_privs", "interact, shout"));
}
std::string privs_to_string(const std::set<std::string>& privs) { return join_privs(privs); }

std::string serialize_inventory(const Inventory& inv) {
    Table t;
    for (auto& [name, list] : inv.lists()) {
        Table l;
        l["width"] = list.width;
        for (auto& s : list.slots) l.push(s.to_string());
        t[name] = Value(std::move(l));
    }
    auto text = serialize(Value(std::move(t)));
    return text ? *text : "";
}

bool deserialize_inventory(const std::string& text, Inventory& inv) {
    auto v = deserialize(text);
    if (!v || !v->is_table()) return false;
    for (auto& [name, lv] : v->as_table().fields) {
        if (!lv.is_table()) continue;
        auto& l = lv.as_table();
        std::vector<ItemStack> stacks;
        for (auto& s : l.list) stacks.push_back(ItemStack::from_string(s.string_or("")));
        inv.set_size(name, int(stacks.size()));
        inv.set_list(name, stacks);
        inv.set_width(name, int(l.fields.count("width") ? l.fields.at("width").number_or(0) : 0));
    }
    return true;
}

PlayerRecord player_to_record(const Player& p) {
    PlayerRecord r;
    r.name = p.name();
    r.pos = p.pos();
    r.yaw = p.look_yaw();
    r.pitch = p.look_pitch();
    r.hp = p.hp();
    r.breath = p.breath();
    r.inventory = serialize_inventory(p.inventory());
    r.privs = join_privs(p.privs());
    Table extra;
    extra["joined"] = true;
    extra["wield_index"] = p.wield_index();
    Table attrs;
    for (auto& [k, v] : p.attributes) attrs[k] = v;
    extra["attributes"] = Value(std::move(attrs));
    auto text = serialize(Value(std::move(extra)));
    r.extra = text ? *text : "";
    return r;
}

void player_from_record(Player& p, const PlayerRecord& r) {
    p.set_pos(r.pos);
    p.set_look(r.yaw, r.pitch);
    p.store_hp(std::clamp(r.hp, 0, PLAYER_HP_MAX));
    p.set_breath(r.breath);
    deserialize_inventory(r.inventory, p.inventory());
    p.privs() = split_privs(r.privs);
    auto extra = deserialize(r.extra);
    if (extra && extra->is_table()) {
        int wi = int((*extra)["wield_index"].number_or(1));
        if (wi >= 1 && wi <= p.inventory().get_size("main")) p.set_wield_index(wi);
        const Value& attrs = (*extra)["attributes"];
        if (attrs.is_table())
            for (auto& [k, v] : attrs.as_table().fields)
                if (v.is_string()) p.attributes[k] = v.as_string();
    }
}

// Items stored under a name that is now an alias come back as the item it names.
static void resolve_stored_aliases(const Registry& reg, Inventory& inv) {
    std::vector<std::string> names;
    for (auto& [name, list] : inv.lists()) names.push_back(name);
    for (auto& name : names)
        for (int i = 1; i <= inv.get_size(name); ++i) {
            ItemStack st = inv.get_stack(name, i);
            if (st.empty()) continue;
            std::string to = reg.resolve_alias(st.name);
            if (to == st.name) continue;
            st.name = to;
            inv.set_stack(name, i, st);
        }
}

// A record made by granting privileges to someone who never joined holds only privileges.
static bool has_joined(const PlayerRecord& r) {
    auto extra = deserialize(r.extra);
    return extra && extra->is_table() && (*extra)["joined"].truthy();
}

// Why a stored record cannot be loaded as it is, or "" when it can. Numbers that the
// player's state could not hold (non-finite, beyond the world's edge or an int) are
// damage like unreadable text: the record is refused, never rounded into something else.
static std::string record_problem(const PlayerRecord& r) {
    for (const std::string* text : {&r.inventory, &r.extra}) {
        if (text->empty()) continue;
        auto v = deserialize(*text);
        if (!v || !v->is_table()) return text == &r.inventory ? "unreadable inventory" : "unreadable fields";
    }
    if (!has_joined(r)) return "";  // only privileges: nothing else is read
    if (!within_map_edge(r.pos)) return "position beyond the world's edge";
    if (!std::isfinite(r.yaw)) return "yaw not a number";
    // As `look` takes it: -90 to 90 degrees (a little slack for the rounding of radians).
    if (!std::isfinite(r.pitch) || std::fabs(r.pitch) > std::numbers::pi / 2 + 1e-9) return "pitch out of range";
    constexpr double MAX_SLOTS = 65536;
    if (auto inv = deserialize(r.inventory); inv && inv->is_table())
        for (auto& [name, lv] : inv->as_table().fields) {
            if (!lv.is_table()) continue;
            const Table& l = lv.as_table();
            if (double(l.list.size()) > MAX_SLOTS) return "list " + name + " too long";
            if (l.fields.count("width")) {
                const Value& w = l.fields.at("width");
                double d = w.number_or(-1);
                if (!w.is_number() || !(d >= 0 && d <= MAX_SLOTS) || d != std::floor(d))
                    return "list " + name + " has a bad width";
            }
        }
    if (auto extra = deserialize(r.extra); extra && extra->is_table()) {
        const Value& wi = (*extra)["wield_index"];
        double d = wi.number_or(1);
        if (!wi.is_nil() && (!wi.is_number() || !(d >= 0 && d <= MAX_SLOTS) || d != std::floor(d)))
            return "bad wield index";
    }
    return "";
}

static std::string lower(std::string t) {
    for (char& c : t) c = char(std::tolower((unsigned char)c));
    return t;
}

std::optional<std::string> name_taken_in_other_case(Server& s, const std::string& name) {
    std::string key = lower(name);
    for (auto& [other, p] : player_area(s).players)
        if (other != name && lower(other) == key) return other;
    if (storage_load_player(s, name)) return std::nullopt;  // the player itself
    for (auto& other : storage_player_names(s))
        if (other != name && lower(other) == key) return other;
    return std::nullopt;
}

bool player_exists(Server& s, const std::string& name) {
    return s.get_player(name) || storage_load_player(s, name).has_value();
}

void load_around(Server& s, Vec3 pos) {
    if (!within_map_edge(pos)) return;
    Pos c = round_to_node(pos);
    PlayerLoadScope scope(s);  // these blocks go again once no player is near
    s.load_area(c - Pos{BLOCK_SIZE, BLOCK_SIZE, BLOCK_SIZE}, c + Pos{BLOCK_SIZE, BLOCK_SIZE, BLOCK_SIZE});
}

Player* join_player(Server& s, const std::string& name, std::string* why) {
    auto fail = [&](const std::string& w) -> Player* { if (why) *why = w; return nullptr; };
    if (!valid_player_name(name))
        return fail("invalid player name \"" + name + "\" (1 to 20 letters, digits, '-' or '_')");
    auto& area = player_area(s);
    if (area.players.count(name)) return fail(name + " is already connected");
    // One name, one player: "Bob" cannot join beside (or after) "bob".
    if (auto other = name_taken_in_other_case(s, name))
        return fail("the name " + name + " is taken by the player " + *other + " (names differ from each other in more than case)");

    auto rec = storage_load_player(s, name);
    // Joining on a damaged record would save an empty player over it at leave.
    if (std::string why = rec ? record_problem(*rec) : ""; !why.empty())
        return fail("the stored record of " + name + " is damaged (" + why + "); it was left as it is");
    int id = area.next_object_id++;
    auto owned = std::make_unique<Player>(id, name, &s.registry());
    Player& p = *owned;
    bool is_new = !rec || !has_joined(*rec);
    if (!is_new) {
        player_from_record(p, *rec);
        resolve_stored_aliases(s.registry(), p.inventory());
        if (p.hp() <= 0) {  // saved dead: comes back alive at the spawn point
            p.store_hp(PLAYER_HP_MAX);
            p.set_pos(spawn_point(s));
        }
    } else {
        p.set_pos(spawn_point(s));
        p.privs() = rec ? split_privs(rec->privs) : default_privs(s);
    }
    // Packages set their own form at join; until then the player sees its lists.
    p.set_inventory_formspec(
        "size[8,7.5]list[current_player;main;0,3.5;8,4;]list[current_player;craft;3,0;3,3;]"
        "list[current_player;craftpreview;7,1;1,1;]");
    area.objects[id] = std::move(owned);
    area.index.insert(p);
    area.players[name] = &p;
    load_around(s, p.pos());
    s.log(LogLevel::action, name + " joins game");
    if (is_new)
        for (auto& fn : s.in->sched->on_newplayer) fn(s, p);
    for (auto& fn : s.in->sched->on_joinplayer) fn(s, p);
    if (s.get_player(name) == &p) s.update_craft_preview(p);
    return s.get_player(name);
}

bool leave_player(Server& s, const std::string& name, bool save_now) {
    auto& area = player_area(s);
    auto it = area.players.find(name);
    if (it == area.players.end()) return false;
    Player* p = it->second;
    for (auto& fn : s.in->sched->on_leaveplayer) fn(s, *p);
    // Kept until a save point stores it with the blocks it traded items with.
    if (s.in->storage) s.in->storage->unsaved_players[name] = player_to_record(*p);
    s.log(LogLevel::action, name + " leaves game");
    form_area(s).shown.erase(name);
    area.last_punch.erase(name);
    area.players.erase(name);
    // What rode on the player gets off; a player riding something simply leaves it.
    for (auto& [id, obj] : area.objects)
        if (obj->attachment().parent_id == p->id()) obj->set_detach();
    p->set_detach();
    p->mark_removed();
    area.objects.erase(p->id());
    if (save_now) save_point(s);
    return true;
}

void players_save_all(Server& s) {
    for (Player* p : s.connected_players()) storage_save_player(s, player_to_record(*p));
}

void players_shutdown(Server& s) {
    std::vector<std::string> names;
    for (Player* p : s.connected_players()) names.push_back(p->name());
    for (auto& n : names) leave_player(s, n, false);
}

}  // namespace tv
