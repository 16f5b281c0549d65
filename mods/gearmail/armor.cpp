// The armor module: computation, the poll with wear and healing, the per-player armor
// inventory, the join set-up and what happens to worn armor at death.
#include <cmath>
#include "engine/core/serialize.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/gearmail/init.h"
#include "mods/packbar/init.h"

namespace armor {

namespace {

constexpr int SLOTS = 6;
const std::string TRANS = "gearmail_trans.png";
const std::string PREVIEW = "character_preview.png";

// Armor taken at a death, waiting for its delayed move into the death chest.
struct Transfer {
    // Owner name the chest must carry before it receives the stacks.
    std::string name;
    tv::Pos pos;
    std::vector<tv::ItemStack> stacks;
};

// Kept in the server's per-type state, so the death handler, the delayed call and the shutdown
// handler all see the same pending transfers. Ids come from next_transfer and tie a delayed call
// to its entry.
struct Running {
    double poll_time = 0;
    int next_transfer = 1;
    std::map<int, Transfer> transfers;
};

std::string detached_name(const std::string& player) { return player + "_armor"; }

void error(tv::Server& s, const std::string& what) { s.log(tv::LogLevel::error, "gearmail: " + what); }

// The item name after the colon; its text after the last underscore is the material.
std::optional<std::string> material_of(const std::string& item) {
    // A name without a colon is used whole, because npos + 1 wraps to 0.
    // "gearmail:armor_helmet_wood" gives "armor_helmet_wood" here and "wood" at the end; a name
    // without an underscore, or ending in one, has no material.
    std::string part = item.substr(item.find(':') + 1);
    size_t u = part.rfind('_');
    if (u == std::string::npos || u + 1 >= part.size()) return std::nullopt;
    return part.substr(u + 1);
}

// Turns an item name into the base of its texture file names: "gearmail:armor_boots_steel" becomes
// "gearmail_armor_boots_steel", to which the computation adds ".png" or "_preview.png".
std::string stem_of(std::string item) {
    for (char& c : item)
        if (c == ':') c = '_';
    return item;
}

// The node is looked up when the transfer runs, not at death. Stacks go into the chest if it
// belongs to the dead player and has room; the others are dropped at the same spot, so a missing,
// foreign or full chest loses nothing here.
void run_transfer(tv::Server& s, const Transfer& t) {
    if (!s.is_loaded(t.pos)) s.load_block(t.pos);
    tv::Vec3 at = tv::to_vec(t.pos);
    if (s.get_node(t.pos).name == "bones:bones") {
        auto meta = s.get_meta(t.pos);
        bool own = meta.get_string("owner") == t.name;
        for (const tv::ItemStack& stack : t.stacks) {
            tv::Inventory& inv = meta.inventory();
            // Room is tested for each stack separately, so a nearly full chest can take some
            // pieces while the rest are dropped.
            if (own && inv.room_for_item("main", stack)) inv.add_item("main", stack);
            else drop_armor(s, at, stack);
        }
        return;
    }
    for (const tv::ItemStack& stack : t.stacks) drop_armor(s, at, stack);
}

// Copies one slot of the detached list into the player's own list.
void mirror_slot(tv::Server& s, const std::string& name, tv::Inventory& detached, int index) {
    // The owner may be gone by the time a callback runs; then there is no own list to write to.
    // Slot numbers start at 1.
    tv::Player* p = s.get_player(name);
    if (!p || index < 1 || index > SLOTS) return;
    p->inventory().set_stack("armor", index, detached.get_stack("armor", index));
}

// The computation must come first: the form shows the level, heal and preview that it stores in
// the table.
void after_change(tv::Server& s, const std::string& name) {
    if (tv::Player* p = s.get_player(name)) {
        set_player_armor(s, *p);
        update_inventory(s, *p);
    }
}

// The detached list is what the player handles in the form, while the computation reads the
// player's own list. These callbacks admit changes by the owner alone and copy every changed slot
// across. They hold the owner's name rather than a Player pointer, since they stay in use after
// the join call returns.
tv::DetachedInventoryCallbacks armor_callbacks(const std::string& owner) {
    tv::DetachedInventoryCallbacks cb;
    auto is_owner = [owner](tv::Player* p) { return p && p->name() == owner; };
    cb.allow_put = [is_owner](tv::Server&, tv::Inventory&, const std::string&, int, const tv::ItemStack&, tv::Player* p) {
        // One item per put, whatever the stack size, because the computation passes over a slot
        // whose count is not 1.
        return is_owner(p) ? 1 : 0;
    };
    cb.allow_take = [is_owner](tv::Server&, tv::Inventory&, const std::string&, int, const tv::ItemStack& stack, tv::Player* p) {
        return is_owner(p) ? stack.count : 0;
    };
    cb.allow_move = [is_owner](tv::Server&, tv::Inventory&, const std::string&, int, const std::string&, int, int count, tv::Player* p) {
        return is_owner(p) ? count : 0;
    };
    cb.on_put = [owner](tv::Server& s, tv::Inventory& inv, const std::string&, int index, const tv::ItemStack&, tv::Player*) {
        mirror_slot(s, owner, inv, index);
        after_change(s, owner);
    };
    cb.on_take = [owner](tv::Server& s, tv::Inventory& inv, const std::string&, int index, const tv::ItemStack&, tv::Player*) {
        mirror_slot(s, owner, inv, index);
        after_change(s, owner);
    };
    cb.on_move = [owner](tv::Server& s, tv::Inventory& inv, const std::string&, int from, const std::string&, int to, int, tv::Player*) {
        // A move changes two slots, and both must be mirrored before the recomputation; otherwise
        // a piece would be missing or counted from its old slot.
        mirror_slot(s, owner, inv, to);
        mirror_slot(s, owner, inv, from);
        after_change(s, owner);
    };
    return cb;
}

// Prepares everything the other operations rely on: the detached list that get_valid_player
// demands, and the table records that the visuals and the form look up. The player's own list is
// the lasting copy, so it fills the detached one first, then older lists are merged in, and the
// result is copied back.
void on_join(tv::Server& s, tv::Player& player) {
    Table& t = table(s);
    const std::string name = player.name();
    default_::player_set_model(s, player, "gearmail_character.b3d");

    tv::Inventory& detached = s.create_detached_inventory(detached_name(name), armor_callbacks(name), name);
    if (s.has_package("packbar")) packbar::register_button(s, player, "armor", "Armor");

    tv::Inventory& own = player.inventory();
    own.set_size("armor", SLOTS);
    detached.set_size("armor", SLOTS);
    for (int i = 1; i <= SLOTS; ++i) detached.set_stack("armor", i, own.get_stack("armor", i));

    // The older layout kept one list per element; what does not fit stays where it was.
    for (const std::string& element : t.elements) {
        const std::string list = "armor_" + element;
        if (!own.has_list(list)) continue;
        tv::ItemStack old = own.get_stack(list, 1);
        if (old.empty()) continue;
        // The remainder returned by add_item replaces the old stack, so a piece that moved is not
        // left behind as a duplicate.
        own.set_stack(list, 1, detached.add_item("armor", old));
    }
    for (int i = 1; i <= SLOTS; ++i) own.set_stack("armor", i, detached.get_stack("armor", i));

    // Zero makes the first poll see a rise in health, not damage, so joining with 12 points costs
    // no wear and simply records 12.
    t.player_hp[name] = 0;
    t.def[name] = Def{};
    t.textures[name] = Textures{t.default_skin + ".png", TRANS, TRANS, PREVIEW};

    // Repeats are spaced evenly: 3 times with a delay of 2 runs at 2, 4 and 6 seconds. The name is
    // captured and looked up again because the player may have left meanwhile. With 0 times,
    // nothing is computed until another event asks for it.
    for (int i = 1; i <= t.tunables.ARMOR_INIT_TIMES; ++i) {
        s.after(t.tunables.ARMOR_INIT_DELAY * i, [name](tv::Server& srv) {
            if (tv::Player* p = srv.get_player(name)) set_player_armor(srv, *p);
        });
    }
}

// Empties both lists at once and keeps the pieces in Running until the delay has passed. Clearing
// both matters: a piece left in either one could be worn again after it had also gone to the
// chest.
void on_die(tv::Server& s, tv::Player& player) {
    auto v = get_valid_player(s, &player, "[on_dieplayer]");
    if (!v) return;
    Table& t = table(s);
    Transfer tr{v->name, tv::round_to_node(v->pos), {}};
    for (int i = 1; i <= SLOTS; ++i) {
        tv::ItemStack stack = v->armor_inventory->get_stack("armor", i);
        if (stack.empty()) stack = v->inventory->get_stack("armor", i);  // the mirror, should they differ
        if (!stack.empty()) tr.stacks.push_back(stack);
        v->armor_inventory->set_stack("armor", i, {});
        v->inventory->set_stack("armor", i, {});
    }
    // Runs after the lists are cleared, so the level falls to 0 and the speed, jump and gravity
    // changes end.
    set_player_armor(s, player);
    update_inventory(s, player);
    // With ARMOR_DESTROY the collected stacks are simply discarded here, even when ARMOR_DROP is
    // set too.
    if (t.tunables.ARMOR_DESTROY || tr.stacks.empty()) return;
    Running& r = s.state<Running>();
    int id = r.next_transfer++;
    r.transfers.emplace(id, std::move(tr));
    s.after(t.tunables.ARMOR_BONES_DELAY, [id](tv::Server& srv) {
        Running& run = srv.state<Running>();
        auto it = run.transfers.find(id);
        // A missing entry means the transfer was already carried out, as the shutdown handler does
        // for all pending ones. Taking the entry out before running it keeps the same armor from
        // being handed over twice.
        if (it == run.transfers.end()) return;
        Transfer done = std::move(it->second);
        run.transfers.erase(it);
        run_transfer(srv, done);
    });
}

bool on_fields(tv::Server& s, tv::Player& player, const std::string&, const tv::Fields& fields) {
    auto v = get_valid_player(s, &player, "[on_player_receive_fields]");
    if (!v) return false;
    if (fields.count("armor") && s.has_package("packbar"))
        packbar::set_inventory_formspec(s, player, get_armor_formspec(s, v->name));
    for (const auto& [field, value] : fields) {
        if (field.find("skins_set") == std::string::npos) continue;
        auto tex = table(s).textures.find(v->name);
        // The new skin is stored now, and the computation on the next line of events only reads it
        // back when it redraws the player.
        if (tex != table(s).textures.end()) tex->second.skin = get_player_skin(s, v->name) + ".png";
        std::string name = v->name;
        s.after(0, [name](tv::Server& srv) {
            if (tv::Player* p = srv.get_player(name)) set_player_armor(srv, *p);
        });
        // One recomputation covers the whole form, however many matching fields it sent.
        break;
    }
    return false;
}

// Time adds up until it exceeds ARMOR_UPDATE_TIME, then all connected players are checked. The
// excess is not carried over: with an interval of 1 and steps of 0.4 the check comes at 1.2 and
// counting restarts at 0.
void poll(tv::Server& s, double dtime) {
    Running& r = s.state<Running>();
    r.poll_time += dtime;
    if (!(r.poll_time > table(s).tunables.ARMOR_UPDATE_TIME)) return;
    for (tv::Player* p : s.connected_players()) update_armor(s, *p);
    r.poll_time = 0;
}

}  // namespace

Table& table(tv::Server& s) { return s.state<Table>(); }

// The returned pointers are borrowed from the server, so use them within the current call and do
// not store them. A player passes only after on_join has created the detached list.
std::optional<ValidPlayer> get_valid_player(tv::Server& s, tv::Player* player, const std::string& tag) {
    const std::string tail = " " + tag;
    if (!player) {
        error(s, "Player reference is nil" + tail);
        return std::nullopt;
    }
    ValidPlayer v;
    v.name = player->name();
    if (v.name.empty()) {
        error(s, "Player name is nil" + tail);
        return std::nullopt;
    }
    v.pos = player->pos();
    // A NaN or infinite coordinate is refused here, before on_die rounds the position to a node.
    if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y) || !std::isfinite(v.pos.z)) {
        error(s, "Player position is nil" + tail);
        return std::nullopt;
    }
    v.inventory = &player->inventory();
    v.armor_inventory = s.get_detached_inventory(detached_name(v.name));
    if (!v.armor_inventory) {
        error(s, "Detached armor inventory is nil" + tail);
        return std::nullopt;
    }
    return v;
}

