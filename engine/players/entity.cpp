// Entities: adding, finding and removing objects, their steps, and their life with blocks.
#include "engine/players/entity_area.h"
#include <algorithm>
#include <cmath>
#include "engine/players/player_area.h"
#include "engine/server/internals.h"

namespace tv {

// Made on first use, so callers need no set-up step.
EntityArea& entity_area(Server& s) {
    if (!s.in->entities) s.in->entities = std::make_unique<EntityArea>();
    return *s.in->entities;
}
void destroy_area(EntityArea* p) { delete p; }

namespace {

// Stands in when a definition has no create function, so that logic() can be called on an entity
// without a null check.
class IdleLogic : public EntityLogic {};

void mark_block_dirty(Server& s, Vec3 pos) {
    // Where no block is loaded there is nothing to mark, and the call does nothing.
    if (MapBlock* b = s.map().get_block_of(round_to_node(pos))) b->dirty = true;
}

// Removed entities leave the table here, outside any loop over it.
void sweep_removed(Server& s) {
    auto& objects = player_area(s).objects;
    for (auto it = objects.begin(); it != objects.end();) {
        // Erasing frees the object, so pointers to a removed entity end here. Players are passed
        // over even when marked as removed.
        if (it->second->removed() && !it->second->is_player()) it = objects.erase(it);
        else ++it;
    }
}

}  // namespace

// To be asked before round_to_node: NaN, infinity or a huge value has no int equivalent, while 1e9
// fits well within a 32-bit int.
bool valid_object_pos(Vec3 p) {
    const double limit = 1e9;  // node positions are ints
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
           std::fabs(p.x) < limit && std::fabs(p.y) < limit && std::fabs(p.z) < limit;
}

// Makes the entity and runs on_activate; nullptr when on_activate removed it.
Entity* activate_entity(Server& s, const EntityDef& def, Vec3 pos, double yaw, const std::string& staticdata) {
    auto& area = player_area(s);
    int id = area.next_object_id++;
    auto owned = std::make_unique<Entity>(id, &def);
    // The raw pointer stays valid when ownership moves into the table, because the object itself
    // does not move.
    Entity* e = owned.get();
    e->properties() = def.initial_properties;
    e->store_hp(def.initial_properties.hp_max);
    e->set_pos(pos);
    e->set_yaw(yaw);
    e->set_logic(def.create ? def.create() : std::make_unique<IdleLogic>());
    // Entered in the table and the index before on_activate runs, so that the entity's logic can
    // already look it up by id or by position.
    area.objects[id] = std::move(owned);
    area.index.insert(*e);
    e->logic().on_activate(s, *e, staticdata, 0);
    // An entity removed during activation is still in the table until the sweep, so it can be
    // asked here.
    return e->removed() ? nullptr : e;
}

Object* Server::get_object(int id) {
    auto& objects = player_area(*this).objects;
    auto it = objects.find(id);
    // Removed objects are hidden at once, although they may stay in the table until the end of the
    // step.
    return it == objects.end() || it->second->removed() ? nullptr : it->second.get();
}

namespace {

bool by_id(const Object* a, const Object* b) { return a->id() < b->id(); }

// Blocks that hold every valid position within [lo, hi]; false when the box is not finite.
bool block_range(Vec3 lo, Vec3 hi, Pos& bmin, Pos& bmax) {
    // The same limit as valid_object_pos, so clamping loses no valid position. Infinite bounds
    // that keep their order pass the test below and are clamped; a NaN makes a comparison false
    // and fails it.
    const double limit = 1e9;
    auto clampv = [&](Vec3 v) {
        return Vec3{std::clamp(v.x, -limit, limit), std::clamp(v.y, -limit, limit), std::clamp(v.z, -limit, limit)};
    };
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return false;  // NaN too
    bmin = block_of(round_to_node(clampv(lo)));
    bmax = block_of(round_to_node(clampv(hi)));
    return true;
}

}  // namespace

std::vector<Object*> Server::objects_inside_radius(Vec3 p, double radius) {
    std::vector<Object*> out;
    Pos bmin, bmax;
    // Written as a negation so that a NaN radius is refused along with a negative one.
    if (!(radius >= 0) || !block_range(p - Vec3{radius, radius, radius}, p + Vec3{radius, radius, radius}, bmin, bmax))
        return out;
    // The index yields whole blocks around the sphere, so each object is then measured; one
    // exactly at the radius counts.
    player_area(*this).index.for_each_in_blocks(bmin, bmax, [&](Object* o) {
        if (!o->removed() && distance(o->pos(), p) <= radius) out.push_back(o);
    });
    // Sorting by id makes the result independent of the order in which the index visits its
    // blocks.
    std::sort(out.begin(), out.end(), by_id);
    return out;
}

// The corners may come in any order, and objects on the faces of the box count as inside.
std::vector<Object*> Server::objects_in_area(Vec3 a, Vec3 b) {
    Vec3 lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    Vec3 hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    std::vector<Object*> out;
    Pos bmin, bmax;
    if (!block_range(lo, hi, bmin, bmax)) return out;
    player_area(*this).index.for_each_in_blocks(bmin, bmax, [&](Object* o) {
        Vec3 q = o->pos();
        if (!o->removed() && q.x >= lo.x && q.x <= hi.x && q.y >= lo.y && q.y <= hi.y && q.z >= lo.z && q.z <= hi.z)
            out.push_back(o);
    });
    std::sort(out.begin(), out.end(), by_id);
    return out;
}

// Returns null for an unknown type, for a place that is invalid or not loaded, and for an entity
// that removed itself in on_activate, so callers must check.
Entity* Server::add_entity(Vec3 p, const std::string& name, const std::string& staticdata) {
    const EntityDef* def = registry().entity(name);
    if (!def) {
        log(LogLevel::error, "add_entity: unknown entity type \"" + name + "\"");
        return nullptr;
    }
    // An entity outside the loaded map could never be stored with its block.
    if (!valid_object_pos(p) || !is_loaded(round_to_node(p))) {
        log(LogLevel::error, "add_entity: \"" + name + "\" at unloaded " + pos_to_string(p));
        return nullptr;
    }
    mark_block_dirty(*this, p);
    return activate_entity(*this, *def, p, 0, staticdata);
}

Entity* Server::add_item(Vec3 p, const ItemStack& item, Vec3 velocity) {
    if (item.empty()) return nullptr;
    Entity* e = add_entity(p, "__builtin:item", item.to_string());
    // The speed is set after on_activate, so it replaces one chosen there.
    if (e) e->set_velocity(velocity);
    return e;
}

bool Server::attach_object(Object& child, Object& parent, std::string bone, Vec3 position, Vec3 rotation) {
    if (&child == &parent || child.removed() || parent.removed()) return false;
    // Walks up from the new parent to refuse a loop: if B hangs on A, attaching A to B finds A's
    // id above B and fails. A parent id of 0 ends the chain, and so does a parent that is gone.
    for (Object* up = &parent; up && up->attachment().parent_id != 0;) {
        if (up->attachment().parent_id == child.id()) return false;
        up = get_object(up->attachment().parent_id);
    }
    child.set_attach(parent.id(), std::move(bone), position, rotation);
    // Attachment offsets are in tenths of a node, so an offset of 5 is half a node. The step below
    // applies the same scale.
    child.set_pos(parent.pos() + position * 0.1);
    child.set_velocity(parent.velocity());
    return true;
}

void Server::detach_object(Object& child) { child.set_detach(); }

void Server::remove_object(int id) {
    Object* obj = get_object(id);
    if (!obj || obj->is_player()) return;  // players leave, they are not removed
    mark_block_dirty(*this, obj->pos());
    // Just a mark: the object stays in memory until the sweep, so a step that is using it can
    // finish.
    obj->mark_removed();
}

void entities_step(Server& s, double dtime) {
    run_pending_falling_checks(s);
    auto& objects = player_area(s).objects;
    // The ids are copied first because on_step may add or remove objects while this runs. Entities
    // added meanwhile wait for the next step, and each id is looked up again in case its object
    // has been removed.
    std::vector<int> ids;
    for (auto& [id, obj] : objects)
        if (!obj->is_player() && !obj->removed()) ids.push_back(id);
    for (int id : ids) {
        Object* obj = s.get_object(id);
        if (!obj) continue;
        Entity* e = obj->as_entity();
        if (!e) continue;
        Vec3 before = e->pos();
        // An attached entity is placed by its parent further down, yet its on_step still runs.
        if (e->attachment().parent_id == 0) move_object(s, *e, dtime);
        if (!e->removed()) e->logic().on_step(s, *e, dtime);
        // The edge of the loaded map holds everything back: out there it could not be stored.
        if (!e->removed() && (!valid_object_pos(e->pos()) || !s.is_loaded(round_to_node(e->pos()))) &&
            valid_object_pos(before) && s.is_loaded(round_to_node(before))) {
            // Goes back just when the starting place was itself valid and loaded; the speed that
            // carried the entity out is dropped too.
            e->set_pos(before);
            e->set_velocity({});
        }
        if (!e->removed() && e->properties().static_save) {
            // An entity that crossed a border has left one block and entered another, and the
            // stored contents of both change.
            mark_block_dirty(s, before);
            mark_block_dirty(s, e->pos());
        }
    }
    // Attached objects (players too) follow their parent; a lost parent lets them go.
    for (auto& [id, obj] : objects) {
        // Runs after all entities have moved, so that followers take their parent's place from
        // this step and not the last.
        if (obj->removed() || obj->attachment().parent_id == 0) continue;
        Object* parent = s.get_object(obj->attachment().parent_id);
        if (!parent || parent == obj.get()) { obj->set_detach(); continue; }
        obj->set_pos(parent->pos() + obj->attachment().position * 0.1);
        obj->set_velocity(parent->velocity());
    }
    // Comes last, because the loops above may still hold pointers to entities removed during the
    // step.
    sweep_removed(s);
}

double movement_gravity(Server& s) {
    return s.setting_number("movement_gravity", 9.81, -1000, 1000);
}

}  // namespace tv
