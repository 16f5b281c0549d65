#pragma once
// Item, tool and node definitions: tables registered while packages load, const afterwards.
#include <any>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>
#include "engine/core/groups.h"
#include "engine/core/item.h"
#include "engine/core/node.h"
#include "engine/core/pos.h"

namespace tv {

class Server;
class Player;
class Object;
struct MetaTable;

using Fields = std::map<std::string, std::string>;

struct SimpleSound {
    std::string name;
    double gain = 1.0;
    friend bool operator==(const SimpleSound&, const SimpleSound&) = default;
};

struct SoundSet {
    std::optional<SimpleSound> footstep, dig, dug, place, place_failed;
    friend bool operator==(const SoundSet&, const SoundSet&) = default;
};

struct GroupCap {
    std::map<int, double> times;  // level -> seconds
    int uses = 20;
    int maxlevel = 1;
};

struct ToolCapabilities {
    double full_punch_interval = 1.0;
    int max_drop_level = 0;
    std::map<std::string, GroupCap> groupcaps;
    std::map<std::string, int> damage_groups;
    int punch_attack_uses = 0;
};

struct DropEntry {
    std::vector<std::string> items;  // item strings
    int rarity = 1;                  // comes up 1 time in rarity
    std::vector<std::string> tools;  // when set, only these wielded tools roll this entry
};

// Unset drop: the node drops itself. Otherwise either one item string ("" gives nothing)
// or a list of entries with an optional max_items.
struct Drop {
    bool is_table = false;
    std::string item;
    int max_items = 0;  // 0: every entry is rolled
    std::vector<DropEntry> items;
    static Drop of(std::string item) { Drop d; d.item = std::move(item); return d; }
    static Drop nothing() { return of(""); }
};

using Box = std::array<double, 6>;  // x1, y1, z1, x2, y2, z2 in node units around the centre

struct NodeBox {
    std::string type = "regular";  // regular, fixed, wallmounted, leveled, connected
    std::vector<Box> fixed;
    std::optional<Box> wall_top, wall_bottom, wall_side;
};

// Typed fields that packages hang on a definition (the circuit packages' device part).
// The engine never looks inside.
class Extensions {
public:
    template <class T> void set(T value) { map_[typeid(T)] = std::make_shared<T>(std::move(value)); }
    template <class T> const T* get() const {
        auto it = map_.find(typeid(T));
        return it == map_.end() ? nullptr : static_cast<const T*>(it->second.get());
    }
    template <class T> T* get_mut() {
        auto it = map_.find(typeid(T));
        return it == map_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T> void erase() { map_.erase(typeid(T)); }
    template <class T> bool has() const { return map_.count(typeid(T)) > 0; }
private:
    std::map<std::type_index, std::shared_ptr<void>> map_;
};

enum class ItemType { none, node, craft, tool };

// Item callbacks return the stack to keep; nullopt leaves the wielded stack as it is.
using ItemUseFn = std::function<std::optional<ItemStack>(Server&, ItemStack, Player* user, const PointedThing&)>;
using ItemDropFn = std::function<std::optional<ItemStack>(Server&, ItemStack, Player* dropper, Vec3 pos)>;

struct ItemDef {
    virtual ~ItemDef() = default;
    std::string name;
    ItemType type = ItemType::none;
    std::string description;
    std::string short_description;
    std::string inventory_image, wield_image;
    std::string wield_scale;
    Groups groups;
    // Ratings with a fraction (a piece adding 0.5 to a speed factor); read them with
    // group_number, which falls back to the whole rating in `groups`.
    std::map<std::string, double> group_numbers;
    int stack_max = DEFAULT_STACK_MAX;  // tools default to 1
    std::optional<ToolCapabilities> tool_capabilities;
    bool liquids_pointable = false;
    double range = 4.0;
    std::string node_placement_prediction;
    SoundSet sound;  // item sounds (breaks, ...)
    ItemUseFn on_place;            // unset on nodes: the ordinary placement
    ItemUseFn on_secondary_use;
    ItemUseFn on_use;              // unset: punching
    ItemDropFn on_drop;
    Extensions ext;
};

inline bool has_group(const ItemDef& d, const std::string& name) {
    return d.group_numbers.count(name) > 0 || d.groups.count(name) > 0;
}
inline double group_number(const ItemDef& d, const std::string& name) {
    auto it = d.group_numbers.find(name);
    return it != d.group_numbers.end() ? it->second : get_group(d.groups, name);
}

struct NodeDef : ItemDef {
    std::string drawtype = "normal";
    std::vector<std::string> tiles, special_tiles, overlay_tiles;
    double visual_scale = 1.0;
    std::string mesh;
    std::string paramtype = "none";   // "light": light passes
    std::string paramtype2 = "none";  // facedir, wallmounted, flowingliquid, degrotate, color, ...
    bool is_ground_content = true;
    bool sunlight_propagates = false;
    bool walkable = true, pointable = true, diggable = true, climbable = false;
    bool buildable_to = false, floodable = false;
    bool legacy_wallmounted = false, legacy_facedir_simple = false;
    int light_source = 0;             // 0..14
    int damage_per_second = 0;
    int waving = 0;
    std::string use_texture_alpha;
    std::string post_effect_color;
    std::string liquidtype = "none";  // none, source, flowing
    std::string liquid_alternative_flowing, liquid_alternative_source;
    int liquid_viscosity = 0;
    bool liquid_renewable = true;
    int liquid_range = 8;
    int drowning = 0;
    NodeBox node_box, selection_box, collision_box;
    std::optional<Drop> drop;
    SoundSet sounds;

