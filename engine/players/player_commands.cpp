// The console's commands that drive players.
#include <algorithm>
#include <cmath>
#include <numbers>
#include "engine/core/serialize.h"
#include "engine/forms/form_area.h"
#include "engine/players/player_area.h"
#include "engine/server/console.h"

namespace tv {

namespace {

using Args = std::vector<std::string>;

// Always returns false, so a check can store its reason and leave in one step with "return
// fail(...)". A null error is accepted: the refusal still stands, only its text is dropped.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Both bounds are inclusive and count the words after the command's name. Handlers call this
// before they index `a`, since a[0] and the rest exist only once the count has been checked.
bool need_args(const Args& a, size_t min, size_t max, const char* usage, std::string* error) {
    if (a.size() < min || a.size() > max) return fail(error, std::string("usage: ") + usage);
    return true;
}

// A null result means the reason is already in *error, so callers simply return false and must not
// write a second message over it.
Player* need_player(Console& c, const std::string& name, std::string* error) {
    Player* p = c.server().get_player(name);
    if (!p) fail(error, "no player " + name + " is connected");
    return p;
}

// Digging, placing, using and moving items need the privilege "interact".
Player* need_actor(Console& c, const std::string& name, std::string* error) {
    Player* p = need_player(c, name, error);
    // When p is null, need_player has already given its reason. Only a connected player without
    // the privilege gets this message.
    if (p && !p->has_priv("interact")) {
        fail(error, name + " does not have the privilege interact");
        return nullptr;
    }
    return p;
}

// Joins the words from index `from` on with single spaces, so an item string or privilege list may
// span several words: {"Ann", "stone", "5"} from 1 gives "stone 5". With `from` past the end the
// result is empty.
std::string rest(const Args& a, size_t from) {
    std::string out;
    for (size_t i = from; i < a.size(); ++i) out += (i > from ? " " : "") + a[i];
    return out;
}

bool parse_face(const std::string& s, Pos* out) {
    static const std::pair<const char*, Pos> faces[] = {
        {"+x", {1, 0, 0}}, {"-x", {-1, 0, 0}}, {"+y", {0, 1, 0}},
        {"-y", {0, -1, 0}}, {"+z", {0, 0, 1}}, {"-z", {0, 0, -1}},
    };
    for (auto& [name, dir] : faces)
        if (s == name) { *out = dir; return true; }
    return false;
}

// Reads a[at] to a[at + 2]. *out is written only after all three numbers have parsed, so a refusal
// leaves the caller's vector as it was.
bool parse_vec(const Args& a, size_t at, Vec3* out, std::string* error) {
    if (a.size() < at + 3) return fail(error, "expected X Y Z");
    double v[3];
    for (int i = 0; i < 3; ++i)
        if (!parse_number(a[at + i], &v[i])) return fail(error, "bad number " + a[at + i]);
    *out = {v[0], v[1], v[2]};
    return true;
}

// A node, optionally with the pointed face: the pointed thing of a player looking at it.
bool parse_pointed(const Args& a, size_t at, bool face_needed, PointedThing* pt, std::string* error) {
    Pos under;
    if (!parse_pos(a, at, &under, error)) return false;
    // Without a face the click counts as one on the top side: for the node 5 10 5 the pointed
    // thing gets 5 10 5 as its node and 5 11 5 as the position in front of it.
    Pos face{0, 1, 0};
    // The face is the word right after the coordinates. With at = 1 the coordinates are a[1] to
    // a[3], so it is a[4] and exists from five words on.
    if (a.size() > at + 3) {
        if (!parse_face(a[at + 3], &face)) return fail(error, "bad face " + a[at + 3] + " (one of +x -x +y -y +z -z)");
    } else if (face_needed) {
        return fail(error, "expected FACE (one of +x -x +y -y +z -z)");
    }
    *pt = PointedThing::node(under, under + face);
    return true;
}

std::string degrees(double radians) { return format_number(radians * 180.0 / std::numbers::pi); }

// " attached=ID(NAME)" for a player attached to an object, else nothing.
std::string attached_text(Server& s, const Player& p) {
    // A parent_id of 0 means not attached, as object ids start at 1. An id that no longer finds an
    // object is treated the same way and prints nothing.
    int id = p.attachment().parent_id;
    Object* parent = id ? s.get_object(id) : nullptr;
    if (!parent) return "";
    // as_entity gives null for a player, so a parent without an entity is named by its player name
    // instead.
    Entity* e = parent->as_entity();
    return " attached=" + std::to_string(id) + "(" + (e ? e->name() : parent->player_name()) + ")";
}

std::string groups_text(const Groups& g) {
    std::string out;
    for (auto& [k, v] : g) out += (out.empty() ? "" : ",") + k + ":" + std::to_string(v);
    return out;
}

// Maps the key's name to a member of PlayerControls, so one assignment serves every key. Names
// match exactly, case included: "LMB" is a key, "lmb" is not. An unknown key changes nothing.
bool set_control(PlayerControls& c, const std::string& key, bool on) {
    static const std::pair<const char*, bool PlayerControls::*> keys[] = {
        {"up", &PlayerControls::up}, {"down", &PlayerControls::down}, {"left", &PlayerControls::left},
        {"right", &PlayerControls::right}, {"jump", &PlayerControls::jump}, {"sneak", &PlayerControls::sneak},
        {"aux1", &PlayerControls::aux1}, {"LMB", &PlayerControls::LMB}, {"RMB", &PlayerControls::RMB},
    };
    for (auto& [name, member] : keys)
        if (key == name) { c.*member = on; return true; }
    return false;
}

// Slots count from 1. The list is checked before its size is asked for, and a list of size 0
// refuses every slot. *slot may already hold the parsed number when the range check fails, so use
// it only on true.
bool need_slot(const Inventory& inv, const std::string& list, const std::string& text, int* slot, std::string* error) {
    if (!parse_int(text, slot)) return fail(error, "bad slot " + text);
    if (!inv.has_list(list)) return fail(error, "no list " + list);
    if (*slot < 1 || *slot > inv.get_size(list))
        return fail(error, "slot " + text + " out of range for list " + list + " (1 to " + std::to_string(inv.get_size(list)) + ")");
    return true;
}

std::string words(Pos p) { return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z); }

// How far the player reaches: the wielded item's range (the hand's for an empty hand), plus
// the margin a client's aim and movement need.
double reach_of(Server& s, Player& p) {
    ItemStack w = p.wielded_item();
    const ItemDef* def = s.registry().item(w.empty() ? "" : w.name);
    // An item the registry does not know reaches as far as a default-constructed ItemDef says.
    double range = def ? def->range : ItemDef().range;
    double margin = s.settings().get_number("reach_margin").value_or(1.0);
    // Written as a negated range so that NaN, for which both comparisons are false, also falls
    // back to 1.0. An item range of 4 with the default margin gives a reach of 5.
    if (!(margin >= 0 && margin <= 1000)) margin = 1.0;  // out of its range: the default stands
    return range + margin;
}

// Reached when within the player's reach of its eye; `d` is that distance, `target` what
// the refusal names.
bool reached(Console& c, Player& p, double d, Vec3 target, std::string* e) {
    double reach = reach_of(c.server(), p);
    // A distance equal to the reach still counts. The rounding to one decimal below affects the
    // message only, not this comparison.
    if (d <= reach) return true;
    return fail(e, p.name() + " cannot reach " + format_number(target.x) + " " + format_number(target.y) + " " +
                       format_number(target.z) + " (" + format_number(std::round(d * 10) / 10) +
                       " nodes away, reach " + format_number(reach) + ")");
}

bool within_reach(Console& c, Player& p, Vec3 target, std::string* e) {
    return reached(c, p, (target - p.eye_pos()).length(), target, e);
}

// A node is reached when the nearest point of its cube is.
bool node_within_reach(Console& c, Player& p, Pos node, std::string* e) {
    // Clamping the eye to the cube, axis by axis, gives the cube's nearest point. With the eye at
    // (0, 1.5, 0) and the node at (4, 0, 0) that is (3.5, 0.5, 0), about 3.64 away, where the
    // centre would be 4.27. An eye inside the cube has distance 0.
    Vec3 eye = p.eye_pos(), centre = to_vec(node);
    Vec3 nearest{std::clamp(eye.x, centre.x - 0.5, centre.x + 0.5), std::clamp(eye.y, centre.y - 0.5, centre.y + 0.5),
                 std::clamp(eye.z, centre.z - 0.5, centre.z + 0.5)};
    // Measured to the nearest point, but a refusal names the centre, which is the position the
    // user typed.
    return reached(c, p, (nearest - eye).length(), centre, e);
}

// The node a player acts on: loaded and within reach.
bool need_target(Console& c, Player& p, Pos node, std::string* e) {
    // Checked before the distance, so acting on a far or unloaded position is refused and does not
    // load its block here.
    if (!c.server().is_loaded(node)) return fail(e, "position " + words(node) + " is not loaded");
    return node_within_reach(c, p, node, e);
}

// The player's right-click on a node; a node placed by it is reported, and a placement the
// engine refused says why.
bool click_node(Console& c, Player& p, const PointedThing& pt, std::string* e) {
    auto& area = player_area(c.server());
    // rightclick_node's outcome is read back through these two fields of the PlayerArea. Both are
    // emptied first, or the result of an earlier placement would be reported as that of this
    // click.
    area.last_placed.reset();
    area.place_refusal.clear();
    c.server().rightclick_node(pt.under, p, pt);
    if (area.last_placed) {
        c.reply("placed " + p.name() + " " + words(area.last_placed->first) + " " + area.last_placed->second.name);
        return true;
    }
    if (!area.place_refusal.empty()) return fail(e, area.place_refusal);
    // Neither field set: the click placed nothing and no placement was refused. That is a success
    // without a reply.
    return true;
}

// dig and punch: NAME X Y Z, a loaded node within reach.
bool need_actor_at(Console& c, const Args& a, const char* usage, Player** p, Pos* pos, std::string* e) {
    if (!need_args(a, 4, 4, usage, e)) return false;
    *p = need_actor(c, a[0], e);
    // The chain stops at the first check that fails, and that check has set *e. *p can be non-null
    // even when the result is false, so callers may use *p and *pos only on true.
    return *p && parse_pos(a, 1, pos, e) && need_target(c, **p, *pos, e);
}

// place and rightclick: the same click, rightclick's face being optional. The pointed node
// is one a player can point at: placing against plain air is no placement.
bool click_command(Console& c, const Args& a, size_t max, const char* usage, bool face_needed, std::string* e) {
    // face_needed adds 1 as a number: "place" takes exactly 5 words, "rightclick" 4 or 5.
    if (!need_args(a, 4 + face_needed, max, usage, e)) return false;
    Player* p = need_actor(c, a[0], e);
    PointedThing pt;
    if (!p || !parse_pointed(a, 1, face_needed, &pt, e) || !need_target(c, *p, pt.under, e)) return false;
    Server& s = c.server();
    const NodeDef* under = s.registry().node(s.get_node(pt.under).name);
    ItemStack w = p->wielded_item();
    const ItemDef* item = s.registry().item(w.empty() ? "" : w.name);
    bool liquids = item && item->liquids_pointable;
    // For a liquid only the wielded item's liquids_pointable counts, and the node's own pointable
    // flag is not looked at; for other nodes that flag decides. A node without a definition cannot
    // be pointed at.
    bool pointable = under && (under->is_liquid() ? liquids : under->pointable);
    if (!pointable || under->name == "air")
        return fail(e, a[0] + " points at nothing at " + words(pt.under));
    return click_node(c, *p, pt, e);
}

// The actor and the object of punchobj and rightclickobj: NAME ID, never the actor itself.
bool need_actor_and_object(Console& c, const Args& a, const char* usage, const char* verb, Player** p,
                           Object** o, std::string* e) {
    if (!need_args(a, 2, 2, usage, e)) return false;
    *p = need_actor(c, a[0], e);
    int id;
    if (!*p) return false;
    if (!parse_int(a[1], &id)) return fail(e, "bad object id " + a[1]);
    *o = c.server().get_object(id);
    // An object can still be found by its id after it was marked removed, so both cases are
    // refused as missing.
    if (!*o || (*o)->removed()) return fail(e, "no object " + a[1]);
    if (*o == *p) return fail(e, a[0] + " cannot " + verb + " itself");
    return within_reach(c, **p, (*o)->pos(), e);
}

// `syntax` is what the console is given for the command, while the usage text in a refusal is
// written separately inside each handler. Change both together when a command's arguments change.
struct CommandDef {
    const char* name;
    const char* syntax;
    ConsoleCommand run;
};

// Each handler returns true on success, or false with the reason in *e. Commands in which a player
// acts on the world use need_actor; those that set a player up or inspect it, such as tp, give and
// pinv, use need_player and work without "interact".
const CommandDef commands[] = {
    {"join", "join NAME", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 1, 1, "join NAME", e)) return false;
        std::string why;
        // join_player applies the rule for names itself and explains a refusal in `why`, so the
        // name is not checked here first.
        if (!join_player(c.server(), a[0], &why)) return fail(e, why);
        return true;
    }},
    {"leave", "leave NAME", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 1, 1, "leave NAME", e)) return false;
        // Uses leave_player's default save_now = true, so the player is stored at once and not at
        // the next save point.
        if (!leave_player(c.server(), a[0])) return fail(e, "no player " + a[0] + " is connected");
        return true;
    }},
    {"tp", "tp NAME X Y Z", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 4, 4, "tp NAME X Y Z", e)) return false;
        Player* p = need_player(c, a[0], e);
        Vec3 v;
        if (!p || !parse_vec(a, 1, &v, e)) return false;
        if (!within_map_edge(v)) return fail(e, "position beyond the world's edge (" + std::to_string(MAP_EDGE) + " each way)");
        p->set_pos(v);
        // Loads the blocks around the new position, because commands such as dig and place refuse
        // a node that is not loaded.
        load_around(c.server(), v);
        return true;
    }},
    {"look", "look NAME YAW PITCH", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 3, 3, "look NAME YAW PITCH (degrees)", e)) return false;
        Player* p = need_player(c, a[0], e);
        double yaw, pitch;
        if (!p) return false;
        if (!parse_number(a[1], &yaw) || !parse_number(a[2], &pitch)) return fail(e, "bad angle");
        // Any yaw names a direction; a pitch past straight up or down names none.
        if (pitch < -90 || pitch > 90) return fail(e, "bad pitch " + a[2] + " (-90 to 90)");
        // fmod keeps the sign of its first operand, hence the correction below: 450 becomes 90,
        // while -90 stays -90 and then becomes 270. set_look takes radians.
        yaw = std::fmod(yaw, 360.0);
        if (yaw < 0) yaw += 360.0;
        p->set_look(yaw * std::numbers::pi / 180.0, pitch * std::numbers::pi / 180.0);
        return true;
    }},
    {"give", "give NAME ITEMSTRING", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 2, 4, "give NAME ITEMSTRING", e)) return false;
        Player* p = need_player(c, a[0], e);
        if (!p) return false;
        // Up to three words after the name form the item string, so it can be typed without
        // quoting.
        ItemStack stack = ItemStack::from_string(rest(a, 1));
        if (stack.empty()) return fail(e, "bad item string " + rest(a, 1));
        const ItemDef* def = c.server().registry().item(stack.name);
        if (!def || def->name.empty() || def->name == "air" || def->name == "ignore")
            return fail(e, "unknown item " + stack.name);
        // The stack takes the name from the definition found, so what is stored is the registry's
        // name even if the lookup accepted another one.
        stack.name = def->name;
        if (stack.wear != 0 && def->type != ItemType::tool)
            return fail(e, stack.name + " is no tool and takes no wear");
        if (stack.wear < 0 || stack.wear > WEAR_MAX) return fail(e, "bad wear " + std::to_string(stack.wear) + " (0 to 65535)");
        // Room for the whole stack is checked before anything is added, so the command gives all
        // of it or nothing.
        if (!p->inventory().room_for_item("main", stack)) return fail(e, "no room in " + a[0] + "'s main list for " + stack.to_string());
        p->inventory().add_item("main", stack);
        return true;
    }},
    {"wield", "wield NAME SLOT", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 2, 2, "wield NAME SLOT", e)) return false;
        Player* p = need_player(c, a[0], e);
        int slot;
        if (!p || !need_slot(p->inventory(), p->wield_list(), a[1], &slot, e)) return false;
        p->set_wield_index(slot);
        return true;
    }},
    {"control", "control NAME KEY on|off", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 3, 3, "control NAME KEY on|off", e)) return false;
        Player* p = need_player(c, a[0], e);
        if (!p) return false;
        // Anything but these two words is refused here, so the comparison with "on" below cannot
        // take a typing error for "off".
        if (a[2] != "on" && a[2] != "off") return fail(e, "expected on or off, not " + a[2]);
        if (!set_control(p->controls(), a[1], a[2] == "on"))
            return fail(e, "unknown key " + a[1] + " (up down left right jump sneak aux1 LMB RMB)");
        return true;
    }},
    {"dig", "dig NAME X Y Z", [](Console& c, const Args& a, std::string* e) {
        Player* p;
        Pos pos;
        if (!need_actor_at(c, a, "dig NAME X Y Z", &p, &pos, e)) return false;
        // Read before digging, since afterwards the node is no longer there to be named in the
        // reply.
        Node n = c.server().get_node(pos);
        if (!c.server().dig_node(pos, p)) {
            // Asked only after the dig has failed, to explain the refusal; it does not decide
            // whether the dig is allowed. Air gets no such explanation.
            bool prot = n.name != "air" && c.server().is_protected(pos, a[0]);
            return fail(e, a[0] + " cannot dig " + n.name + " at " + pos_to_string(pos) + (prot ? ": the position is protected" : ""));
        }
        c.reply("dug " + a[0] + " " + a[1] + " " + a[2] + " " + a[3] + " " + n.name);
        return true;
    }},
    {"place", "place NAME X Y Z FACE", [](Console& c, const Args& a, std::string* e) {
        return click_command(c, a, 5, "place NAME X Y Z FACE", true, e);
    }},
    {"punch", "punch NAME X Y Z", [](Console& c, const Args& a, std::string* e) {
        Player* p;
        Pos pos;
        if (!need_actor_at(c, a, "punch NAME X Y Z", &p, &pos, e)) return false;
        c.server().punch_node(pos, p);
        return true;
    }},
    {"rightclick", "rightclick NAME X Y Z [FACE]", [](Console& c, const Args& a, std::string* e) {
        return click_command(c, a, 5, "rightclick NAME X Y Z [FACE]", false, e);
    }},
    {"use", "use NAME [X Y Z FACE]", [](Console& c, const Args& a, std::string* e) {
        // need_args can only express a range, and two to four words are wrong here: the position
        // and face come together or not at all.
        if (a.size() != 1 && a.size() != 5) return fail(e, "usage: use NAME [X Y Z FACE]");
        Player* p = need_actor(c, a[0], e);
        // With only a name given, this stays default-constructed and use_item runs without a
        // pointed node.
        PointedThing pt;
        if (!p || (a.size() == 5 && (!parse_pointed(a, 1, true, &pt, e) || !need_target(c, *p, pt.under, e))))
            return false;
        c.server().use_item(*p, pt);
        return true;
    }},
    {"punchobj", "punchobj NAME ID", [](Console& c, const Args& a, std::string* e) {
        Player* p;
        Object* o;
        if (!need_actor_and_object(c, a, "punchobj NAME ID", "punch", &p, &o, e)) return false;
        int damage = punch_with_wielded(c.server(), *p, *o);
        // Built from the typed id and not from `o`, so the reply does not depend on the object
        // outliving the punch.
        c.reply("punchobj " + a[0] + " " + a[1] + " " + std::to_string(damage));
        return true;
    }},
    {"rightclickobj", "rightclickobj NAME ID", [](Console& c, const Args& a, std::string* e) {
        Player* p;
        Object* o;
        if (!need_actor_and_object(c, a, "rightclickobj NAME ID", "right-click", &p, &o, e)) return false;
        c.server().place_item(*p, PointedThing::object(o->id()));
        return true;
    }},
    {"fields", "fields NAME FORMNAME KEY=VALUE...", [](Console& c, const Args& a, std::string* e) {
        if (a.size() < 2) return fail(e, "usage: fields NAME FORMNAME KEY=VALUE...");
        Player* p = need_player(c, a[0], e);
        if (!p) return false;
        Fields fields;
        for (size_t i = 2; i < a.size(); ++i) {
            size_t eq = a[i].find('=');
            // Splits at the first '=', so "a=b=c" is key "a" with value "b=c". An empty value is
            // accepted, an empty key is not.
            if (eq == std::string::npos || eq == 0) return fail(e, "bad field " + a[i] + " (KEY=VALUE)");
            // Decoded only after the split, so an encoded '=' (%3D) in a key is not taken for the
            // separator. If a key is repeated, the last value wins.
            fields[percent_decode(a[i].substr(0, eq))] = percent_decode(a[i].substr(eq + 1));
        }
        // The word "inventory" stands for the empty form name.
        std::string formname = a[1] == "inventory" ? "" : a[1];
        if (!c.server().receive_fields(*p, formname, fields))
            return fail(e, "the form " + a[1] + " is not open for " + a[0]);
        return true;
    }},
    {"invmove", "invmove NAME FROM_LOCATION FROM_LIST FROM_SLOT TO_LOCATION TO_LIST TO_SLOT [COUNT]", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 7, 8, "invmove NAME FROM_LOCATION FROM_LIST FROM_SLOT TO_LOCATION TO_LIST TO_SLOT [COUNT]", e)) return false;
        Player* p = need_actor(c, a[0], e);
        if (!p) return false;
        auto from = InvLocation::parse(a[1], a[0]);
        auto to = InvLocation::parse(a[4], a[0]);
        if (!from) return fail(e, "bad location " + a[1]);
        if (!to) return fail(e, "bad location " + a[4]);
        // Both ends are checked before anything moves: a node's inventory must be loaded and
        // within reach, like a node that is dug. Other kinds of location skip this check.
        for (const InvLocation* loc : {&*from, &*to})
            if (loc->type == InvLocation::Type::node && !need_target(c, *p, loc->pos, e)) return false;
        InventoryAction act{*from, *to, a[2], a[5]};
        if (!parse_int(a[3], &act.from_index)) return fail(e, "bad slot " + a[3]);
        if (!parse_int(a[6], &act.to_index)) return fail(e, "bad slot " + a[6]);
        // Without the eighth word act.count keeps the default from InventoryAction. A given count
        // must be at least 1.
        if (a.size() == 8 && (!parse_int(a[7], &act.count) || act.count < 1)) return fail(e, "bad count " + a[7]);
        std::string why;
        int moved = do_inventory_action_checked(c.server(), *p, act, &why);
        // Moving nothing is the only failure. The reply carries the number really moved, which may
        // differ from the count asked for.
        if (moved == 0) return fail(e, why);
        c.reply("invmove " + a[0] + " " + std::to_string(moved));
        return true;
    }},
    {"craft", "craft NAME", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 1, 1, "craft NAME", e)) return false;
        Player* p = need_actor(c, a[0], e);
        if (!p) return false;
        if (!c.server().craft(*p, 1)) return fail(e, "nothing to craft (or no room for the result)");
        // As when the result is taken into the main list; what does not fit stays in "craftresult".
        Inventory& inv = p->inventory();
        ItemStack result = inv.get_stack("craftresult", 1);
        // add_item returns what did not fit, and that goes back into the slot: of 4 items with
        // room for 3, 1 stays.
        inv.set_stack("craftresult", 1, inv.add_item("main", result));
        // `result` was copied before the move, so the reply names the whole stack, including any
        // part left in "craftresult".
        c.reply("crafted " + a[0] + " " + result.to_string());
        return true;
    }},
    {"pinv", "pinv NAME LIST", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 2, 2, "pinv NAME LIST", e)) return false;
        Player* p = need_player(c, a[0], e);
        if (!p) return false;
        const Inventory& inv = p->inventory();
        if (!inv.has_list(a[1])) return fail(e, a[0] + " has no list " + a[1]);
        for (int i = 1; i <= inv.get_size(a[1]); ++i) {
            ItemStack s = inv.get_stack(a[1], i);
            // Empty slots are skipped but the numbers stay those of the slots, so gaps show. A
            // list with nothing in it prints nothing and still succeeds.
            if (!s.empty()) c.reply("pinv " + a[0] + " " + a[1] + " " + std::to_string(i) + " " + s.to_string());
        }
        return true;
    }},
    {"player", "player NAME", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 1, 1, "player NAME", e)) return false;
        Player* p = need_player(c, a[0], e);
        if (!p) return false;
        const PhysicsOverride& ph = p->physics();
        c.reply("player " + a[0] + " pos=" + pos_to_string(p->pos()) + " hp=" + std::to_string(p->hp()) +
                " breath=" + std::to_string(p->breath()) + " armor=" + groups_text(p->armor_groups()) +
                " physics=speed:" + format_number(ph.speed) + ",jump:" + format_number(ph.jump) +
                ",gravity:" + format_number(ph.gravity) + " wield=" + std::to_string(p->wield_index()) +
                " yaw=" + degrees(p->look_yaw()) + " pitch=" + degrees(p->look_pitch()) + attached_text(c.server(), *p));
        c.reply("invform " + a[0] + " " + form_line(p->inventory_formspec()));
        return true;
    }},
    {"chat", "chat NAME TEXT", [](Console& c, const Args& a, std::string* e) {
        if (a.size() < 2) return fail(e, "usage: chat NAME TEXT");
        if (!valid_player_name(a[0])) return fail(e, "invalid player name " + a[0]);
        // Taken from the line itself and not joined from the words, and measured in bytes for the
        // limit below.
        std::string text = c.rest_of_line(1);
        if (text.size() > chat_message_limit(c.server()))
            return fail(e, "the chat line is longer than " + std::to_string(chat_message_limit(c.server())) +
                               " bytes (setting chat_message_max_size)");
        // A line starting with '/' is passed on even when no player of that name is connected;
        // ordinary talk needs a connected player.
        if (text[0] != '/' && !c.server().get_player(a[0])) return fail(e, "no player " + a[0] + " is connected");
        c.server().handle_chat(a[0], text);
        return true;
    }},
    {"grant", "grant NAME PRIVS", [](Console& c, const Args& a, std::string* e) {
        if (a.size() < 2) return fail(e, "usage: grant NAME PRIVS (comma separated)");
        if (!valid_player_name(a[0])) return fail(e, "invalid player name " + a[0]);
        // Someone who never joined starts from the privileges a new player gets.
        std::set<std::string> privs = player_exists(c.server(), a[0]) ? c.server().get_player_privs(a[0])
                                                                      : default_privs(c.server());
        // Joining the words lets the list be typed with spaces after the commas, as in "fly,
        // fast".
        std::set<std::string> added = parse_privs(rest(a, 1));
        if (added.empty()) return fail(e, "no privileges named");
        for (auto& p : added)
            for (unsigned char ch : p)
                if (!(std::isalnum(ch) || ch == '_')) return fail(e, "bad privilege name " + p);
        // Runs before anything is stored and names all unknown privileges at once, so one bad name
        // means none of them is granted.
        if (auto unknown = unknown_privileges(c.server(), added); !unknown.empty())
            return fail(e, "unknown privileges: " + privs_to_string(unknown));
        // A union: privileges already held stay, and granting one twice changes nothing. The reply
        // lists the full resulting set, not just the additions.
        privs.insert(added.begin(), added.end());
        if (!c.server().set_player_privs(a[0], privs))
            return fail(e, "cannot store the privileges of " + a[0] + "; nothing was granted (see the log)");
        c.reply("privs " + a[0] + " " + privs_to_string(privs));
        return true;
    }},
    {"protect", "protect X1 Y1 Z1 X2 Y2 Z2 OWNER", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 7, 7, "protect X1 Y1 Z1 X2 Y2 Z2 OWNER", e)) return false;
        Pos p1, p2;
        if (!parse_pos(a, 0, &p1, e) || !parse_pos(a, 3, &p2, e)) return false;
        // The owner only needs a valid name; it is not checked whether such a player is connected
        // or stored.
        if (!valid_player_name(a[6])) return fail(e, "invalid player name " + a[6]);
        std::string why;
        if (!c.server().protect_area(p1, p2, a[6], &why)) return fail(e, why);
        return true;
    }},
    {"hurt", "hurt NAME AMOUNT", [](Console& c, const Args& a, std::string* e) {
        if (!need_args(a, 2, 2, "hurt NAME AMOUNT", e)) return false;
        Player* p = need_player(c, a[0], e);
        int amount;
        if (!p) return false;
        if (!parse_int(a[1], &amount) || amount < 0) return fail(e, "bad amount " + a[1]);
        ToolCapabilities caps;
        caps.damage_groups["fleshy"] = amount;
        uint64_t deaths = player_area(c.server()).deaths;
        // No puncher, and the full interval as elapsed time, so the charge factor in
        // get_punch_damage's formula is 1. By that formula an amount of 8 does 8 damage at a
        // "fleshy" rating of 100 and 4 at a rating of 50.
        int damage = c.server().punch_object(*p, nullptr, caps.full_punch_interval, caps, {});
        // A lethal hit says so: the player has respawned by now, with full hp.
        if (player_area(c.server()).deaths != deaths) {
            c.reply("hurt " + a[0] + " " + std::to_string(damage) + " hp=0 died");
            return true;
        }
        // Looked up again by name, as `p` may no longer be valid if the player was removed during
        // the punch. A player who is gone is reported with hp=0.
        Player* still = c.server().get_player(a[0]);
        c.reply("hurt " + a[0] + " " + std::to_string(damage) + " hp=" + std::to_string(still ? still->hp() : 0));
        return true;
    }},
};

}  // namespace

// Registers the table in its order; a new command needs only an entry in `commands`.
void add_player_commands(Console& console) {
    for (auto& cmd : commands) console.add_command(cmd.name, cmd.syntax, cmd.run);
}

}  // namespace tv
