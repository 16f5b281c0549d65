#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "engine/core/groups.h"
#include "engine/core/pos.h"
#include "engine/registry/defs.h"

namespace tv {

class Entity;

struct ObjectProperties {
    int hp_max = 10;
    bool physical = false;            // collides with walkable nodes
    bool collide_with_objects = true;
    Box collisionbox{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};
    Box selectionbox{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};
    bool pointable = true;
    std::string visual = "cube";
    std::array<double, 2> visual_size{1, 1};
    std::string mesh;
    std::vector<std::string> textures;
    bool is_visible = true;
    bool makes_footstep_sound = false;
    double stepheight = 0;
    double automatic_rotate = 0;
    std::string nametag;
    bool static_save = true;          // stored with its block
};

// One instance per entity; the definition's `create` makes it. Packages subclass it to keep
// per-entity state, as they would keep fields on the entity itself.
class EntityLogic {
public:
    virtual ~EntityLogic() = default;
    virtual void on_activate(Server&, Entity&, const std::string& staticdata, double dtime_s) {}
    virtual void on_step(Server&, Entity&, double dtime) {}
    // Returns true when the logic handled the damage itself.
    virtual bool on_punch(Server&, Entity&, Object* puncher, double time_from_last_punch,
                          const ToolCapabilities& caps, Vec3 dir, int damage) { return false; }
    virtual void on_rightclick(Server&, Entity&, Object* clicker) {}
    // Returns true to stop the death (the entity is kept).
    virtual bool on_death(Server&, Entity&, Object* killer) { return false; }
    virtual std::string get_staticdata(Server&, Entity&) { return ""; }
};

struct EntityDef {
    std::string name;
    ObjectProperties initial_properties;
    std::function<std::unique_ptr<EntityLogic>()> create;  // unset: a logic that does nothing
    Extensions ext;
};

}  // namespace tv