// Callers should come through here so that a wrapper takes effect. A wrapper itself must call
// compute_player_armor or the function it replaced; calling this one would recurse without end.
void set_player_armor(tv::Server& s, tv::Player& p) {
    Table& t = table(s);
    if (t.set_player_armor) t.set_player_armor(s, p);
    else compute_player_armor(s, p);
}

// Adds up the worn pieces in slot order, then publishes the result as armor groups, physics,
// textures and the Def record. Full diamond gives 15 + 20 + 20 + 15 = 70 points, times 1.1 for a
// matching set = 77, so with a multiplier of 1 "fleshy" becomes 23 and "level" floor(77 / 20) = 3.
void compute_player_armor(tv::Server& s, tv::Player& player) {
    auto v = get_valid_player(s, &player, "[set_player_armor]");
    if (!v) return;
    Table& t = table(s);
    std::vector<std::string> overlays;
    double level = 0, heal = 0, state = 0;
    // material_count starts at 1 because the first piece only sets the material; four matching
    // pieces then reach 4.
    int count = 0, material_count = 1;
    double mult[3] = {1, 1, 1};  // jump, speed, gravity as in t.physics
    std::optional<std::string> material;
    std::string preview = get_preview(s, v->name);
    if (preview.empty()) preview = PREVIEW;
    std::map<std::string, bool> filled;

    for (int i = 1; i <= SLOTS; ++i) {
        tv::ItemStack stack = v->inventory->get_stack("armor", i);
        if (stack.count != 1) continue;
        const tv::ItemDef* def = s.registry().item(stack.name);
        if (!def) continue;
        for (const std::string& element : t.elements) {
            // The first piece for an element wins: a second helmet in a later slot adds neither
            // points nor texture. An item in two element groups counts once for each, including
            // its wear and heal.
            if (filled[element] || !tv::has_group(*def, "armor_" + element)) continue;
            const std::string stem = stem_of(def->name);
            overlays.push_back(stem + ".png");
            preview += "^" + stem + "_preview.png";
            level += tv::group_number(*def, "armor_" + element);
            state += stack.wear;
            count += 1;
            heal += tv::group_number(*def, "armor_heal");
            // Values are added to a base of 1, so four steel pieces at -0.01 speed give 0.96. The
            // bound of 3 protects mult, since t.physics is a vector that other packages can
            // lengthen.
            for (size_t k = 0; k < t.physics.size() && k < 3; ++k)
                if (tv::has_group(*def, "physics_" + t.physics[k])) mult[k] += tv::group_number(*def, "physics_" + t.physics[k]);
            if (auto m = material_of(def->name)) {
                if (material) {
                    // Pieces are compared with the first one found, so a single odd piece keeps
                    // the count below the number of elements and the set bonus away.
                    if (*m == *material) material_count += 1;
                } else {
                    material = m;
                }
            }
            filled[element] = true;
        }
    }
    if (material && material_count == int(t.elements.size())) level *= 1.1;
    level *= t.tunables.ARMOR_LEVEL_MULTIPLIER;
    heal *= t.tunables.ARMOR_HEAL_MULTIPLIER;

    std::string overlay = TRANS;
    if (!overlays.empty()) {
        overlay.clear();
        for (size_t i = 0; i < overlays.size(); ++i) overlay += (i ? "^" : "") + overlays[i];
    }
    tv::Groups groups;
    // Written as a negation so that NaN, like zero or a negative level from a negative multiplier,
    // ends in full damage.
    if (!(level > 0)) {
        groups["fleshy"] = 100;
    } else {
        // Ratings are whole numbers; the stored level keeps its fraction.
        groups["fleshy"] = int(std::lround(100 - level));
        groups["level"] = int(std::floor(level / 20));
    }
    player.set_armor_groups(groups);
    // The order differs from mult: speed first, then jump, then gravity. The whole override is
    // replaced, so values set by other code do not survive a recomputation.
    player.physics() = tv::PhysicsOverride{mult[1], mult[0], mult[2]};

    Textures& tex = t.textures[v->name];
    tex.armor = overlay;
    tex.preview = preview;
    Def& d = t.def[v->name];
    d.state = state;
    d.count = count;
    d.level = level;
    d.heal = heal;
    d.jump = mult[0];
    d.speed = mult[1];
    d.gravity = mult[2];
    // Must follow the update of the texture record, which it reads.
    update_player_visuals(s, player);
}

