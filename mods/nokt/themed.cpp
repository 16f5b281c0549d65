/*
 * Turns one table row into a creature, its spawn item, its spawner node and the rules that add it
 * to the world. register_themed drives the registration, passing the creature definition to the
 * framework through the calling package's table. Later there are two ways in: a player places the
 * item, which adds the creature directly, or the spawner's rule fires and spawner_action first
 * tests players, crowding, air, light and time. Both callbacks hold copies of the name and light
 * limit, so they do not depend on the row after registration.
 */
#include "mods/nokt/themed.h"

namespace nokt {

// Health, damage, armor, lava damage and light damage come from the row; the rest is common to the
// themed creatures. The texture name is cut from the creature's name, "nokt2:snarlet" giving
// "snarlet.png", so renaming a creature also changes the image it needs.
creatures::MobDef themed_mob(const ThemedCreature& row) {
    std::string short_name = std::string(row.name).substr(std::string(row.name).find(':') + 1);
    creatures::MobAnimation frames;
    frames.speed_normal = 15;
    frames.speed_run = 15;
    frames.stand_start = 0, frames.stand_end = 79;
    frames.walk_start = 168, frames.walk_end = 188;
    frames.run_start = 168, frames.run_end = 188;
    frames.punch_start = 0, frames.punch_end = 79;
    // Designated initialisers must follow the order in which MobDef declares its fields, so a new
    // entry cannot go just anywhere.
    return creatures::MobDef{
        .type = "monster",
        .hp_max = row.hp_max,
        .collisionbox = {-0.4, -1, -0.4, 0.4, 1, 0.4},
        .visual = "mesh",
        .mesh = "human.x",
        .textures = {short_name + ".png"},
        .visual_size = {1, 1},
        .makes_footstep_sound = true,
        .view_range = 15,
        .walk_velocity = 1,
        .run_velocity = 1.5,
        .damage = row.damage,
        .attack_type = "dogfight",
        .armor = row.armor,
        .drops = {{"default:steel_ingot", 20, 6, 6}},
        .drawtype = "front",
        .water_damage = 0,
        .lava_damage = row.lava_damage,
        .light_damage = row.light_damage,
        .animation = frames,
        .sounds = {"scream"},
        .follow = "",
        .on_rightclick = {},
        .allience = "animatronic",
    };
}

namespace {

void register_spawn_item(tv::Server& s, const ThemedCreature& row) {
    tv::ItemDef item;
    item.name = row.spawn_item;
    item.description = std::string("Spawn ") + row.display_name;
    item.inventory_image = row.item_image;
    item.liquids_pointable = false;
    item.stack_max = 99;
    std::string creature = row.name;
    item.on_place = [creature](tv::Server& server, tv::ItemStack stack, tv::Player*,
                               const tv::PointedThing& pt) -> std::optional<tv::ItemStack> {
        if (!pt.is_node()) return std::nullopt;
        // The creature's box reaches 1 below its position, hence the extra node of height: with
        // `above` at y 1 it is added at y 2 and its lower edge is at 1.
        tv::Pos at = pt.above + tv::Pos{0, 1, 0};
        // Where no creature can be added (not loaded) the item is not used up.
        if (!server.add_entity(tv::to_vec(at), creature)) return std::nullopt;
        // The setting is read at each use, not captured at registration.
        if (!server.settings().get_bool("creative_mode")) stack.take_item(1);
        return stack;
    };
    s.registry().register_craftitem(std::move(item));
}

void register_spawner(tv::Server& s, const ThemedCreature& row, bool spawners_work) {
    tv::NodeDef node;
    node.name = row.spawner;
    node.description = std::string(row.display_name) + " Spawner";
    node.paramtype = "light";
    node.drawtype = "allfaces";
    node.is_ground_content = true;
    node.tiles = {row.spawner_tile};
    node.groups = {{"cracky", 1}, {"level", 1}};
    node.drop = tv::Drop::of("default:steel_ingot");
    s.registry().register_node(std::move(node));
    // The node is registered before this return, so it exists even when spawners do not work; only
    // its rule is left out.
    if (!spawners_work) return;
    tv::AbmDef rule;
    rule.label = std::string("spawner ") + row.spawner;
    rule.nodenames = {row.spawner};
    rule.interval = 2.0;
    rule.chance = 20;
    std::string creature = row.name;
    int cap = row.light_cap;
    rule.action = [creature, cap](tv::Server& server, tv::Pos p, const tv::Node&, int, int) {
        spawner_action(server, creature, cap, p);
    };
    s.register_abm(std::move(rule));
}

}  // namespace

// Any failed test ends this firing with nullptr, and add_entity itself may also give nullptr.
// Creatures are counted by exact name, so spawners of different creatures do not hold each other
// back, while nearby ones of the same creature do. With 7 in range an eighth may be added; with 8
// nothing is.
tv::Entity* spawner_action(tv::Server& s, const std::string& creature, int light_cap, tv::Pos spawner) {
    bool player_near = false;
    int count = 0;
    for (tv::Object* o : s.objects_inside_radius(tv::to_vec(spawner), SPAWNER_PLAYER_RANGE)) {
        if (o->is_player()) player_near = true;
        else if (tv::Entity* e = o->as_entity(); e && e->name() == creature) ++count;
    }
    if (!player_near || count >= SPAWNER_CREATURE_LIMIT) return nullptr;
    // The search is centred one node along x from the spawner. Only the one position found is
    // examined: if it fails a test below, no other is tried.
    auto air = s.find_node_near(spawner + tv::Pos{1, 0, 0}, SPAWNER_AIR_RADIUS, {"air"});
    if (!air) return nullptr;
    auto light = s.get_node_light(*air);
    // The limit itself is still allowed: with a cap of 8, light 8 passes and 9 does not. A
    // position without a light value is refused.
    if (!light || *light > light_cap) return nullptr;
    // The creature is two nodes tall, so the node above must be air too.
    if (s.get_node(*air).name != "air" || s.get_node(*air + tv::Pos{0, 1, 0}).name != "air") return nullptr;
    // Above ground spawners work only at night.
    double t = s.get_timeofday();
    // Both time bounds are exclusive and the height test is on the spawner, not the air found: at
    // time 0.5 a spawner at y 1 is refused, one at y 0 is not.
    if (t > 0.2 && t < 0.805 && spawner.y > 0) return nullptr;
    return s.add_entity(tv::to_vec(*air), creature);
}

void register_themed(tv::Server& s, const CreatureTable& table, const ThemedCreature& row, bool spawners_work) {
    table.register_mob(s, row.name, themed_mob(row));
    // Without this flag the creature still gets its item and spawner. Of the numbers passed, 900
    // becomes the rule's chance.
    if (row.natural_spawn)
        table.register_spawn(s, row.name,
                             {"default:dirt_with_grass", "default:dirt", "default:stone", "default:sand",
                              "default:desert_sand"},
                             3, -1, 900, 3, 31000);
    register_spawn_item(s, row);
    register_spawner(s, row, spawners_work);
}

}  // namespace nokt
