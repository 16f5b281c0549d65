// Natural spawning: a periodic rule per spawn rule tries the nodes its chance picks.
#include <cmath>
#include "mods/creatures/creatures.h"

namespace creatures {

namespace {

// Cells a creature of this box needs, counted up from the cell it stands in.
int height_in_cells(const MobDef& def) {
    return std::max(1, int(std::ceil(def.collisionbox[4] - def.collisionbox[1] - 1e-9)));
}

int count_of_kind(tv::Server& s, const std::string& name, tv::Vec3 at) {
    int count = 0;
    for (tv::Object* o : s.objects_inside_radius(at, SPAWN_COUNT_RADIUS))
        if (tv::Entity* e = o->as_entity(); e && e->name() == name) ++count;
    return count;
}

}  // namespace

tv::Entity* try_natural_spawn(tv::Server& s, const SpawnRule& rule, tv::Pos ground) {
    const MobDef* def = mob_def(s, rule.name);
    if (!def || !s.settings().get_bool("creatures_spawn", true)) return nullptr;
    if (def->type == "monster" && s.settings().get_bool("only_peaceful_mobs", false)) return nullptr;
    if (!s.node_matches(s.get_node(ground).name, rule.nodes)) return nullptr;
    tv::Pos cell = ground + tv::Pos{0, 1, 0};
    if (cell.y > rule.max_height) return nullptr;
    for (int i = 0; i < height_in_cells(*def); ++i)
        if (s.get_node(cell + tv::Pos{0, i, 0}).name != "air") return nullptr;
    auto light = s.get_node_light(cell);
    if (!light || *light > rule.max_light || *light < rule.min_light) return nullptr;
    if (count_of_kind(s, rule.name, tv::to_vec(cell)) >= rule.active_object_count) return nullptr;
    // The crowd already there, of every kind, bounds what comes by itself.
    int cap = int(s.settings().get_number("creatures_spawn_cap").value_or(DEFAULT_SPAWN_CAP));
    if (creatures_around(s, cell, 1, def->type) >= cap) return nullptr;
    // Creatures gather at players, from wherever around them they came: the blocks where
    // spawning runs for a player (its active block range) hold no more than the cap either.
    int range = std::max(1, int(s.settings().get_number("active_block_range").value_or(2)));
    tv::Pos cb = tv::block_of(cell);
    for (tv::Player* p : s.connected_players()) {
        tv::Pos pb = tv::block_of(tv::round_to_node(p->pos()));
        if (std::abs(pb.x - cb.x) <= range && std::abs(pb.y - cb.y) <= range && std::abs(pb.z - cb.z) <= range &&
            creatures_around(s, tv::round_to_node(p->pos()), range, def->type) >= cap)
            return nullptr;
    }
    tv::Entity* e = s.add_entity(standing_position(*def, cell), rule.name);
    if (Mob* m = mob_of(e)) m->natural = true;
    return e;
}

void register_spawn(tv::Server& s, const std::string& name, std::vector<std::string> nodes, int max_light,
                    int min_light, int chance, int active_object_count, int max_height) {
    SpawnRule rule{name, nodes, max_light, min_light, chance, active_object_count, max_height};
    tv::AbmDef abm;
    abm.label = "spawn " + name;
    abm.nodenames = std::move(nodes);
    abm.neighbors = {"air"};
    abm.interval = SPAWN_INTERVAL;
    abm.chance = std::max(1, chance);
    abm.action = [rule](tv::Server& server, tv::Pos p, const tv::Node&, int, int) { try_natural_spawn(server, rule, p); };
    s.register_abm(std::move(abm));
}

}  // namespace creatures
