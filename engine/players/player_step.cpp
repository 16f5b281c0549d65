// What happens to connected players each step: breath under drowning nodes and damage
// from nodes with damage_per_second.
#include "engine/players/player_area.h"
#include "engine/server/internals.h"

namespace tv {

namespace {
// Adds each step's time to two timers and, when one comes due, goes over the connected players:
// the node at the eyes drains or refills breath, and the worse of the nodes at eyes and feet deals
// damage. The timers belong to the player area, so a tick falls on all players at once.
constexpr double BREATH_INTERVAL = 0.5;
constexpr double DAMAGE_INTERVAL = 1.0;
}

void players_step(Server& s, double dtime) {
    auto& area = player_area(s);
    area.breath_timer += dtime;
    area.damage_timer += dtime;
    bool breath_due = area.breath_timer >= BREATH_INTERVAL;
    bool damage_due = area.damage_timer >= DAMAGE_INTERVAL;
    // One interval is taken per call and the rest carries over: a step of 1.2 s from zero gives
    // one breath tick and leaves 0.7, so the next call ticks again.
    if (breath_due) area.breath_timer -= BREATH_INTERVAL;
    if (damage_due) area.damage_timer -= DAMAGE_INTERVAL;
    if (!breath_due && !damage_due) return;

    for (Player* p : s.connected_players()) {
        if (p->hp() <= 0) continue;
        Pos head = round_to_node(p->eye_pos());
        Pos feet = round_to_node(p->pos());
        auto head_node = s.get_node_or_null(head);
        if (!head_node) continue;  // surroundings not loaded: leave the player be
        const NodeDef* head_def = s.registry().node(head_node->name);
        if (breath_due && head_def) {
            if (head_def->drowning > 0) {
                if (p->breath() > 0) p->set_breath(p->breath() - 1);
                else s.set_hp(*p, p->hp() - head_def->drowning, {"drown", nullptr, head_node->name});
            } else if (p->breath() < PLAYER_BREATH_MAX) {
                p->set_breath(p->breath() + 1);
            }
        }
        // Asked again because drowning above may just have taken the last HP.
        if (damage_due && p->hp() > 0) {
            int dps = head_def ? head_def->damage_per_second : 0;
            std::string cause = head_node->name;
            if (auto feet_node = s.get_node_or_null(feet)) {
                const NodeDef* d = s.registry().node(feet_node->name);
                // The two nodes never add up, and a tie keeps the head node as the cause.
                if (d && d->damage_per_second > dps) { dps = d->damage_per_second; cause = feet_node->name; }
            }
            if (dps > 0) s.set_hp(*p, p->hp() - dps, {"node_damage", nullptr, cause});
        }
    }
}

}  // namespace tv
