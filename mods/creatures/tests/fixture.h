#pragma once
// A world with the base game and a small package of test creatures, natural spawning off
// unless a test turns it on.
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "mods/creatures/creatures.h"
#include "mods/creatures/tests/world_objects.h"

namespace creatures_test {

using creatures::MobDef;

// Two nodes tall, centred on its position, as the themed creatures are.
inline MobDef brute() {
    MobDef d;
    d.type = "monster";
    d.hp_max = 20;
    d.collisionbox = {-0.4, -1, -0.4, 0.4, 1, 0.4};
    d.mesh = "brute.x";
    d.textures = {"brute.png"};
    d.view_range = 10;
    d.walk_velocity = 1;
    d.run_velocity = 2;
    d.damage = 4;
    d.attack_type = "dogfight";
    d.drops = {{"default:steel_ingot", 1, 2, 3}, {"default:mese_crystal", 1000000, 1, 1}};
    d.animation = creatures::MobAnimation{.speed_normal = 15, .speed_run = 20,
                                          .stand_start = 0, .stand_end = 79,
                                          .walk_start = 168, .walk_end = 188,
                                          .run_start = 190, .run_end = 200,
                                          .punch_start = 80, .punch_end = 99};
    d.sounds.random = "grunt";
    return d;
}

// Standing on its position, drawn to apples, counting right-clicks on itself.
inline MobDef lamb() {
    MobDef d;
    d.hp_max = 5;
    d.collisionbox = {-0.4, -0.01, -0.4, 0.4, 1, 0.4};
    d.mesh = "lamb.x";
    d.textures = {"lamb.png"};
    d.armor = 200;
    d.follow = "default:apple";
    d.drops = {{"default:wood", 1, 1, 1}};
    d.on_rightclick = [](tv::Server& s, creatures::Mob& self, tv::Player& clicker) {
        self.fields["clicks"] = self.number("clicks") + 1;
        self.fields["tamed"] = true;
        self.object->properties().textures = {"lamb_shorn.png"};
        s.log(tv::LogLevel::action, clicker.name() + " clicks " + self.name);
    };
    return d;
}

// A peaceful creature that fights back.
inline MobDef bear() {
    MobDef d = lamb();
    d.follow = "";
    d.on_rightclick = nullptr;
    d.damage = 3;
    d.attack_type = "dogfight";
    d.view_range = 7;
    return d;
}

// Stays where it is; hurt by water, lava and daylight.
inline MobDef tender() {
    MobDef d = lamb();
    d.hp_max = 50;
    d.follow = "";
    d.on_rightclick = nullptr;
    d.walk_velocity = 0;
    d.water_damage = 1;
    d.lava_damage = 5;
    d.light_damage = 2;
    return d;
}

// Picked up by a right-click: the clicker gets an item, the creature goes.
inline MobDef pet() {
    MobDef d = lamb();
    d.follow = "";
    d.on_rightclick = [](tv::Server& s, creatures::Mob& self, tv::Player& clicker) {
        clicker.inventory().add_item("main", tv::ItemStack("default:apple"));
        s.remove_object(self.object->id());
    };
    return d;
}

inline tv::PackageDef mob_package() {
    return tv::testing::test_package("mobtest", [](tv::Server& s) {
        creatures::register_mob(s, "mobtest:brute", brute());
        creatures::register_mob(s, "mobtest:lamb", lamb());
        creatures::register_mob(s, "mobtest:bear", bear());
        creatures::register_mob(s, "mobtest:tender", tender());
        creatures::register_mob(s, "mobtest:pet", pet());
        creatures::register_spawn(s, "mobtest:lamb", {"default:dirt_with_grass"}, 15, 8, 1, 2, 20);
        creatures::register_spawn(s, "mobtest:brute", {"default:stone"}, 3, -1, 1, 3, 31000);
    }, {"default"});
}

using Settings = std::vector<std::pair<std::string, std::string>>;

// Blocks x, y, z -16 to 31 are loaded (a player who joined and left loaded them); y 0 is
// a stone floor from -8 to 8. With nobody connected periodic rules run on every loaded block.
inline std::unique_ptr<tv::testing::TestWorld> mob_world(Settings extra = {}) {
    auto packages = terravox::catalogue();
    packages.push_back(mob_package());
    Settings settings{{"mg_name", "singlenode"}, {"seed", "3"}, {"random_seed", "11"}, {"creatures_spawn", "false"}};
    for (auto& kv : extra) settings.push_back(kv);
    auto w = std::make_unique<tv::testing::TestWorld>(packages, std::vector<std::string>{"default", "mobtest"}, settings);
    EXPECT_TRUE(w->started());
    w->run("join keeper\ntp keeper 0 1 -12\nleave keeper");
    for (int x = -8; x <= 8; ++x)
        for (int z = -8; z <= 8; ++z) w->server().set_node({x, 0, z}, tv::Node{"default:stone"});
    return w;
}

inline tv::Entity* add(tv::testing::TestWorld& w, const std::string& name, tv::Vec3 at, const std::string& data = "") {
    tv::Entity* e = w.server().add_entity(at, name, data);
    EXPECT_NE(e, nullptr) << name;
    return e;
}

}  // namespace creatures_test
