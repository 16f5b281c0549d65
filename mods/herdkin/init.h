#pragma once
// Twelve animals on the creature framework: farm and wild animals that roam, follow wheat,
// give meat, wool and milk and can be picked up; a wolf and a bear that fight; the beehive;
// the animal foods; and three rideable horses, entities of their own.
#include <string>
#include <vector>
#include "engine/server/package.h"
#include "engine/server/server.h"
#include "mods/creatures/creatures.h"

namespace herdkin {

tv::PackageDef package();

void register_mob(tv::Server&, const std::string& name, creatures::MobDef def);
void register_spawn(tv::Server&, const std::string& name, std::vector<std::string> nodes, int max_light,
                    int min_light, int chance, int active_object_count, int max_height);

// Items a player earns from an animal go to "main"; what does not fit drops at the player.
void give_or_drop(tv::Server&, tv::Player&, const tv::ItemStack&);

// A rideable horse (the entity types herdkin:horseh1, herdkin:horsepegh1, herdkin:horsearah1).
class Horse : public tv::EntityLogic {
public:
    Horse(std::string name, double push) : name_(std::move(name)), push_(push) {}
    std::string driver;  // the riding player's name; "" for none
    double v = 0;        // forward speed along the yaw, nodes per second; negative backwards

    void on_activate(tv::Server&, tv::Entity&, const std::string& staticdata, double dtime_s) override;
    void on_step(tv::Server&, tv::Entity&, double dtime) override;
    bool on_punch(tv::Server&, tv::Entity&, tv::Object* puncher, double time_from_last_punch,
                  const tv::ToolCapabilities& caps, tv::Vec3 dir, int damage) override;
    void on_rightclick(tv::Server&, tv::Entity&, tv::Object* clicker) override;
    std::string get_staticdata(tv::Server&, tv::Entity&) override;

private:
    void dismount(tv::Server&);
    std::string name_;
    double push_;
};

constexpr double HORSE_TOP_SPEED = 4.5;
constexpr double HORSE_FRICTION = 0.02;

// Registers the horse entity of that name (its texture and forward push).
void register_horse(tv::Server&, const std::string& name, const std::string& texture, double push);

}  // namespace herdkin
