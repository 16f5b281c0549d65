#pragma once
// One running server on one world: what packages call. Single-threaded; every callback
// runs on the server step's thread, one at a time.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <vector>
#include "engine/core/inventory.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/map/map.h"
#include "engine/map/nodemeta.h"
#include "engine/players/object.h"
#include "engine/registry/registry.h"
#include "engine/server/package.h"

namespace tv {

class MapGenerator;
class MapDatabase;
class PlayerDatabase;

struct ServerConfig {
    std::string world_dir;                  // created when missing
    std::vector<PackageDef> catalogue;      // every package the executable knows
    Settings overrides;                     // --set pairs: settings for this run
    EventSink sink;                         // where events go; unset: stdout as "KIND: text"
};

// Periodic node rule.
struct AbmDef {
    std::string label;
    std::vector<std::string> nodenames;     // names or "group:x"
    std::vector<std::string> neighbors;     // empty: no neighbour test; checked in the 3x3x3 box
    double interval = 10;
    int chance = 1;                         // 1 in N
    bool catch_up = true;
    std::function<void(Server&, Pos, const Node&, int active_object_count, int active_object_count_wider)> action;
};

struct SoundSpec { std::string name; double gain = 1.0; double pitch = 1.0; };
struct SoundParams {
    std::optional<Pos> pos;          // at a position
    int object = 0;                  // at an object (0: none)
    std::string to_player;           // only to this player
    double gain = 1.0;
    double max_hear_distance = 32;
    bool loop = false;
};

// Where an inventory lives: "current_player", "player:NAME", "nodemeta:X,Y,Z", "detached:NAME".
struct InvLocation {
    enum class Type { undefined, player, node, detached } type = Type::undefined;
    std::string name;  // player or detached inventory name
    Pos pos;
    static std::optional<InvLocation> parse(const std::string& text, const std::string& current_player);
    std::string to_string() const;
};

struct DetachedInventoryCallbacks {
    std::function<int(Server&, Inventory&, const std::string& from_list, int from_index, const std::string& to_list, int to_index, int count, Player*)> allow_move;
    std::function<int(Server&, Inventory&, const std::string& list, int index, const ItemStack&, Player*)> allow_put;
    std::function<int(Server&, Inventory&, const std::string& list, int index, const ItemStack&, Player*)> allow_take;
    std::function<void(Server&, Inventory&, const std::string& from_list, int from_index, const std::string& to_list, int to_index, int count, Player*)> on_move;
    std::function<void(Server&, Inventory&, const std::string& list, int index, const ItemStack&, Player*)> on_put;
    std::function<void(Server&, Inventory&, const std::string& list, int index, const ItemStack&, Player*)> on_take;
};

// An inventory action as players make them: between two slots, with a count (0: all).
struct InventoryAction {
    InvLocation from, to;
    std::string from_list, to_list;
    int from_index = 0, to_index = 0;
    int count = 0;
};

struct HpChangeReason { std::string type = "set"; Object* object = nullptr; std::string node; };

// Nothing lies beyond the world's edge: no block wholly outside -MAP_EDGE..MAP_EDGE on
// some axis is loaded, generated or stored, and players cannot be moved there.
inline constexpr int MAP_EDGE = 31000;
bool within_map_edge(Vec3 p);        // finite and inside the edge on every axis
bool block_within_map_edge(Pos blockpos);

class Server {
public:
    explicit Server(ServerConfig config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Loads the world and its packages. A damaged or foreign world is refused (error()).
    bool start();
    const std::string& error() const { return error_; }
    // One server step: step callbacks, due delayed calls, node timers, periodic node rules,
    // entity steps, player steps, liquids; then game time and time of day advance (uptime
    // advances first). Dirty blocks are saved every "server_map_save_interval" seconds.
    void step(double dtime);
    void run_for(double seconds);       // whole server steps of step_length()
    double step_length() const;         // setting "dedicated_server_step", default 0.1
    // Shutdown hooks, then saves everything. False when the final save failed: error()
    // names what was not saved.
    bool shutdown();
    bool running() const { return running_; }
    // A save point (dirty blocks, players, pending writes; then the packages' save hooks)
    // and world.mt. False when something was not saved (logged as an error).
    bool save();

    // --- what packages use -------------------------------------------------------
    Registry& registry() { return registry_; }
    const Registry& registry() const { return registry_; }
    Settings& settings() { return settings_; }
    // A number setting the engine reads, checked where it is read: missing gives fallback;
    // not a number or outside min..max logs an error naming the setting (once a value) and
    // gives fallback.
    double setting_number(const std::string& key, double fallback, double min, double max);
    Rng& random() { return rng_; }

    // Emits kind "log" with text "LEVEL: text" (printed "log: action: text").
    void log(LogLevel level, const std::string& text);
    void console(const std::string& text);        // a notice on the server console
    void emit(const std::string& kind, const std::string& text);  // any event

    // Folders. The package folder is the one from the catalogue.
    const std::string& world_path() const { return config_.world_dir; }
    std::string package_path(const std::string& pkg) const;
    bool has_package(const std::string& pkg) const;      // enabled and loaded (or loading)
    const std::vector<std::string>& package_names() const { return loaded_packages_; }
    const std::string& current_package() const { return current_package_; }

    // Package state: one object of each type per server, made on first use.
    template <class T> T& state() {
        auto it = states_.find(typeid(T));
        if (it == states_.end()) it = states_.emplace(typeid(T), std::make_shared<T>()).first;
        return *static_cast<T*>(it->second.get());
    }

    // --- map ---------------------------------------------------------------------
    Map& map() { return map_; }
    Node get_node(Pos p);                          // "ignore" when not loaded
    std::optional<Node> get_node_or_null(Pos p);   // nullopt when not loaded
    // Runs the old node's on_destruct, clears metadata and timer, writes, runs on_construct
    // and after_destruct. Returns false when not loaded.
    bool set_node(Pos p, const Node& n);
    bool add_node(Pos p, const Node& n) { return set_node(p, n); }
    bool swap_node(Pos p, const Node& n);          // keeps metadata; runs nothing
    // swap_node by content id, for hot loops that never build names; n.content must be
    // the id of a registered node (Registry::id_of of its definition's name).
    bool swap_node_content(Pos p, MapNode n);
    bool remove_node(Pos p);                       // set_node to air
    bool is_loaded(Pos p) const { return map_.is_loaded(p); }
    bool load_block(Pos nodepos);                  // from storage, else generate
    bool unload_block(Pos nodepos);                // saves it first when dirty
    // Loads (or generates) every block touching the area.
    void load_area(Pos minp, Pos maxp);
    // Nearest node of the names ("group:x" allowed) within radius (a cube), by Euclidean
    // distance; search_center includes pos itself. Unloaded positions are skipped. Among
    // nodes at the same distance the one with the smallest x wins, then smallest y, then z.
    std::optional<Pos> find_node_near(Pos p, int radius, const std::vector<std::string>& names, bool search_center = false);
    // Every matching node in the area (corners in any order; unloaded parts skipped), in z,
    // then y, then x order (x fastest).
    std::vector<Pos> find_nodes_in_area(Pos minp, Pos maxp, const std::vector<std::string>& names);
    bool node_matches(const std::string& nodename, const std::vector<std::string>& names) const;

    // Metadata. Writes through these mark the block dirty.
    class MetaRef {
    public:
        MetaRef(Server& s, Pos p) : s_(&s), pos_(p) {}
        std::string get_string(const std::string& key) const;
        void set_string(const std::string& key, const std::string& value);  // "" removes
        int get_int(const std::string& key) const;
        void set_int(const std::string& key, int value);
        double get_float(const std::string& key) const;
        void set_float(const std::string& key, double value);
        bool contains(const std::string& key) const;
        std::map<std::string, std::string> fields() const;
        // The node's inventory; marks the block dirty. Throws when the block is not loaded.
        Inventory& inventory();
        MetaTable to_table() const;
        void from_table(const MetaTable& t);
        void clear();
        Pos pos() const { return pos_; }
    private:
        Server* s_;
        Pos pos_;
    };
    MetaRef get_meta(Pos p) { return MetaRef(*this, p); }

    class TimerRef {
    public:
        TimerRef(Server& s, Pos p) : s_(&s), pos_(p) {}
        void start(double timeout);
        void set(double timeout, double elapsed);
        void stop();
        double get_timeout() const;
        double get_elapsed() const;
        bool is_started() const;
    private:
        Server* s_;
        Pos pos_;
    };
    TimerRef get_node_timer(Pos p) { return TimerRef(*this, p); }

    // Light 0..15 at a position for the current (or given) time of day; nullopt when not loaded.
    std::optional<int> get_node_light(Pos p, std::optional<double> timeofday = std::nullopt);
    double get_timeofday() const { return timeofday_; }    // 0..1, 0.5 noon
    void set_timeofday(double t);
    double get_gametime() const { return gametime_; }      // seconds since the world began
    double get_uptime() const { return uptime_; }          // seconds since start()

    // Falling and attached nodes next to p lose support: they drop as the engine does.
    void check_for_falling(Pos p);
    bool spawn_falling_node(Pos p);

    // --- protection --------------------------------------------------------------
    bool is_protected(Pos p, const std::string& player_name);
    void record_protection_violation(Pos p, const std::string& player_name);
    // Console's protect: the area belongs to owner, stored at once. False (and nothing
    // changed) when the file could not be written; *why says so.
    bool protect_area(Pos a, Pos b, const std::string& owner, std::string* why = nullptr);
    std::function<bool(Server&, Pos, const std::string&)> is_protected_hook;  // packages may replace

    // --- timers and callbacks ------------------------------------------------------
    void register_globalstep(std::function<void(Server&, double dtime)> fn);
    void after(double seconds, std::function<void(Server&)> fn);  // not saved
    void register_abm(AbmDef def);
    void register_on_shutdown(std::function<void(Server&)> fn);
    // Runs at each save point once the blocks and players of it are stored (periodic saves,
    // leave, grant, unload, shutdown): where a package writes the records it keeps beside
    // the world, so they match the world of the same moment. Returns false when its write
    // failed (after logging why); a failed final save then ends the server with an error.
    void register_on_save(std::function<bool(Server&)> fn);
    void register_on_generated(std::function<void(Server&, Pos minp, Pos maxp, uint64_t blockseed)> fn);
    void register_on_joinplayer(std::function<void(Server&, Player&)> fn);
    void register_on_newplayer(std::function<void(Server&, Player&)> fn);
    void register_on_leaveplayer(std::function<void(Server&, Player&)> fn);
    void register_on_dieplayer(std::function<void(Server&, Player&)> fn);
    // Returns true when it handled the respawn (placed the player itself).
    void register_on_respawnplayer(std::function<bool(Server&, Player&)> fn);
    void register_on_placenode(std::function<void(Server&, Pos, const Node& newnode, Player* placer, const Node& oldnode, const ItemStack&, const PointedThing&)> fn);
    // The same with a say on the item: true keeps the placed item in the placer's stack. Pass
    // a PlaceNodeFn (a plain lambda returning bool would match both).
    using PlaceNodeFn = std::function<bool(Server&, Pos, const Node& newnode, Player* placer, const Node& oldnode, const ItemStack&, const PointedThing&)>;
    void register_on_placenode(PlaceNodeFn fn);
    void register_on_dignode(std::function<void(Server&, Pos, const Node& oldnode, Player* digger)> fn);
    void register_on_punchnode(std::function<void(Server&, Pos, const Node&, Player* puncher, const PointedThing&)> fn);
    // Returns true when it handled the fields (no later callback sees them).
    void register_on_player_receive_fields(std::function<bool(Server&, Player&, const std::string& formname, const Fields&)> fn);
    // hp change: returns the changed delta.
    void register_on_player_hpchange(std::function<int(Server&, Player&, int delta, const HpChangeReason&)> fn);
    void register_on_craft(std::function<std::optional<ItemStack>(Server&, const ItemStack& result, Player&, const std::vector<ItemStack>& old_grid)> fn);
    void register_allow_player_inventory_action(std::function<int(Server&, Player&, const std::string& action, const InventoryAction&)> fn);
    void register_on_player_inventory_action(std::function<void(Server&, Player&, const std::string& action, const InventoryAction&)> fn);
    void register_on_protection_violation(std::function<void(Server&, Pos, const std::string&)> fn);

    // --- players and objects ----------------------------------------------------------
    Player* get_player(const std::string& name);
    std::vector<Player*> connected_players();
    Object* get_object(int id);
    // Objects within radius of a point (players included), in id order.
    // Both searches cost what lies in the blocks they cover (objects are indexed by block).
    std::vector<Object*> objects_inside_radius(Vec3 p, double radius);
    // Objects whose position lies in the box (corners in any order, bounds included), in id order.
    std::vector<Object*> objects_in_area(Vec3 a, Vec3 b);
    Entity* add_entity(Vec3 p, const std::string& name, const std::string& staticdata = "");
    // A dropped item as an object ("__builtin:item").
    Entity* add_item(Vec3 p, const ItemStack& item, Vec3 velocity = {});
    void remove_object(int id);
    // Attaches child to parent (a rider to a horse): each step it moves to the parent's
    // position plus `position` in tenths of a node. Refused for the object itself, removed
    // objects and loops (a parent attached to the child, directly or further up). The
    // attachment ends when either goes away (a leaving player, a removed or unloaded entity).
    bool attach_object(Object& child, Object& parent, std::string bone, Vec3 position, Vec3 rotation);
    void detach_object(Object& child);
    // Damage through armor groups; never below 0.
    int punch_object(Object& target, Object* puncher, double time_from_last_punch, const ToolCapabilities& caps, Vec3 dir);
    void rightclick_object(Object& target, Object* clicker);
    void set_hp(Object& obj, int hp, const HpChangeReason& reason = {});
    void respawn_player(Player& p);

    // --- player actions (as the engine does them) -------------------------------------
    // Dig as the player would; digger nullptr: the engine dig, without a digger.
    bool dig_node(Pos p, Player* digger = nullptr);
    // The default dig (can_dig, drops, wear, after_dig_node, dig callbacks).
    bool node_dig(Pos p, const Node& node, Player* digger);
    std::vector<ItemStack> get_node_drops(const Node& node, const std::string& toolname);
    // The replaceable drop handler: default puts drops in the digger's "main" or drops them.
    std::function<void(Server&, Pos, const std::vector<ItemStack>&, Player* digger)> handle_node_drops;
    // The ordinary item placement: returns the stack left over.
    ItemStack item_place_node(ItemStack stack, Player* placer, const PointedThing& pt, std::optional<uint8_t> param2 = std::nullopt);
    ItemStack item_place(ItemStack stack, Player* placer, const PointedThing& pt);
    // Places the wielded item as the player's place action does (on_place or item_place).
    void place_item(Player& p, const PointedThing& pt);
    void punch_node(Pos p, Player* puncher);
    void rightclick_node(Pos p, Player& clicker, const PointedThing& pt);
    void use_item(Player& p, const PointedThing& pt);
    // The eat handler: restores hp and takes one item; the replacement goes in its place.
    ItemUseFn item_eat(int hp_change, std::string replace_with = "");
    // The rotate-on-place handler for trunks and the like.
    ItemUseFn rotate_and_place();
    std::optional<ItemStack> do_item_eat(int hp_change, const std::string& replace_with, ItemStack stack, Player* user);

    // --- inventories -----------------------------------------------------------------
    Inventory* get_inventory(const InvLocation& loc);
    Inventory& create_detached_inventory(const std::string& name, DetachedInventoryCallbacks cb, const std::string& only_player = "");
    Inventory* get_detached_inventory(const std::string& name);
    // Runs allow and on callbacks; returns how many items moved (0: refused).
    int do_inventory_action(Player& p, const InventoryAction& a);
    // Crafting from the player's grid into "craftresult"/main: returns whether it crafted.
    bool craft(Player& p, int count = 1);
    void update_craft_preview(Player& p);

    // --- forms, chat, sounds -----------------------------------------------------------
    void show_formspec(const std::string& player, const std::string& formname, const std::string& formspec);
    void close_formspec(const std::string& player, const std::string& formname);
    // From a player's client: refused unless that form was shown to that player.
    bool receive_fields(Player& p, const std::string& formname, const Fields& fields);
    void chat_send_player(const std::string& player, const std::string& text);
    void chat_send_all(const std::string& text);
    // A chat line from a player ("/cmd params" runs a command). The player may be offline
    // for commands run on their behalf.
    void handle_chat(const std::string& name, const std::string& text);
    std::pair<bool, std::string> run_chatcommand(const std::string& name, const std::string& command, const std::string& param);
    bool check_player_privs(const std::string& name, const std::vector<std::string>& privs, std::vector<std::string>* missing = nullptr);
    std::set<std::string> get_player_privs(const std::string& name);
    // Stored at once, in a save point. False (privileges as they were) when it failed.
    bool set_player_privs(const std::string& name, const std::set<std::string>& privs);
    int sound_play(const SoundSpec& spec, const SoundParams& params);

    // --- map generation --------------------------------------------------------------
    MapGenerator& mapgen();
    const std::string& mapgen_name() const;   // world setting mg_name, default "v7"
    uint64_t seed() const;

private:
    friend class ServerInternals;
    ServerConfig config_;
    std::string error_;
    std::string save_error_;
    bool running_ = false;
    Registry registry_;
    Settings settings_;
    Rng rng_;
    Map map_;
    double timeofday_ = 0.25, gametime_ = 0, uptime_ = 0;
    std::string current_package_;
    std::vector<std::string> loaded_packages_;
    std::map<std::type_index, std::shared_ptr<void>> states_;
public:
    // Each area of the engine keeps its own state here; defined in that area's sources.
    struct Internals;
    std::unique_ptr<Internals> in;
};

// Fields of form events: a formspec escape for text placed inside form elements.
std::string formspec_escape(const std::string& text);

}  // namespace tv
