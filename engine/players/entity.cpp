// Entities: adding, finding and removing objects, their steps, and their life with blocks.
#include "engine/players/entity_area.h"
#include <algorithm>
#include <cmath>
#include "engine/players/player_area.h"
#include "engine/server/internals.h"

namespace tv {

EntityArea& entity_area(Server& s) {
    if (!s.in->entities) s.in->entities = std::make_unique<EntityArea>();
    return *s.in->entities;
}
void destroy_area(EntityArea* p) { delete p; }

namespace {

class IdleLogic : public EntityLogic {};

void mark_block_dirty(Server& s, Vec3 pos) {
    if (MapBlock* b = s.map().get_block_of(round_to_node(pos))) b->dirty = true;
}

// Removed entities leave the table here, outside any loop over it.
void sweep_removed(Server& s) {
    auto& objects = player_area(s).objects;
    for (auto it = objects.begin(); it != objects.end();) {
        if (it->second->removed() && !it->second->is_player()) it = objects.erase(it);
        else ++it;
    }
}

}  // namespace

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
    Entity* e = owned.get();
    e->properties() = def.initial_properties;
    e->store_hp(def.initial_properties.hp_max);
    e->set_pos(pos);
    e->set_yaw(yaw);
    e->set_logic(def.create ? def.create() : std::make_unique<IdleLogic>());
    area.objects[id] = std::move(owned);
    e->logic().on_activate(s, *e, staticdata, 0);
    return e->removed() ? nullptr : e;
}

Object* Server::get_object(int id) {
    auto& objects = player_area(*this).objects;
    auto it = objects.find(id);
    return it == objects.end() || it->second->removed() ? nullptr : it->second.get();
}

std::vector<Object*> Server::objects_inside_radius(Vec3 p, double radius) {
    std::vector<Object*> out;
    for (auto& [id, obj] : player_area(*this).objects)
        if (!obj->removed() && distance(obj->pos(), p) <= radius) out.push_back(obj.get());
    return out;
}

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
    if (e) e->set_velocity(velocity);
    return e;
}

void Server::remove_object(int id) {
    Object* obj = get_object(id);
    if (!obj || obj->is_player()) return;  // players leave, they are not removed
    mark_block_dirty(*this, obj->pos());
    obj->mark_removed();
}

void entities_step(Server& s, double dtime) {
    run_pending_falling_checks(s);
    auto& objects = player_area(s).objects;
    std::vector<int> ids;
    for (auto& [id, obj] : objects)
        if (!obj->is_player() && !obj->removed()) ids.push_back(id);
    for (int id : ids) {
        Object* obj = s.get_object(id);
        if (!obj) continue;
        Entity* e = obj->as_entity();
        if (!e) continue;
        Vec3 before = e->pos();
        if (e->attachment().parent_id == 0) move_object(s, *e, dtime);
        if (!e->removed()) e->logic().on_step(s, *e, dtime);
        // The edge of the loaded map holds everything back: out there it could not be stored.
        if (!e->removed() && (!valid_object_pos(e->pos()) || !s.is_loaded(round_to_node(e->pos()))) &&
            valid_object_pos(before) && s.is_loaded(round_to_node(before))) {
            e->set_pos(before);
            e->set_velocity({});
        }
        if (!e->removed() && e->properties().static_save) {
            mark_block_dirty(s, before);
            mark_block_dirty(s, e->pos());
        }
    }
    // Attached objects (players too) follow their parent; a lost parent lets them go.
    for (auto& [id, obj] : objects) {
        if (obj->removed() || obj->attachment().parent_id == 0) continue;
        Object* parent = s.get_object(obj->attachment().parent_id);
        if (!parent || parent == obj.get()) { obj->set_detach(); continue; }
        obj->set_pos(parent->pos() + obj->attachment().position * 0.1);
        obj->set_velocity(parent->velocity());
    }
    sweep_removed(s);
}

double movement_gravity(Server& s) {
    return s.settings().get_number("movement_gravity").value_or(9.81);
}

}  // namespace tv
