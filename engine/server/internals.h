#pragma once
// The engine's own state inside a Server, one area each. Each area defines its struct in
// its own folder; only this header knows them all.
#include <memory>
#include "engine/server/server.h"

namespace tv {

struct SchedulerArea;   // engine/sim: step callbacks, delayed calls, node timers, periodic rules, callbacks lists
struct StorageArea;     // engine/map: databases and the world folder
struct PlayerArea;      // engine/players: players, actions, inventories, crafting, protection
struct FormArea;        // engine/forms: shown forms, chat, sounds
struct EntityArea;      // engine/players: entities, physics, falling and attached nodes
struct LightArea;       // engine/sim: light
struct LiquidArea;      // engine/sim: liquid flow

struct Server::Internals {
    std::unique_ptr<SchedulerArea> sched;
    std::unique_ptr<StorageArea> storage;
    std::unique_ptr<PlayerArea> players;
    std::unique_ptr<FormArea> forms;
    std::unique_ptr<EntityArea> entities;
    std::unique_ptr<LightArea> light;
    std::unique_ptr<LiquidArea> liquids;
    std::unique_ptr<MapGenerator> mapgen;
    Internals();
    ~Internals();
};

}  // namespace tv
