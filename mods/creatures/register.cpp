// Creature types: each registered creature becomes an entity type of the same name.
#include <cmath>
#include "mods/creatures/creatures.h"

namespace creatures {

namespace {

// The definitions of one server's creatures, by full name.
struct MobBook {
    // Ownership is shared with the entity factory made in register_mob, so the book and the
    // creatures read one constant definition.
    std::map<std::string, std::shared_ptr<const MobDef>> defs;
};

}  // namespace

void register_mob(tv::Server& s, const std::string& name, MobDef def) {
    // One leading colon is dropped, so ":a:b" is stored as "a:b". mob_def does no such trimming
    // and must be asked for the name without the colon.
    std::string full = !name.empty() && name[0] == ':' ? name.substr(1) : name;
    auto shared = std::make_shared<const MobDef>(std::move(def));
    tv::EntityDef e;
    e.name = full;
    tv::ObjectProperties& p = e.initial_properties;
    p.hp_max = shared->hp_max;
    p.physical = true;
    p.collisionbox = shared->collisionbox;
    p.selectionbox = shared->collisionbox;
    p.visual = shared->visual;
    p.mesh = shared->mesh;
    p.textures = shared->textures;
    p.visual_size = shared->visual_size;
    p.makes_footstep_sound = shared->makes_footstep_sound;
    p.stepheight = 0;
    p.static_save = true;
    e.create = [shared, full] { return std::make_unique<Mob>(shared, full); };
    s.registry().register_entity(std::move(e));
    s.state<MobBook>().defs[full] = shared;
}

const MobDef* mob_def(tv::Server& s, const std::string& name) {
    auto& defs = s.state<MobBook>().defs;
    auto it = defs.find(name);
    return it == defs.end() ? nullptr : it->second.get();
}

// Null comes back for a null object, for one that is no entity, and for an entity whose logic is
// not a Mob, so callers can pass lookup results straight in.
Mob* mob_of(tv::Object* o) {
    tv::Entity* e = o ? o->as_entity() : nullptr;
    return e ? e->logic_as<Mob>() : nullptr;
}

tv::Vec3 standing_position(const MobDef& def, tv::Pos cell) {
    return {double(cell.x), cell.y - 0.5 - def.collisionbox[1], double(cell.z)};
}

}  // namespace creatures
