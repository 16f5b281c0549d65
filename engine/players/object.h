#pragma once
// Objects in the world: players and entities.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "engine/core/groups.h"
#include "engine/core/inventory.h"
#include "engine/core/pos.h"
#include "engine/registry/entitydef.h"

namespace tv {

class Player;
class Entity;
class ObjectIndex;

struct Attachment {
    int parent_id = 0;   // 0: not attached
    std::string bone;
    Vec3 position, rotation;
};

struct Animation {
    int frame_start = 0, frame_end = 0;
    double speed = 15;
    bool loop = true;
    friend bool operator==(const Animation&, const Animation&) = default;
};

class Object {
public:
    virtual ~Object();
    int id() const { return id_; }
    virtual bool is_player() const { return false; }
    virtual std::string player_name() const { return ""; }  // "" for non-players
    Player* as_player();
    Entity* as_entity();

    Vec3 pos() const { return pos_; }
    void set_pos(Vec3 p);  // keeps the object's place in the spatial index
    Vec3 velocity() const { return velocity_; }
    void set_velocity(Vec3 v) { velocity_ = v; }
    void add_velocity(Vec3 v) { velocity_ = velocity_ + v; }
    Vec3 acceleration() const { return acceleration_; }
    void set_acceleration(Vec3 a) { acceleration_ = a; }
    double yaw() const { return yaw_; }
    void set_yaw(double y) { yaw_ = y; }

    int hp() const { return hp_; }
    // Use Server::set_hp to change HP with death handling; this only stores.
    void store_hp(int hp) { hp_ = hp; }
    const Groups& armor_groups() const { return armor_groups_; }
    void set_armor_groups(Groups g) { armor_groups_ = std::move(g); }

    ObjectProperties& properties() { return props_; }
    const ObjectProperties& properties() const { return props_; }

    const Attachment& attachment() const { return attach_; }
    void set_attach(int parent_id, std::string bone, Vec3 position, Vec3 rotation) { attach_ = {parent_id, std::move(bone), position, rotation}; }
    void set_detach() { attach_ = {}; }

    // Recorded for clients that do not exist yet; tests read them back.
    const Animation& animation() const { return animation_; }
    void set_animation(Animation a) { animation_ = a; }
    std::string texture_mod;

    bool removed() const { return removed_; }
    void mark_removed() { removed_ = true; }
    bool on_ground = false;          // set by physics
    double time_since_punch = 1e9;   // per puncher interval bookkeeping kept simple

protected:
    explicit Object(int id) : id_(id) { armor_groups_["fleshy"] = 100; }
    int id_;
    Vec3 pos_, velocity_, acceleration_;
    double yaw_ = 0;
    int hp_ = 10;
    Groups armor_groups_;
    ObjectProperties props_;
    Attachment attach_;
    Animation animation_;
    bool removed_ = false;

private:
    friend class ObjectIndex;
    ObjectIndex* index_ = nullptr;
    Pos index_block_;
    int index_slot_ = -1;    // -1: among the strays (no valid position)
};

// Objects by the block holding round_to_node(pos), so a search costs what lies in the
// blocks it covers, not what is loaded. Objects join when they enter the object table and
// leave when they are destroyed; set_pos moves them between blocks.
class ObjectIndex {
public:
    ObjectIndex() = default;
    ObjectIndex(const ObjectIndex&) = delete;
    ObjectIndex& operator=(const ObjectIndex&) = delete;
    ~ObjectIndex();
    void insert(Object& o);
    void erase(Object& o);
    void moved(Object& o);
    // Objects (removed ones too) whose block lies in [bmin, bmax], and those without a
    // valid position; in no particular order.
    template <class F> void for_each_in_blocks(Pos bmin, Pos bmax, F&& fn) const;
    const std::vector<Object*>* block(Pos blockpos) const {
        auto it = blocks_.find(blockpos);
        return it == blocks_.end() ? nullptr : &it->second;
    }
    size_t size() const { return count_; }

private:
    void place(Object& o);
    void unplace(Object& o);
    std::unordered_map<Pos, std::vector<Object*>, PosHash> blocks_;
    std::vector<Object*> strays_;
    size_t count_ = 0;
};

template <class F> void ObjectIndex::for_each_in_blocks(Pos bmin, Pos bmax, F&& fn) const {
    // In floating point: a huge range's block count does not fit a 64-bit product.
    double span = double((long long)bmax.x - bmin.x + 1) * double((long long)bmax.y - bmin.y + 1) *
                  double((long long)bmax.z - bmin.z + 1);
    if (bmax.x < bmin.x || bmax.y < bmin.y || bmax.z < bmin.z) return;
    if (span > double(blocks_.size())) {
        // A wide search: walking the occupied blocks is cheaper than walking the range.
        for (auto& [b, list] : blocks_)
            if (b.x >= bmin.x && b.x <= bmax.x && b.y >= bmin.y && b.y <= bmax.y && b.z >= bmin.z && b.z <= bmax.z)
                for (Object* o : list) fn(o);
    } else {
        for (int x = bmin.x; x <= bmax.x; ++x)
            for (int y = bmin.y; y <= bmax.y; ++y)
                for (int z = bmin.z; z <= bmax.z; ++z)
                    if (auto it = blocks_.find({x, y, z}); it != blocks_.end())
                        for (Object* o : it->second) fn(o);
    }
    for (Object* o : strays_) fn(o);
}

class Entity : public Object {
public:
    Entity(int id, const EntityDef* def) : Object(id), def_(def) {}
    const EntityDef& def() const { return *def_; }
    const std::string& name() const { return def_->name; }
    EntityLogic& logic() { return *logic_; }
    template <class T> T* logic_as() { return dynamic_cast<T*>(logic_.get()); }
    void set_logic(std::unique_ptr<EntityLogic> l) { logic_ = std::move(l); }
private:
    const EntityDef* def_;
    std::unique_ptr<EntityLogic> logic_;
};

struct PlayerControls {
    bool up = false, down = false, left = false, right = false, jump = false, sneak = false, aux1 = false, LMB = false, RMB = false;
};

struct PhysicsOverride {
    double speed = 1, jump = 1, gravity = 1;
    friend bool operator==(const PhysicsOverride&, const PhysicsOverride&) = default;
};

constexpr int PLAYER_HP_MAX = 20;
constexpr int PLAYER_BREATH_MAX = 11;
constexpr double PLAYER_EYE_HEIGHT = 1.5;

class Player : public Object {
public:
    Player(int id, std::string name, const ItemLookup* items);
    bool is_player() const override { return true; }
    std::string player_name() const override { return name_; }
    const std::string& name() const { return name_; }

