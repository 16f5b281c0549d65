// HP, death and respawn; punching and right-clicking objects.
#include <algorithm>
#include <cmath>
#include "engine/players/player_area.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

// Turns punches into damage, applies HP changes, and handles death and respawn. punch_with_wielded
// works out the tool and the time since the last punch, punch_object computes the damage and asks
// an entity's logic, and set_hp stores the result and runs the death handling. A player who dies
// is respawned, while an entity is removed unless its on_death returns true.
int get_punch_damage(const Groups& armor_groups, const ToolCapabilities& caps, double time_from_last_punch) {
    if (get_group(armor_groups, "immortal") > 0) return 0;
    double charge = caps.full_punch_interval > 0
        ? std::clamp(time_from_last_punch / caps.full_punch_interval, 0.0, 1.0) : 1.0;
    double sum = 0;
    // Armor is a percentage: value 8 at half charge against armor 50 gives 8 * 0.5 * 50 / 100 = 2.
    // The sum is rounded once at the end, so small parts add up.
    for (auto& [group, value] : caps.damage_groups)
        sum += value * charge * get_group(armor_groups, group) / 100.0;
    return std::max(0, int(std::lround(sum)));
}

void Server::set_hp(Object& obj, int hp, const HpChangeReason& reason) {
    if (obj.removed()) return;
    if (Player* p = obj.as_player()) {
        int old = p->hp();
        int delta = std::clamp(hp, 0, PLAYER_HP_MAX) - old;
        if (delta == 0) return;
        // Callbacks form a chain, each getting the delta the one before returned: at 18 HP a delta
        // of -5 that a callback turns into -2 leaves 16. The result is clamped again below.
        for (auto& fn : in->sched->on_player_hpchange) delta = fn(*this, *p, delta, reason);
        int now = std::clamp(old + delta, 0, PLAYER_HP_MAX);
        p->store_hp(now);
        if (old > 0 && now == 0) {
            log(LogLevel::action, p->name() + " dies at " + pos_to_string(round_to_node(p->pos())));
            ++player_area(*this).deaths;
            for (auto& fn : in->sched->on_dieplayer) fn(*this, *p);
            // No client asks to respawn: the player comes back once the death is handled.
            if (get_player(p->name()) == p && p->hp() <= 0) respawn_player(*p);
        }
        return;
    }
    Entity* e = obj.as_entity();
    if (!e) return;
    // Entities have a floor of 0 but no upper limit here, and no change callbacks.
    e->store_hp(std::max(0, hp));
    if (e->hp() > 0) return;
    if (!e->logic().on_death(*this, *e, reason.object)) remove_object(e->id());
}

void Server::respawn_player(Player& p) {
    p.store_hp(PLAYER_HP_MAX);
    p.set_breath(PLAYER_BREATH_MAX);
    bool placed = false;
    // The call stands left of ||, so each callback runs even after one has already placed the
    // player.
    for (auto& fn : in->sched->on_respawnplayer) placed = fn(*this, p) || placed;
    if (!placed) p.set_pos(spawn_point(*this));
    load_around(*this, p.pos());
}

int Server::punch_object(Object& target, Object* puncher, double time_from_last_punch,
                         const ToolCapabilities& caps, Vec3 dir) {
    if (target.removed()) return 0;
    int damage = get_punch_damage(target.armor_groups(), caps, time_from_last_punch);
    HpChangeReason reason{"punch", puncher, ""};
    if (Player* p = target.as_player()) {
        if (p->hp() <= 0) return 0;
        set_hp(*p, p->hp() - damage, reason);
        return damage;
    }
    Entity* e = target.as_entity();
    if (!e) return 0;
    bool handled = e->logic().on_punch(*this, *e, puncher, time_from_last_punch, caps, dir, damage);
    // A logic that returns true has dealt with the punch itself; the damage is still returned to
    // the caller.
    if (!handled && !e->removed()) set_hp(*e, e->hp() - damage, reason);
    return damage;
}

void Server::rightclick_object(Object& target, Object* clicker) {
    if (target.removed()) return;
    if (Entity* e = target.as_entity()) e->logic().on_rightclick(*this, *e, clicker);
}

int punch_with_wielded(Server& s, Player& p, Object& target) {
    auto& area = player_area(s);
    double now = s.get_uptime();
    auto it = area.last_punch.find(p.name());
    // A first punch counts as fully charged.
    double since = it == area.last_punch.end() ? 1e9 : now - it->second;
    area.last_punch[p.name()] = now;
    ItemStack wielded = p.wielded_item();
    const ToolCapabilities caps = capabilities_of(s, wielded);
    Vec3 dir = target.pos() - p.pos();
    double len = dir.length();
    if (len > 0) dir = dir * (1.0 / len);
    int damage = s.punch_object(target, &p, since, caps, dir);
    const ItemDef* def = s.registry().item(wielded.name);
    int uses = caps.punch_attack_uses;
    // A weapon without its own count of hits wears as its digging does: by its most uses.
    if (uses <= 0 && !caps.damage_groups.empty())
        for (auto& [group, cap] : caps.groupcaps) uses = std::max(uses, cap.uses);
    if (def && def->type == ItemType::tool && uses > 0 && damage > 0 && s.get_player(p.name()) == &p) {
        // At least 1, since the integer division gives 0 when uses exceeds WEAR_MAX.
        wielded.add_wear(std::max(1, WEAR_MAX / uses));
        p.set_wielded_item(wielded);
    }
    return damage;
}

}  // namespace tv