// The three layers go in the order the model was registered with: skin, armor, wielded item.
// Without a record, before the join set-up, nothing is drawn.
void update_player_visuals(tv::Server& s, tv::Player& player) {
    Table& t = table(s);
    auto it = t.textures.find(player.name());
    if (it == t.textures.end()) return;
    default_::player_set_textures(s, player, {it->second.skin, it->second.armor, it->second.wielditem});
}

// Gives the same skin for every name; on_fields uses it to refresh the stored skin.
std::string get_player_skin(tv::Server& s, const std::string&) { return table(s).default_skin; }

std::string get_preview(tv::Server&, const std::string&) { return ""; }

// Damage is noticed by comparing health with the value from the previous check, so several hits
// between two polls wear the armor once. A rise is just recorded, and at 0 health the old value is
// kept.
void update_armor(tv::Server& s, tv::Player& player) {
    auto v = get_valid_player(s, &player, "[update_armor]");
    if (!v) return;
    Table& t = table(s);
    int hp = player.hp();
    // This reference stays valid while other players are added, as std::map does not move its
    // entries.
    int& last = t.player_hp[v->name];
    if (hp == 0 || hp == last) return;
    if (hp < last) {
        // Unlike the computation, this pass takes every filled slot, so a second helmet also wears
        // and adds its heal chance.
        double heal_sum = 0, wear_sum = 0;
        int pieces = 0;
        for (int i = 1; i <= SLOTS; ++i) {
            tv::ItemStack stack = v->inventory->get_stack("armor", i);
            if (stack.empty()) continue;
            const tv::ItemDef* def = s.registry().item(stack.name);
            double use = def ? tv::group_number(*def, "armor_use") : 0;
            // Heal is read before the wear is applied, so a piece that breaks on this hit still
            // counts towards undoing it.
            double heal = def ? tv::group_number(*def, "armor_heal") : 0;
            stack.add_wear(int(std::lround(use)));
            // Both lists get the worn stack directly, as the mirror callbacks serve changes made
            // through the form. It must happen before the recomputation below, which would
            // otherwise still count a broken piece.
            v->inventory->set_stack("armor", i, stack);
            v->armor_inventory->set_stack("armor", i, stack);
            wear_sum += stack.wear;
            pieces += 1;
            if (stack.empty()) {
                if (def && !def->description.empty())
                    s.chat_send_player(v->name, "Your " + def->description + " got destroyed!");
                set_player_armor(s, player);
                update_inventory(s, player);
            }
            heal_sum += heal;
        }
        // Filled in after the loop because a recomputation for a broken piece writes the same
        // record.
        Def& d = t.def[v->name];
        d.state = wear_sum;
        d.count = pieces;
        heal_sum *= t.tunables.ARMOR_HEAL_MULTIPLIER;
        int r = int(s.random().range(1, 100));
        // The roll runs from 1 to 100 and must be below the sum: full diamond has 4 * 12 = 48, so
        // rolls 1 to 47 undo the damage. A sum of 0 never heals, and one above 100 always does.
        if (heal_sum > r) {
            // Health returns to the remembered value, say from 14 back to 20. Leaving before the
            // last line keeps 20 as the reference for the next check.
            s.set_hp(player, t.player_hp[v->name], tv::HpChangeReason{"set", nullptr, ""});
            return;
        }
    }
    t.player_hp[v->name] = hp;
}

