#pragma once
// The creature framework: creature packages describe their creatures and natural spawn
// rules; the framework gives each creature an entity type and runs its life (walking,
// following, fighting, taking damage, dying with drops, sounds and animation) and its
// natural spawning. One implementation serves every creature package; each package
// reaches it through the two operations of its own table (nokt::register_mob, ...).
//
// Settings read at run time:
//   "creatures_spawn"     false stops every natural spawn rule (spawn items and spawner
//                          nodes still work), so a test world stays as it was built;
//   "only_peaceful_mobs"  true stops the natural spawning of "monster" creatures;
//   "creatures_spawn_cap" natural spawning of a type (monsters, animals) stops while this
//                          many creatures of the type (default 8) are active in the spawn
//                          position's block and its 26 neighbours, or in the active blocks
//                          of a player whose range holds the spawn position;
//   "creatures_despawn_time" a naturally spawned creature with no player within
//                          DESPAWN_PLAYER_RANGE for this many seconds (default 300) is
//                          removed; 0 keeps them. Tamed and named creatures, and those from
//                          spawn items and spawner nodes, are never removed so.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/value.h"
#include "engine/server/server.h"

namespace creatures {

struct MobDrop {
    std::string name;
    int chance = 1;  // 1 in chance
    int min = 1, max = 1;
};

// Frame ranges of the mesh; -1 where a range is not given.
struct MobAnimation {
    double speed_normal = 15, speed_run = 15;
    int stand_start = -1, stand_end = -1;
    int walk_start = -1, walk_end = -1;
    int run_start = -1, run_end = -1;
    int punch_start = -1, punch_end = -1;
};

struct MobSounds {
    std::string random;  // now and then, at the creature
};

class Mob;
using MobRightclick = std::function<void(tv::Server&, Mob& self, tv::Player& clicker)>;

struct MobDef {
    std::string type = "animal";  // "monster" attacks players within view range
    int hp_max = 10;
    tv::Box collisionbox{-0.4, -0.4, -0.4, 0.4, 0.4, 0.4};
    std::string visual = "mesh";
    std::string mesh;
    std::vector<std::string> textures;
    std::array<double, 2> visual_size{1, 1};
    bool makes_footstep_sound = false;
    double view_range = 5;
    double walk_velocity = 1;
    double run_velocity = 0;      // 0: runs at walk_velocity
    int damage = 0;               // per hit, as damage group fleshy
    std::string attack_type;      // "dogfight": melee; an animal with it fights back
    int armor = 100;              // the creature's fleshy rating: 200 takes double damage
    std::vector<MobDrop> drops;
    std::string drawtype = "front";
    int water_damage = 0, lava_damage = 0, light_damage = 0;  // per second
    std::optional<MobAnimation> animation;
    MobSounds sounds;
    std::string follow;           // item an animal walks after
    MobRightclick on_rightclick;
    std::string allience;
};

// Light at which light_damage hurts: daylight (and the brightest lamps), never a torch.
constexpr int BRIGHT_LIGHT = 14;
// Reach of a melee hit, and the pause between hits.
constexpr double ATTACK_REACH = 2.0;
constexpr double ATTACK_INTERVAL = 1.0;
// Natural spawning: rules try every this many seconds; the kind limit counts creatures of
// the kind within this radius of the place.
constexpr double SPAWN_INTERVAL = 30;
constexpr double SPAWN_COUNT_RADIUS = 16;
constexpr int DEFAULT_SPAWN_CAP = 8;
constexpr double DEFAULT_DESPAWN_TIME = 300;
constexpr double DESPAWN_PLAYER_RANGE = 32;
// A creature that has killed a player leaves that player alone this long: players come
// back at once where they died, and would otherwise be killed again and again.
constexpr double KILL_REST = 300;

// The entity instance of a live creature.
class Mob : public tv::EntityLogic {
public:
    Mob(std::shared_ptr<const MobDef> def, std::string name);

    std::string name;               // the creature's full name ("nokt:tobbin")
    tv::Entity* object = nullptr;   // its object; set when it activates
    // Fields that handlers keep on the creature ("tamed", "food" ...); saved with it.
    std::map<std::string, tv::Value> fields;
    bool flag(const std::string& key) const;
    double number(const std::string& key) const;