    std::function<void(Server&, Pos)> on_construct;
    std::function<void(Server&, Pos)> on_destruct;
    std::function<void(Server&, Pos, const Node& oldnode)> after_destruct;
    std::function<void(Server&, Pos, const Node&, Player* puncher, const PointedThing&)> on_punch;
    // Returns the stack the clicker keeps; nullopt keeps the wielded stack unchanged.
    std::function<std::optional<ItemStack>(Server&, Pos, const Node&, Player* clicker, ItemStack, const PointedThing&)> on_rightclick;
    // Returns true to keep the placed item (it is not taken from the stack).
    std::function<bool(Server&, Pos, Player* placer, ItemStack&, const PointedThing&)> after_place_node;
    std::function<void(Server&, Pos, const Node& oldnode, const MetaTable& oldmeta, Player* digger)> after_dig_node;
    // digger is nullptr for a dig by the engine; an owner test must then refuse.
    std::function<bool(Server&, Pos, Player* digger)> can_dig;
    // Replaces the engine's dig; returns whether the node was dug.
    std::function<bool(Server&, Pos, const Node&, Player* digger)> on_dig;
    // Returns true to run the timer again with the same timeout.
    std::function<bool(Server&, Pos, double elapsed)> on_timer;
    std::function<void(Server&, Pos, const std::string& formname, const Fields&, Player* sender)> on_receive_fields;

    std::function<int(Server&, Pos, const std::string& from_list, int from_index, const std::string& to_list, int to_index, int count, Player*)> allow_metadata_inventory_move;
    std::function<int(Server&, Pos, const std::string& list, int index, const ItemStack&, Player*)> allow_metadata_inventory_put;
    std::function<int(Server&, Pos, const std::string& list, int index, const ItemStack&, Player*)> allow_metadata_inventory_take;
    std::function<void(Server&, Pos, const std::string& from_list, int from_index, const std::string& to_list, int to_index, int count, Player*)> on_metadata_inventory_move;
    std::function<void(Server&, Pos, const std::string& list, int index, const ItemStack&, Player*)> on_metadata_inventory_put;
    std::function<void(Server&, Pos, const std::string& list, int index, const ItemStack&, Player*)> on_metadata_inventory_take;

    bool is_liquid() const { return liquidtype != "none"; }
    bool light_passes() const { return paramtype == "light" || sunlight_propagates; }
};

}  // namespace tv
