#pragma once
// The entities' part of a Server: entity steps and physics, entities stored with their
// block, the engine's own item and falling-node entities, falling and attached nodes.
//
// Entities live in the players' object table (PlayerArea::objects) and take their ids from
// its counter, so players and entities share one sequence of small integers.
//
// Stored with their block: an entity belongs to the block holding round_to_node(pos).
// When a block is saved its static_save entities are written to MapBlock::static_objects;
// when it is unloaded they leave the world. When a block loads, its static objects are
// activated (on_activate with the saved string) and leave the list; an object whose type
// is no longer registered is kept aside and written back unchanged, so nothing is lost.
//
// Physics (physical entities): velocity += acceleration * dt, then the collision box
// moves axis by axis (y, x, z) and stops at walkable nodes, each taken as a full cube;
// unloaded space ("ignore") stops them too, and an entity without physics that would
// leave the loaded map stays where it was: out there it could not be stored. Objects do
// not collide with each other. Steps are cut so no move is longer than 0.45 of a node.
// An object with a stepheight that stands on something climbs, when a sideways move is
// blocked, onto a top face at most that high above its feet (room above permitting).
// on_ground is set when a downward move was stopped. Packages set acceleration
// themselves; the engine's item and falling node fall by the setting "movement_gravity"
// (default 9.81).
//
// Each step: the falling checks queued by node changes, then for each entity in id order
// its physics (unless attached) and on_step; then attached objects (players too) move to
// their parent's position plus the attachment offset, in tenths of a node (offset 0, 5, 0
// sits half a node up); a parent that is gone lets them go. Removed entities leave the
// object table at the end of the step.
#include <array>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "engine/map/mapblock.h"
#include "engine/server/server.h"

namespace tv {

class Console;

struct EntityArea {
    // Static objects of loaded blocks whose type is not registered, by block position.
    std::map<Pos, std::vector<StaticObject>> dormant;
    // Falling checks wait here while one is running, so a column falls without recursion.
    std::deque<Pos> falling_queue;
    bool falling_running = false;
    // Node changes waiting for their falling check at the start of the next entity step:
    // one bit a node, by block, since every set and swap lands here.
    struct PendingChecks {
        std::unordered_map<Pos, std::array<uint64_t, NODES_PER_BLOCK / 64>, PosHash> blocks;
        Pos last_block;
        std::array<uint64_t, NODES_PER_BLOCK / 64>* last = nullptr;
        void add(Pos p);
        std::vector<Pos> take();  // each position once, in position order; empties the set
    } falling_pending;
    // Per content id, once the registry is frozen: 1 falling_node, 2 attached_node.
    std::vector<uint8_t> fall_kinds;
};

EntityArea& entity_area(Server&);

// "__builtin:item": an item stack lying in the world. It falls and lies where it lands; it
// is not picked up by walking over it, but a player who punches it takes into "main" what
// fits. Its save string is the item string.
class ItemEntity : public EntityLogic {
public:
    ItemStack item;
    void on_activate(Server&, Entity&, const std::string& staticdata, double dtime_s) override;
    void on_step(Server&, Entity&, double dtime) override;
    bool on_punch(Server&, Entity&, Object* puncher, double time_from_last_punch,
                  const ToolCapabilities& caps, Vec3 dir, int damage) override;
    std::string get_staticdata(Server&, Entity&) override { return item.to_string(); }
};

// "__builtin:falling_node": a node on its way down. Save string "NAME PARAM2". When it
// stops it becomes the node again where that spot is buildable_to, else it drops as items.
class FallingNodeEntity : public EntityLogic {
public:
    Node node;
    void on_activate(Server&, Entity&, const std::string& staticdata, double dtime_s) override;
    void on_step(Server&, Entity&, double dtime) override;
    std::string get_staticdata(Server&, Entity&) override;
};

// Makes an entity of a type with the next object id and runs on_activate; nullptr when
// on_activate removed it. No check of the position.
Entity* activate_entity(Server&, const EntityDef& def, Vec3 pos, double yaw, const std::string& staticdata);

// Finite and within the range of node positions.
bool valid_object_pos(Vec3 p);

// Gravity of the engine's own entities: setting "movement_gravity", default 9.81.
double movement_gravity(Server&);

// One physics step of an object: moves it by its velocity and acceleration, colliding
// with walkable nodes when it is physical. Sets on_ground.
void move_object(Server&, Object&, double dtime);
// Whether a node stops a moving collision box (walkable, or not loaded).
bool node_blocks_movement(Server&, Pos p);

// Every node change queues its falling check here (falling and attached nodes at p and its
// six neighbours that lost their support drop). The checks run at the start of the next
// entity step, so a change and its callbacks finish before anything around it moves;
// Server::check_for_falling runs one at once.
void falling_node_changed(Server&, Pos p);
void run_pending_falling_checks(Server&);

// The console's `objects` and `addentity`.
void add_entity_commands(Console&);
// "object ID NAME X Y Z": NAME is the entity type or the player name.
std::string object_line(const Object&);

}  // namespace tv
