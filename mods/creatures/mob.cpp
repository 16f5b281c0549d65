// A live creature: its steps, its fights, its death and its save string.
#include <cmath>
#include <numbers>
#include "engine/core/serialize.h"
#include "mods/creatures/creatures.h"

namespace creatures {

namespace {

// Read when a creature activates, so a changed setting reaches a live creature only at its next
// activation.
double gravity(tv::Server& s) { return s.settings().get_number("movement_gravity").value_or(9.81); }

bool walkable_at(tv::Server& s, tv::Pos p) {
    const tv::NodeDef* d = s.registry().node(s.get_node(p).name);
    return !d || d->walkable;  // unknown and unloaded space stop a creature
}

// Yaw 0 faces +z and matches the -sin, cos pair in walk(). A target straight along +x gives
// atan2(-1, 0) = -pi/2, and -sin(-pi/2) = 1 moves the creature along +x.
double yaw_towards(tv::Vec3 from, tv::Vec3 to) { return std::atan2(-(to.x - from.x), to.z - from.z); }

}  // namespace

Mob::Mob(std::shared_ptr<const MobDef> def, std::string n) : name(std::move(n)), def_(std::move(def)) {}

bool Mob::flag(const std::string& key) const {
    auto it = fields.find(key);
    return it != fields.end() && it->second.truthy();
}

double Mob::number(const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? 0 : it->second.number_or(0);
}

// Armor and gravity are set before the save string is looked at, so a new creature gets them as
// well. The keys read here must match those get_staticdata writes.
void Mob::on_activate(tv::Server& s, tv::Entity& e, const std::string& staticdata, double) {
    object = &e;
    tv::Groups armor{{"fleshy", def_->armor}};
    e.set_armor_groups(armor);
    e.set_acceleration({0, -gravity(s), 0});
    if (staticdata.empty()) return;
    auto saved = tv::deserialize(staticdata);
    // A save string this framework did not write leaves the creature as new.
    if (!saved || !saved->is_table()) return;
    const tv::Value& v = *saved;
    if (v["hp"].is_number()) {
        int hp = int(v["hp"].as_number());
        // Saved health is capped at hp_max, so a definition whose maximum was lowered still holds;
        // zero or less is ignored.
        if (hp > 0) e.store_hp(std::min(hp, def_->hp_max));
    }
    natural = v["natural"].truthy();
    if (v["idle"].is_number()) idle_ = std::max(0.0, v["idle"].as_number());
    if (v["fields"].is_table())
        for (auto& [key, value] : v["fields"].as_table().fields) fields[key] = value;
    if (v["mesh"].is_string()) e.properties().mesh = v["mesh"].as_string();
    if (v["textures"].is_table()) {
        std::vector<std::string> textures;
        for (auto& t : v["textures"].as_table().list)
            if (t.is_string()) textures.push_back(t.as_string());
        if (!textures.empty()) e.properties().textures = textures;
    }
}

// State, target, timers and the rests after kills are not saved, so a reloaded creature starts out
// standing. Mesh and textures are written only where they differ from the definition, which lets
// unchanged creatures pick up a new look from it.
std::string Mob::get_staticdata(tv::Server&, tv::Entity& e) {
    tv::Table t;
    t["hp"] = e.hp();
    if (natural) {
        t["natural"] = true;
        t["idle"] = idle_;
    }
    if (!fields.empty()) {
        tv::Table f;
        for (auto& [key, value] : fields) f[key] = value;
        t["fields"] = tv::Value(std::move(f));
    }
    // Handlers change the look (a shorn sheep); it comes back with the creature.
    if (e.properties().mesh != def_->mesh) t["mesh"] = e.properties().mesh;
    if (e.properties().textures != def_->textures) {
        tv::Table list;
        for (auto& tex : e.properties().textures) list.push(tex);
        t["textures"] = tv::Value(std::move(list));
    }
    auto text = tv::serialize(tv::Value(std::move(t)));
    return text ? *text : "";
}

// Entering "attack" or "follow" keeps the old target, so callers set target_ along with the state;
// other states clear it.
void Mob::set_state(const std::string& state) {
    state_ = state;
    if (state != "attack" && state != "follow") target_ = 0;
}

void Mob::show(const std::string& which) {
    if (!object || !def_->animation) return;
    const MobAnimation& a = *def_->animation;
    int start = -1, end = -1;
    double speed = a.speed_normal;
    if (which == "stand") start = a.stand_start, end = a.stand_end;
    else if (which == "walk") start = a.walk_start, end = a.walk_end;
    else if (which == "run") start = a.run_start, end = a.run_end, speed = a.speed_run;
    else if (which == "punch") start = a.punch_start, end = a.punch_end, speed = a.speed_run;
    // A creature without run frames runs with its walk frames.
    if (which == "run" && end < start) start = a.walk_start, end = a.walk_end;
    // A range that is not given leaves the animation shown before running, and animation_ keeps
    // its name.
    if (end < start || start < 0) return;
    animation_ = which;
    object->set_animation({start, end, speed, true});
}

// Only the horizontal velocity is replaced; the vertical part stays, so falls and jumps go on.
// Speed 0 stops the creature where it stands.
void Mob::walk(tv::Server& s, tv::Entity& e, double speed) {
    double yaw = e.yaw();
    tv::Vec3 v = e.velocity();
    v.x = -std::sin(yaw) * speed;
    v.z = std::cos(yaw) * speed;
    // A step up: jump when the cell ahead at the feet is solid and the one above it free.
    if (speed > 0 && e.on_ground) {
        const tv::Box& box = def_->collisionbox;
        // With the default box this is 0.5 + 0.4 = 0.9 ahead of the centre. The height p.y +
        // box[1] + 0.5 is the middle of the cell the feet stand in.
        double reach = 0.5 + std::max(box[3], -box[0]);
        tv::Vec3 p = e.pos();
        tv::Pos front = tv::round_to_node({p.x - std::sin(yaw) * reach, p.y + box[1] + 0.5, p.z + std::cos(yaw) * reach});
        // At the default gravity a speed of 5 rises 25 / 19.62, about 1.27 nodes: enough for one
        // step up.
        if (walkable_at(s, front) && !walkable_at(s, front + tv::Pos{0, 1, 0})) v.y = 5;
    }
    e.set_velocity(v);
}

// Runs once per one-second tick, so the damage values count per second. Water, lava and light add
// up, and an unloaded cell adds nothing.
void Mob::environment_damage(tv::Server& s, tv::Entity& e) {
    const tv::Box& box = def_->collisionbox;
    tv::Vec3 p = e.pos();
    tv::Pos body = tv::round_to_node({p.x, p.y + box[1] + 0.5, p.z});
    int hurt = 0;
    if (auto n = s.get_node_or_null(body)) {
        if (const tv::NodeDef* d = s.registry().node(n->name)) {
            if (tv::get_group(d->groups, "water") > 0) hurt += def_->water_damage;
            if (tv::get_group(d->groups, "lava") > 0) hurt += def_->lava_damage;
        }
    }
    if (def_->light_damage > 0)
        if (auto light = s.get_node_light(body); light && *light >= BRIGHT_LIGHT) hurt += def_->light_damage;
    if (hurt > 0) s.set_hp(e, e.hp() - hurt, {"node_damage", nullptr, ""});
}

bool Mob::sees(tv::Server& s, tv::Entity& e, tv::Object& target) const {
    return clear_between(s, e, target, LineKind::sight);
}

// Finds whom to follow, by the wielded item, or whom to attack, leaving out players in their rest
// after a kill. The sight check comes last because it is the costly one, and a hidden player never
// displaces a visible one farther off.
tv::Player* Mob::nearest_player(tv::Server& s, tv::Entity& e, bool with_follow_item) {
    tv::Player* best = nullptr;
    double best_distance = 0;
    // Only players are looked for: the search costs the players, not the crowd around.
    for (tv::Player* p : s.connected_players()) {
        if (p->hp() <= 0) continue;
        double d = tv::distance(p->pos(), e.pos());
        if (d > def_->view_range || (best && d >= best_distance)) continue;
        if (with_follow_item && p->wielded_item().name != def_->follow) continue;
        if (!with_follow_item) {
            auto rest = resting_from_.find(p->name());
            if (rest != resting_from_.end() && s.get_gametime() < rest->second) continue;
        }
        if (!sees(s, e, *p)) continue;
        best = p, best_distance = d;
    }
    return best;
}

// Counts the time without a player near and reports when the limit is reached; the caller does the
// removing. A player within range sets the count back to 0.
bool Mob::despawn_due(tv::Server& s, tv::Entity& e, double elapsed) {
    if (!natural) return false;
    double limit = s.settings().get_number("creatures_despawn_time").value_or(DEFAULT_DESPAWN_TIME);
    if (limit <= 0 || flag("tamed")) return false;
    // An empty nametag string does not count as a name.
    if (auto it = fields.find("nametag"); it != fields.end() && it->second.truthy() &&
                                          !(it->second.is_string() && it->second.as_string().empty()))
        return false;
    bool player_near = false;
    for (tv::Player* p : s.connected_players())
        if (tv::distance(p->pos(), e.pos()) <= DESPAWN_PLAYER_RANGE) player_near = true;
    idle_ = player_near ? 0 : idle_ + elapsed;
    return idle_ >= limit;
}

void Mob::chase(tv::Server& s, tv::Entity& e, tv::Object& target) {
    e.set_yaw(yaw_towards(e.pos(), target.pos()));
    if (tv::distance(e.pos(), target.pos()) > ATTACK_REACH) {
        walk(s, e, def_->run_velocity > 0 ? def_->run_velocity : def_->walk_velocity);
        show("run");
        return;
    }
    walk(s, e, 0);
    show("punch");
    // The tolerance absorbs rounding: ten steps of 0.1 add up to slightly less than 1. A blocked
    // hit leaves the timer full, so it lands once the line is clear.
    if (attack_timer_ < ATTACK_INTERVAL - 1e-9) return;
    // No hits through walls, glass or closed doors.
    if (!clear_between(s, e, target, LineKind::hit)) return;
    attack_timer_ = 0;
    tv::ToolCapabilities hit;
    hit.full_punch_interval = ATTACK_INTERVAL;
    hit.damage_groups = {{"fleshy", def_->damage}};
    tv::Vec3 dir = target.pos() - e.pos();
    double len = dir.length();
    // Both can stand at the same point, and a zero length must not be divided by.
    if (len > 0) dir = dir * (1.0 / len);
    // The target's armor groups decide what the hit does.
    tv::Player* player = target.as_player();
    std::string name = player ? player->name() : "";
    int hp_before = target.hp();
    int damage = s.punch_object(target, &e, ATTACK_INTERVAL, hit, dir);
    // The kill is judged from the health before the hit, since the player may already be back with
    // full health. A kill at game time 1000 rests until 1300, and "stand" drops the target.
    if (player && hp_before > 0 && damage >= hp_before) {
        resting_from_[name] = s.get_gametime() + KILL_REST;
        set_state("stand");
    }
}

void Mob::follow(tv::Server& s, tv::Entity& e, tv::Object& target) {
    e.set_yaw(yaw_towards(e.pos(), target.pos()));
    bool close = tv::distance(e.pos(), target.pos()) <= ATTACK_REACH;
    walk(s, e, close ? 0 : def_->walk_velocity);
    show(close ? "stand" : "walk");
}

// Called once per second outside attack and follow: one time in four it turns to a random
// direction, one time in three it switches between walking and standing.
void Mob::wander(tv::Server& s, tv::Entity& e) {
    tv::Rng& rng = s.random();
    if (rng.range(1, 4) == 1) e.set_yaw(rng.unit() * 2 * std::numbers::pi);
    if (rng.range(1, 3) == 1) set_state(state_ == "walk" ? "stand" : "walk");
}

void Mob::on_step(tv::Server& s, tv::Entity& e, double dtime) {
    object = &e;
    attack_timer_ += dtime;
    tick_timer_ += dtime;
    bool tick = tick_timer_ >= 1 - 1e-9;
    if (tick) {
        // The real time passed, which can exceed one second after a long step, so the idle count
        // stays right.
        double elapsed = tick_timer_;
        tick_timer_ = 0;
        if (despawn_due(s, e, elapsed)) {
            s.remove_object(e.id());
            return;
        }
        environment_damage(s, e);
        // The damage may have killed and removed the creature, and nothing below may act on it
        // then.
        if (e.removed()) return;
        if (!def_->sounds.random.empty() && s.random().range(1, 20) == 1) {
            tv::SoundParams at;
            at.object = e.id();
            at.max_hear_distance = 16;
            s.sound_play({def_->sounds.random}, at);
        }
    }

    bool fights = def_->attack_type == "dogfight" && def_->damage > 0;
    if (state_ == "attack" || state_ == "follow") {
        // The target is kept as an id and looked up each step, because the player may have left
        // since the last one.
        tv::Object* t = s.get_object(target_);
        tv::Player* p = t ? t->as_player() : nullptr;
        // Distance, health and the held item are checked each step, but sight only on the tick, to
        // save line checks.
        bool lost = !p || p->hp() <= 0 || tv::distance(p->pos(), e.pos()) > def_->view_range ||
                    (state_ == "follow" && p->wielded_item().name != def_->follow) || (tick && !sees(s, e, *p));
        if (lost) set_state("stand");
    }
    // Attack is tried before follow, so a monster that is following still turns on a player it may
    // attack.
    if (state_ != "attack" && def_->type == "monster" && fights)
        if (tv::Player* p = nearest_player(s, e, false)) set_state("attack"), target_ = p->id();
    if (state_ != "attack" && state_ != "follow" && !def_->follow.empty())
        if (tv::Player* p = nearest_player(s, e, true)) set_state("follow"), target_ = p->id();

    if (state_ == "attack") {
        // The lookup cannot be null: the target was either confirmed above in this same step or
        // just picked from the connected players.
        chase(s, e, *s.get_object(target_));
        return;
    }
    if (state_ == "follow") {
        follow(s, e, *s.get_object(target_));
        return;
    }
    // Choices are made once a second, but walk() runs each step so that steps up are noticed in
    // time.
    if (tick) wander(s, e);
    walk(s, e, state_ == "walk" ? def_->walk_velocity : 0);
    show(state_ == "walk" ? "walk" : "stand");
}

bool Mob::on_punch(tv::Server&, tv::Entity&, tv::Object* puncher, double, const tv::ToolCapabilities&, tv::Vec3,
                   int) {
    // A creature that fights turns on the player who hit it, a peaceful one included.
    bool fights = def_->attack_type == "dogfight" && def_->damage > 0;
    // Neither the rest after a kill nor the view range is checked here; on_step drops the target
    // again if it is out of range.
    if (fights && puncher && puncher->is_player()) {
        set_state("attack");
        target_ = puncher->id();
    }
    return false;  // the engine applies the damage through the creature's armor
}

void Mob::on_rightclick(tv::Server& s, tv::Entity&, tv::Object* clicker) {
    tv::Player* p = clicker ? clicker->as_player() : nullptr;
    if (p && def_->on_rightclick) def_->on_rightclick(s, *this, *p);
}

bool Mob::on_death(tv::Server& s, tv::Entity& e, tv::Object*) {
    tv::Rng& rng = s.random();
    for (const MobDrop& d : def_->drops) {
        if (d.chance > 1 && rng.range(1, d.chance) != 1) continue;
        // A max below min counts as min: min 2 with the default max 1 drops 2.
        int count = int(rng.range(d.min, std::max(d.min, d.max)));
        if (count > 0) s.add_item(e.pos(), tv::ItemStack(d.name, count));
    }
    return false;
}

}  // namespace creatures