    const MobDef& def() const { return *def_; }
    // What it is doing: "stand", "walk", "attack" or "follow".
    const std::string& state() const { return state_; }
    // The animation it shows: "stand", "walk", "run" or "punch" ("" before the first).
    const std::string& animation() const { return animation_; }
    int target() const { return target_; }  // object attacked or followed, 0 for none
    // Spawned by a natural spawn rule; only such creatures are removed when left alone.
    bool natural = false;
    double idle_time() const { return idle_; }  // seconds with no player near

    void on_activate(tv::Server&, tv::Entity&, const std::string& staticdata, double dtime_s) override;
    void on_step(tv::Server&, tv::Entity&, double dtime) override;
    bool on_punch(tv::Server&, tv::Entity&, tv::Object* puncher, double time_from_last_punch,
                  const tv::ToolCapabilities& caps, tv::Vec3 dir, int damage) override;
    void on_rightclick(tv::Server&, tv::Entity&, tv::Object* clicker) override;
    bool on_death(tv::Server&, tv::Entity&, tv::Object* killer) override;
    std::string get_staticdata(tv::Server&, tv::Entity&) override;

private:
    void set_state(const std::string& state);
    void show(const std::string& animation);
    void environment_damage(tv::Server&, tv::Entity&);
    tv::Player* nearest_player(tv::Server&, tv::Entity&, bool with_follow_item);
    void chase(tv::Server&, tv::Entity&, tv::Object& target);
    void follow(tv::Server&, tv::Entity&, tv::Object& target);
    void wander(tv::Server&, tv::Entity&);
    void walk(tv::Server&, tv::Entity&, double speed);

    bool sees(tv::Server&, tv::Entity&, tv::Object& target) const;
    bool despawn_due(tv::Server&, tv::Entity&, double elapsed);

    std::shared_ptr<const MobDef> def_;
    std::map<std::string, double> resting_from_;  // player name -> game time the rest ends
    double idle_ = 0;
    std::string state_ = "stand";
    std::string animation_;
    int target_ = 0;
    double tick_timer_ = 0;               // one-second chores
    double attack_timer_ = ATTACK_INTERVAL;  // ready to hit at once
};

// A natural spawn rule: the creature appears on top of the listed nodes.
struct SpawnRule {
    std::string name;
    std::vector<std::string> nodes;
    int max_light = 15;
    int min_light = -1;        // -1: no lower bound
    int chance = 1;
    int active_object_count = 1;  // most of the kind near the place
    int max_height = 31000;
};

// The framework's two operations; a creature package calls them through its own table.
void register_mob(tv::Server&, const std::string& name, MobDef def);
void register_spawn(tv::Server&, const std::string& name, std::vector<std::string> nodes, int max_light,
                    int min_light, int chance, int active_object_count, int max_height);

// The definition of a registered creature; nullptr for other names.
const MobDef* mob_def(tv::Server&, const std::string& name);
// The creature instance of an object; nullptr for players and other entities.
Mob* mob_of(tv::Object*);
// One try of a natural spawn rule on the node at `ground`: the creature it added, or
// nullptr. The periodic rule calls it on the nodes its chance picks.
tv::Entity* try_natural_spawn(tv::Server&, const SpawnRule&, tv::Pos ground);
// Where a creature stands in the cell `cell`: its collision box rests on the cell's floor.
tv::Vec3 standing_position(const MobDef&, tv::Pos cell);

// Whether a straight line from a to b passes no blocking node; the cells holding a and b
// themselves do not count. For a hit every walkable node blocks (glass too); for sight
// only walkable nodes that light does not pass. Unloaded and unknown nodes block.
enum class LineKind { hit, sight };
bool clear_line(tv::Server&, tv::Vec3 a, tv::Vec3 b, LineKind kind);
// Whether any of a few lines from one object's body to the other's is clear.
bool clear_between(tv::Server&, const tv::Object& from, const tv::Object& to, LineKind kind);
// Creatures active in the block holding `p` and the blocks up to `blocks` away from it
// (1: its 26 neighbours); only those of the type ("monster", "animal") unless it is "".
int creatures_around(tv::Server&, tv::Pos p, int blocks = 1, const std::string& type = "");

}  // namespace creatures