// Needs the texture and Def records made at join; without them it logs an error and gives an empty
// form.
std::string get_armor_formspec(tv::Server& s, const std::string& name) {
    Table& t = table(s);
    auto tex = t.textures.find(name);
    if (tex == t.textures.end()) {
        error(s, "Player texture[" + name + "] is nil [get_armor_formspec]");
        return "";
    }
    auto def = t.def.find(name);
    if (def == t.def.end()) {
        error(s, "Armor def[" + name + "] is nil [get_armor_formspec]");
        return "";
    }
    // Put together piece by piece: a name that looks like a placeholder stays as it is.
    return "size[8,8.5]button[0,0;2,0.5;main;Back]"
           "list[detached:" + name + "_armor;armor;0,1;2,3;]"
           "image[2.5,0.75;2,4;" + tex->second.preview + "]"
           "label[5,1;Level: " + tv::format_number(def->second.level) + "]"
           "label[5,1.5;Heal:  " + tv::format_number(def->second.heal) + "]"
           "list[current_player;main;0,4.5;8,4;]";
}

void update_inventory(tv::Server& s, tv::Player& player) {
    auto v = get_valid_player(s, &player, "[set_player_armor]");
    if (!v) return;
    std::string form = get_armor_formspec(s, v->name);
    // Refreshes the form only if the armor page is the one set at present; otherwise a wear update
    // would replace another page.
    if (player.inventory_formspec().find("detached:" + v->name + "_armor") == std::string::npos) return;
    if (s.has_package("packbar")) packbar::set_inventory_formspec(s, player, form);
}

