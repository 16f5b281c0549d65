/*
 * Builds a small test world and checks what the creature packages registered in it, one expected
 * row at a time. themed_world starts the server, loads the blocks around the origin and only then
 * lays the floor. The expect_ helpers take that world with a Row and compare it with three places:
 * the creature framework's definitions, the server's item and node registry, and the scheduler's
 * periodic rules. Rules are found by label alone, so the label strings built here must stay equal
 * to those built at registration.
 */
#pragma once
// A world with the base game and both themed creature packages, natural spawning off.
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"
#include "engine/testing/test_world.h"
#include "mods/creatures/creatures.h"
#include "mods/creatures/tests/world_objects.h"
#include "mods/nokt/themed.h"

namespace nokt_test {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Blocks x, y, z -16 to 15 are loaded (few, as periodic rules visit every loaded block),
// nobody is connected; y 0 is a stone floor from -8 to 8. A player who joins loads more.
inline std::unique_ptr<tv::testing::TestWorld> themed_world(Settings extra = {}) {
    // Both seeds are fixed so that runs start from the same settings. Entries in `extra` are
    // appended after these, so a key given again is listed twice, with the caller's entry last.
    Settings settings{{"mg_name", "singlenode"}, {"seed", "5"}, {"random_seed", "17"}, {"creatures_spawn", "false"}};
    for (auto& kv : extra) settings.push_back(kv);
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(),
                                                       std::vector<std::string>{"default", "nokt", "nokt2"}, settings);
    // Not ASSERT_TRUE: gtest's fatal assertions return without a value and do not compile in a
    // function that returns one. A failed start is therefore recorded and the set-up still goes
    // on.
    EXPECT_TRUE(w->started());
    // One position in each of the eight blocks that meet at the origin: on each axis -1 lies in
    // the block from -16 to -1, and 1 in the block from 0 to 15.
    for (int x : {-1, 1})
        for (int y : {-1, 1})
            for (int z : {-1, 1}) w->run("load " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    // Comes after the loads, so that all 17 x 17 positions written lie in loaded blocks.
    for (int x = -8; x <= 8; ++x)
        for (int z = -8; z <= 8; ++z) w->server().set_node({x, 0, z}, tv::Node{"default:stone"});
    return w;
}

using creatures_test::all_of;
using creatures_test::count_items;

// One name per creature, so two of a kind give two equal entries. Objects that mob_of does not
// recognise are skipped before as_entity is dereferenced.
inline std::vector<std::string> creature_names(tv::testing::TestWorld& w) {
    std::vector<std::string> out;
    for (tv::Object* o : w.server().objects_inside_radius({0, 0, 0}, 1000))
        if (creatures::mob_of(o)) out.push_back(o->as_entity()->name());
    return out;
}

// Gives the first rule with this label, or nullptr. The pointer leads into the scheduler's own
// list, so use it while the world lives and do not keep it across further rule registrations.
inline const tv::AbmDef* rule_labelled(tv::testing::TestWorld& w, const std::string& label) {
    for (auto& abm : w.server().in->sched->abms)
        if (abm.def.label == label) return &abm.def;
    return nullptr;
}

// Expected values for one creature. Rows are filled by position, in the same field order as
// nokt::ThemedCreature; the five neighbouring ints would compile just as well if swapped, so keep
// the two orders alike.
struct Row {
    const char* name;
    const char* display;
    int hp_max, damage, armor, lava_damage, light_damage;
    bool natural;
    const char* spawn_item;
    const char* item_image;
    const char* spawner;
    const char* tile;
    int light_cap;
};

// A row's creature as the framework holds it, and its natural spawn rule.
inline void expect_creature(tv::testing::TestWorld& w, const Row& r) {
    const creatures::MobDef* d = creatures::mob_def(w.server(), r.name);
    // A fatal failure leaves only this helper; a caller looping over rows goes on with the next
    // one.
    ASSERT_NE(d, nullptr) << r.name;
    EXPECT_NE(w.server().registry().entity(r.name), nullptr) << r.name;
    EXPECT_EQ(d->type, "monster");
    EXPECT_EQ(d->attack_type, "dogfight");
    EXPECT_EQ(d->hp_max, r.hp_max) << r.name;
    EXPECT_EQ(d->damage, r.damage) << r.name;
    EXPECT_EQ(d->armor, r.armor) << r.name;
    EXPECT_EQ(d->lava_damage, r.lava_damage) << r.name;
    EXPECT_EQ(d->light_damage, r.light_damage) << r.name;
    EXPECT_EQ(d->water_damage, 0);
    // The extra parentheses are needed because the preprocessor does not group by braces: without
    // them the commas inside would split the macro's arguments.
    EXPECT_EQ(d->collisionbox, (tv::Box{-0.4, -1, -0.4, 0.4, 1, 0.4}));
    EXPECT_EQ(d->mesh, "human.x");
    // The texture is named after the part behind the colon: "nokt2:snarlet" has its colon at 5,
    // substr(6) gives "snarlet", and the file is "snarlet.png".
    std::string own = std::string(r.name).substr(std::string(r.name).find(':') + 1) + ".png";
    EXPECT_EQ(d->textures, std::vector<std::string>{own});
    EXPECT_TRUE(d->makes_footstep_sound);
    EXPECT_EQ(d->view_range, 15);
    EXPECT_EQ(d->walk_velocity, 1);
    EXPECT_EQ(d->run_velocity, 1.5);
    // Fatal, because the lines below index drops[0].
    ASSERT_EQ(d->drops.size(), 1u);
    EXPECT_EQ(d->drops[0].name, "default:steel_ingot");
    EXPECT_EQ(d->drops[0].chance, 20);
    EXPECT_EQ(d->drops[0].min, 6);
    EXPECT_EQ(d->drops[0].max, 6);
    EXPECT_EQ(d->visual, "mesh");
    EXPECT_EQ(d->visual_size, (std::array<double, 2>{1, 1}));
    EXPECT_EQ(d->drawtype, "front");
    ASSERT_TRUE(d->animation.has_value());
    const creatures::MobAnimation& a = *d->animation;
    EXPECT_EQ(a.speed_normal, 15);
    EXPECT_EQ(a.speed_run, 15);
    EXPECT_EQ((std::array<int, 8>{a.stand_start, a.stand_end, a.walk_start, a.walk_end, a.run_start, a.run_end,
                                  a.punch_start, a.punch_end}),
              (std::array<int, 8>{0, 79, 168, 188, 168, 188, 0, 79}))
        << r.name;
    EXPECT_EQ(d->sounds.random, "scream");
    EXPECT_EQ(d->allience, "animatronic");
    EXPECT_FALSE(d->on_rightclick);
    // Its natural spawn rule, only for the four that appear by themselves.
    const tv::AbmDef* natural = rule_labelled(w, std::string("spawn ") + r.name);
    // Checks both directions: a missing rule fails a natural row, and an existing rule fails a row
    // that must not spawn by itself.
    EXPECT_EQ(natural != nullptr, r.natural) << r.name;
    // The check above does not stop the function, so the pointer may still be null here.
    if (natural) {
        EXPECT_EQ(natural->nodenames, (std::vector<std::string>{"default:dirt_with_grass", "default:dirt",
                                                                 "default:stone", "default:sand",
                                                                 "default:desert_sand"}));
        EXPECT_EQ(natural->chance, 900);
    }
}

// A row's spawn item, spawner node and spawner rule.
inline void expect_item_and_spawner(tv::testing::TestWorld& w, const Row& r) {
    auto& reg = w.server().registry();
    const tv::ItemDef* item = reg.item(r.spawn_item);
    ASSERT_NE(item, nullptr) << r.spawn_item;
    EXPECT_EQ(item->type, tv::ItemType::craft);
    EXPECT_EQ(item->description, std::string("Spawn ") + r.display);
    EXPECT_EQ(item->inventory_image, r.item_image);
    EXPECT_EQ(item->stack_max, 99);
    EXPECT_FALSE(item->liquids_pointable);
    // Only tests that a callback is set; it is not called.
    EXPECT_TRUE(item->on_place);
    const tv::NodeDef* node = reg.node(r.spawner);
    ASSERT_NE(node, nullptr) << r.spawner;
    EXPECT_EQ(node->description, std::string(r.display) + " Spawner");
    EXPECT_EQ(node->tiles, std::vector<std::string>{r.tile});
    EXPECT_EQ(node->paramtype, "light");
    EXPECT_EQ(node->drawtype, "allfaces");
    EXPECT_TRUE(node->is_ground_content);
    EXPECT_EQ(node->groups, (tv::Groups{{"cracky", 1}, {"level", 1}}));
    ASSERT_TRUE(node->drop.has_value());
    EXPECT_EQ(node->drop->item, "default:steel_ingot");
    // The spawner node has no callbacks of its own; its periodic rule does the work.
    EXPECT_FALSE(node->on_construct || node->on_rightclick || node->on_punch);
    // This rule exists only if "only_peaceful_mobs" was off when the package loaded, so a world
    // made with that setting on fails at the next line.
    const tv::AbmDef* rule = rule_labelled(w, std::string("spawner ") + r.spawner);
    ASSERT_NE(rule, nullptr) << r.spawner;
    EXPECT_EQ(rule->nodenames, std::vector<std::string>{r.spawner});
    EXPECT_TRUE(rule->neighbors.empty());
    EXPECT_EQ(rule->interval, 2.0);
    EXPECT_EQ(rule->chance, 20);
}

}  // namespace nokt_test
