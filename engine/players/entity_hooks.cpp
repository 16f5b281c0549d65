// What the spine calls when a block is saved, unloaded or loaded: entities go with their block.
#include <algorithm>
#include "engine/players/entity_area.h"
#include "engine/players/player_area.h"
#include "engine/server/internals.h"

namespace tv {

void entities_block_saving(Server& s, MapBlock& block, bool unloading) {
    auto& area = entity_area(s);
    std::vector<StaticObject> stored;
    if (auto it = area.dormant.find(block.pos()); it != area.dormant.end()) stored = it->second;
    std::vector<Object*> here;
    if (const auto* list = player_area(s).index.block(block.pos())) here = *list;
    std::sort(here.begin(), here.end(), [](Object* a, Object* b) { return a->id() < b->id(); });
    for (Object* obj : here) {
        Entity* e = obj->is_player() || obj->removed() ? nullptr : obj->as_entity();
        if (!e) continue;
        if (e->properties().static_save)
            stored.push_back({e->name(), e->pos(), e->logic().get_staticdata(s, *e), e->yaw()});
        if (unloading) e->mark_removed();
    }
    block.static_objects = stored;
    if (unloading) {
        // Kept until the block really goes: should its save fail, it stays loaded and the
        // next save writes them again. Loading the block replaces the list.
        if (stored.empty()) area.dormant.erase(block.pos());
        else area.dormant[block.pos()] = std::move(stored);
        // Players attached to an entity that left stay where they are.
        for (auto& [id, obj] : player_area(s).objects)
            if (obj->attachment().parent_id != 0 && !s.get_object(obj->attachment().parent_id)) obj->set_detach();
    }
}

void entities_block_loaded(Server& s, MapBlock& block) {
    std::vector<StaticObject> list = std::move(block.static_objects);
    block.static_objects.clear();
    std::vector<StaticObject> unknown;
    for (auto& so : list) {
        const EntityDef* def = s.registry().entity(so.name);
        if (!def) {
            s.log(LogLevel::error, "Unknown entity \"" + so.name + "\" kept in its block at " +
                                       pos_to_string(round_to_node(so.pos)));
            unknown.push_back(so);
            continue;
        }
        activate_entity(s, *def, so.pos, so.yaw, so.staticdata);
    }
    auto& dormant = entity_area(s).dormant;
    if (unknown.empty()) dormant.erase(block.pos());
    else dormant[block.pos()] = std::move(unknown);
}

}  // namespace tv