void drop_armor(tv::Server& s, tv::Vec3 pos, const tv::ItemStack& stack) {
    tv::Entity* obj = s.add_item(pos, stack);
    if (!obj) return;
    // Picks a whole number from 1 to 5 with a random sign, so it is never 0 and the division below
    // holds. A draw of -4 gives a sideways speed of -0.25; speeds lie between 0.2 and 1 in size.
    auto side = [&s]() {
        double x = double(s.random().range(1, 5));
        if (s.random().range(1, 2) == 1) x = -x;
        return x;
    };
    double x = side(), z = side();
    obj->set_velocity({1 / x, obj->velocity().y, 1 / z});
}

// The order matters: defaults first, then ARMOR_DROP from the presence of "bones", then the
// settings files, which can override both. Only after that is it known whether a death handler is
// needed.
void load_armor(tv::Server& server) {
    Table& t = table(server);
    t.tunables = Tunables{};
    t.tunables.ARMOR_DROP = server.has_package("bones");
    read_settings_files(server);
    t.formspec = "size[8,8.5]button[0,0;2,0.5;main;Back]"
                 "list[detached:player_name_armor;armor;0,1;2,3;]"
                 "image[2.5,0.75;2,4;armor_preview]"
                 "label[5,1;Level: armor_level]"
                 "label[5,1.5;Heal:  armor_heal]"
                 "list[current_player;main;0,4.5;8,4;]";
    // Assigned without regard to an earlier value, so a wrapper has to be installed after this has
    // run.
    t.set_player_armor = compute_player_armor;

    default_::PlayerModel model;
    model.animation_speed = 30;
    model.textures = {t.default_skin + ".png", TRANS, TRANS};
    model.animations = {
        {"stand", {0, 79, 30, true}},       {"lay", {162, 166, 30, true}},   {"walk", {168, 187, 30, true}},
        {"mine", {189, 198, 30, true}},     {"walk_mine", {200, 219, 30, true}}, {"sit", {81, 160, 30, true}},
    };
    default_::player_register_model(server, "gearmail_character.b3d", std::move(model));

    server.register_on_player_receive_fields(on_fields);
    server.register_on_joinplayer(on_join);
    // With both settings off no handler is registered, and worn armor stays in its lists through
    // death.
    if (t.tunables.ARMOR_DROP || t.tunables.ARMOR_DESTROY) server.register_on_dieplayer(on_die);
    server.register_globalstep(poll);
    // Delayed calls die with the server: armor still on its way to a death chest goes now.
    server.register_on_shutdown([](tv::Server& s) {
        Running& r = s.state<Running>();
        // The entries are moved out and the map cleared, so a delayed call that still came would
        // find no entry to run.
        auto pending = std::move(r.transfers);
        r.transfers.clear();
        for (auto& [id, tr] : pending) run_transfer(s, tr);
    });
}

}  // namespace armor