    // Lists "main" (32), "craft" (3x3), "craftpreview" (1), "craftresult" (1) to start with.
    Inventory& inventory() { return inv_; }
    const Inventory& inventory() const { return inv_; }
    int wield_index() const { return wield_index_; }    // 1-based slot of "main"
    void set_wield_index(int i) { wield_index_ = i; }
    ItemStack wielded_item() const { return inv_.get_stack(wield_list_, wield_index_); }
    bool set_wielded_item(const ItemStack& s) { return inv_.set_stack(wield_list_, wield_index_, s); }
    const std::string& wield_list() const { return wield_list_; }

    int breath() const { return breath_; }
    void set_breath(int b) { breath_ = b < 0 ? 0 : (b > PLAYER_BREATH_MAX ? PLAYER_BREATH_MAX : b); }

    PhysicsOverride& physics() { return physics_; }
    PlayerControls& controls() { return controls_; }
    const PlayerControls& controls() const { return controls_; }

    double look_yaw() const { return yaw_; }          // radians
    double look_pitch() const { return pitch_; }      // radians, positive looks down
    void set_look(double yaw, double pitch) { yaw_ = yaw; pitch_ = pitch; }
    Vec3 look_dir() const;
    Vec3 eye_pos() const { return {pos_.x, pos_.y + PLAYER_EYE_HEIGHT, pos_.z}; }

    std::set<std::string>& privs() { return privs_; }
    const std::set<std::string>& privs() const { return privs_; }
    bool has_priv(const std::string& p) const { return privs_.count(p) > 0; }

    const std::string& inventory_formspec() const { return inventory_formspec_; }
    void set_inventory_formspec(std::string f) { inventory_formspec_ = std::move(f); }

    int hotbar_itemcount = 8;
    std::string hotbar_image, hotbar_selected_image;
    // Player model and textures as set by packages.
    std::string model;
    std::vector<std::string> textures;
    std::array<double, 2> visual_size{1, 1};
    // Free text fields packages keep per player (saved with the player).
    std::map<std::string, std::string> attributes;

private:
    std::string name_;
    Inventory inv_;
    std::string wield_list_ = "main";
    int wield_index_ = 1;
    int breath_ = PLAYER_BREATH_MAX;
    PhysicsOverride physics_;
    PlayerControls controls_;
    double pitch_ = 0;
    std::set<std::string> privs_;
    std::string inventory_formspec_;
};

}  // namespace tv
