#pragma once
// The players' part of a Server: connected players, the table of every object, detached
// inventories and protected areas.
//
// Objects table: players and entities share one id counter and one table, so ids are small
// integers handed out in order (identical runs give identical ids). The entities' area
// adds its objects here too: `int id = area.next_object_id++; area.objects[id] = ...`,
// then `area.index.insert(*obj)`, so radius and area searches find it.
// Object::as_player and Object::as_entity are defined in engine/players/player.cpp.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "engine/map/storage.h"
#include "engine/players/object.h"
#include "engine/server/server.h"

namespace tv {

struct ProtectedArea {
    Pos minp, maxp;
    std::string owner;
};

struct DetachedInventory {
    Inventory inventory;
    DetachedInventoryCallbacks callbacks;
    std::string only_player;  // "" : every player
};

struct PlayerArea {
    int next_object_id = 1;
    std::map<int, std::unique_ptr<Object>> objects;   // players and entities, by id
    ObjectIndex index;                                 // the same objects, by block
    std::map<std::string, Player*> players;           // connected players by name
    std::map<std::string, DetachedInventory> detached;
    std::vector<ProtectedArea> protected_areas;
    bool protected_areas_loaded = false;
    std::optional<ToolCapabilities> hand;

    // The player's last punch (uptime), for time_from_last_punch.
    std::map<std::string, double> last_punch;
    // Where the last ordinary placement put a node, for the console's reply.
    std::optional<std::pair<Pos, Node>> last_placed;
    // Why the last ordinary placement placed nothing ("" when it did, or was not tried).
    std::string place_refusal;
    // Where the last spawn search found a free spot.
    std::optional<Pos> spawn_spot;
    // Deaths of players so far in this run.
    uint64_t deaths = 0;
    // Timers of the breath and damage rules.
    double breath_timer = 0, damage_timer = 0;
};

// Join: names of 1 to 20 letters, digits, '-' and '_'. Loads the stored player, or makes a
// new one (on_newplayer), then runs on_joinplayer. nullptr with *why on refusal.
Player* join_player(Server&, const std::string& name, std::string* why = nullptr);
// Saves the player, runs on_leaveplayer, removes it. False when not connected.
// save_now: a save point stores the player at once (else the next one does).
bool leave_player(Server&, const std::string& name, bool save_now = true);
bool valid_player_name(const std::string& name);
// Setting "chat_message_max_size": the longest chat line taken, in bytes.
size_t chat_message_limit(Server&);
// Privileges of the set that nobody registered.
std::set<std::string> unknown_privileges(Server&, const std::set<std::string>& privs);
// A player whose name differs from this one only in case (connected or stored).
std::optional<std::string> name_taken_in_other_case(Server&, const std::string& name);

// Where a new or respawning player appears: setting "static_spawnpoint" ("X,Y,Z" or
// "X Y Z"), else a free spot (walkable ground below, feet and head free, harmless and out
// of liquids, nothing but air above a liquid) on the column x = z = 0 or, failing that,
// the nearest column that has one within "spawn_search_radius" (default 256) nodes; with
// none, on top of the column x = z = 0 (on the water of a sea); in an empty world (0, 1, 0).
Vec3 spawn_point(Server&);
int spawn_search_radius(Server&);

// The hand: the item "" when the registry holds it with tool capabilities, else what a
// package set (creative digging), else the engine's own hand.
const ToolCapabilities& hand_capabilities(Server&);
void set_hand_capabilities(Server&, ToolCapabilities caps);
// The capabilities a stack digs and punches with: its own, else the hand's.
const ToolCapabilities& capabilities_of(Server&, const ItemStack& stack);

// How a node digs with a tool: whether it can, the time, and the wear it adds.
struct DigParams {
    bool diggable = false;
    double time = 0;
    int wear = 0;
    std::string main_group;
};
DigParams get_dig_params(const Groups& node_groups, const ToolCapabilities& caps);
// How a node digs with a stack: its tool capabilities, falling back to the hand's when
// those cannot dig it (an axe still digs papyrus); the hand never wears the tool.
DigParams dig_params_with(Server&, const Groups& node_groups, const ItemStack& stack);
// Sum over damage groups of value * clamp(tflp / interval, 0, 1) * rating / 100, rounded;
// never below 0; 0 for targets in group "immortal".
int get_punch_damage(const Groups& armor_groups, const ToolCapabilities& caps, double time_from_last_punch);

// A punch with the wielded item (or the hand), charged by the time since the player's last
// punch; wears a tool with punch_attack_uses. Returns the damage.
int punch_with_wielded(Server&, Player&, Object& target);

// The engine's own handlers, for packages that wrap the replaceable ones.
void default_handle_node_drops(Server&, Pos, const std::vector<ItemStack>& drops, Player* digger);
bool default_is_protected(Server&, Pos, const std::string& name);

// An inventory action with its refusal reason; Server::do_inventory_action calls this.
int do_inventory_action_checked(Server&, Player&, const InventoryAction&, std::string* why);

// Whether a player may dig, place, use and move items: the privilege "interact".
inline bool may_interact(const Player* p) { return p && p->has_priv("interact"); }

// Loads (or generates) the blocks around a player's position: one block in every direction.
void load_around(Server&, Vec3 pos);

// Privileges as stored: comma separated names.
std::set<std::string> parse_privs(const std::string& text);
std::string privs_to_string(const std::set<std::string>& privs);
// What a new player gets: setting "default_privs", default "interact, shout".
std::set<std::string> default_privs(Server&);
// Whether the world knows the player: connected, or stored.
bool player_exists(Server&, const std::string& name);

// Player records for storage.
PlayerRecord player_to_record(const Player&);
void player_from_record(Player&, const PlayerRecord&);
std::string serialize_inventory(const Inventory&);
bool deserialize_inventory(const std::string& text, Inventory& inv);

PlayerArea& player_area(Server&);

}  // namespace tv
