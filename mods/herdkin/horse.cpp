// Rideable horses: mounting, steering, leaping, coasting to a stop, and their save string.
#include <cmath>
#include <numbers>
#include "engine/core/serialize.h"
#include "mods/herdkin/init.h"

namespace herdkin {

namespace {

// Drives an entity from its rider's keys and the ground under it. A click attaches a player and
// records the name in driver; on_step then measures the speed v afresh, applies keys and friction,
// and writes yaw, velocity and acceleration back to the entity. The node half a unit below its
// position decides whether it rolls, rises, falls or stops. Between sessions just v is kept, as
// text.
double sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// Yaw 0 points along +x and a quarter turn along +z; a negative speed gives the opposite
// direction.
tv::Vec3 along_yaw(double yaw, double speed, double vertical) {
    return {std::cos(yaw) * speed, vertical, std::sin(yaw) * speed};
}

const tv::NodeDef* def_at(tv::Server& s, tv::Vec3 p) { return s.registry().node(s.get_node(tv::round_to_node(p)).name); }

// Soil, sand and the like: the only ground a horse moves over.
bool is_ground(tv::Server& s, tv::Vec3 p) {
    const tv::NodeDef* d = def_at(s, p);
    return d && tv::get_group(d->groups, "crumbly") != 0;
}

// A node without a definition (or not loaded) stops the horse as a solid one would.
bool is_walkable(tv::Server& s, tv::Vec3 p) {
    const tv::NodeDef* d = def_at(s, p);
    return !d || d->walkable || s.get_node(tv::round_to_node(p)).name == "ignore";
}

}  // namespace

void Horse::on_activate(tv::Server&, tv::Entity& e, const std::string& staticdata, double) {
    e.set_armor_groups({{"immortal", 1}});
    if (staticdata.empty()) return;
    char* end = nullptr;
    double value = std::strtod(staticdata.c_str(), &end);
    // The whole string must be a finite number: "3.25" is taken, while "fast", "3x" or "inf" leave
    // v at 0.
    if (end && *end == '\0' && std::isfinite(value)) v = value;
}

std::string Horse::get_staticdata(tv::Server&, tv::Entity&) { return tv::format_number(v); }

void Horse::dismount(tv::Server& s) {
    if (tv::Player* p = driver.empty() ? nullptr : s.get_player(driver)) s.detach_object(*p);
    driver.clear();
}

void Horse::on_rightclick(tv::Server& s, tv::Entity& e, tv::Object* clicker) {
    tv::Player* p = clicker ? clicker->as_player() : nullptr;
    if (!p) return;
    if (!driver.empty() && driver == p->name()) {
        dismount(s);
        return;
    }
    if (!driver.empty()) return;  // somebody else rides it
    if (!s.attach_object(*p, e, "", {0, 5, 0}, {0, 0, 0})) return;
    // Set only once the attachment has succeeded, so a refused one leaves the horse free.
    driver = p->name();
    e.set_yaw(p->look_yaw());
}

bool Horse::on_punch(tv::Server& s, tv::Entity& e, tv::Object* puncher, double, const tv::ToolCapabilities&, tv::Vec3,
                     int) {
    // The rider gets off first, so nobody is left sitting on nothing.
    dismount(s);
    s.remove_object(e.id());
    if (tv::Player* p = puncher ? puncher->as_player() : nullptr) give_or_drop(s, *p, tv::ItemStack(name_));
    return true;
}

void Horse::on_step(tv::Server& s, tv::Entity& e, double dtime) {
    // A rider who left or got off some other way no longer drives.
    if (!driver.empty()) {
        tv::Player* p = s.get_player(driver);
        // Only the name is cleared, since the player is gone or no longer attached here.
        if (!p || p->attachment().parent_id != e.id()) driver.clear();
    }
    tv::Vec3 vel = e.velocity();
    // The size comes from the real velocity, so a collision that slowed the horse also lowers v.
    // hypot has no direction, hence the sign of the old v; from v = 0 the result is 0.
    v = std::hypot(vel.x, vel.z) * sign(v);

    if (tv::Player* p = driver.empty() ? nullptr : s.get_player(driver)) {
        const tv::PlayerControls& keys = p->controls();
        // Mostly a fixed angle per step: at dtime 0.1 it is 1.1 * pi / 120, about 0.029 radians.
        double turn = std::numbers::pi / 120 + dtime * std::numbers::pi / 120;
        if (keys.up) v += push_;
        if (keys.down) v -= 0.1;
        if (keys.left) e.set_yaw(e.yaw() + turn);
        if (keys.right) e.set_yaw(e.yaw() - turn);
        if (keys.jump && is_ground(s, e.pos() - tv::Vec3{0, 0.5, 0})) {
            tv::Vec3 at = e.pos();
            e.set_pos({at.x, std::floor(at.y) + 4, at.z});
            e.set_velocity(along_yaw(e.yaw(), v, 0));
        }
    }

    double before = sign(v);
    v -= HORSE_FRICTION * before;
    // Friction that reaches or passes zero stops the horse instead of reversing it: 0.01 - 0.02 =
    // -0.01 changes sign. At v = 0 both signs are 0, so a standing horse goes on to the ground
    // checks.
    if (sign(v) != before) {
        e.set_velocity({0, 0, 0});
        v = 0;
        return;
    }
    if (std::fabs(v) > HORSE_TOP_SPEED) v = HORSE_TOP_SPEED * sign(v);

    // Standing at y = 0.5 on node 0, this gives y = 0, which rounds to the node underfoot.
    tv::Vec3 q = e.pos() - tv::Vec3{0, 0.5, 0};
    double up = e.velocity().y;
    if (!is_ground(s, q)) {
        // A solid node that is not crumbly, such as stone, cancels the speed; over air v is kept
        // while it falls.
        if (is_walkable(s, q)) v = 0;
        e.set_acceleration({0, -10, 0});
        e.set_velocity(along_yaw(e.yaw(), v, up));
    } else if (is_ground(s, q + tv::Vec3{0, 1, 0})) {
        // Sunk into the ground: it rises out of it.
        e.set_acceleration({0, 3, 0});
        // Upward speed is capped at 2; one still sinking gets the stronger upward push.
        double rise = std::min(up, 2.0);
        if (rise < 0) e.set_acceleration({0, 10, 0});
        e.set_velocity(along_yaw(e.yaw(), v, rise));
    } else {
        e.set_acceleration({0, 0, 0});
        if (std::fabs(up) < 1) {
            tv::Vec3 at = e.pos();
            // Small vertical drift is removed by settling on the node's top: y = 0.51 becomes 0.5.
            e.set_pos({at.x, std::floor(at.y) + 0.5, at.z});
            e.set_velocity(along_yaw(e.yaw(), v, 0));
        } else {
            e.set_velocity(along_yaw(e.yaw(), v, up));
        }
    }
}

// The name serves twice: as the entity type and, through the Horse built here, as the item a punch
// gives back.
void register_horse(tv::Server& s, const std::string& name, const std::string& texture, double push) {
    tv::EntityDef def;
    def.name = name;
    tv::ObjectProperties& p = def.initial_properties;
    p.physical = true;
    p.collisionbox = {-0.4, -0.01, -0.4, 0.4, 1, 0.4};
    p.selectionbox = p.collisionbox;
    p.visual = "mesh";
    p.mesh = "mobs_horseh1.x";
    p.visual_size = {1, 1};
    p.stepheight = 1.1;
    p.textures = {texture};
    p.static_save = true;
    def.create = [name, push] { return std::make_unique<Horse>(name, push); };
    s.registry().register_entity(std::move(def));
}

}  // namespace herdkin
