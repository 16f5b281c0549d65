#pragma once
// The engine's own state inside a Server, one area each. Each area defines its struct in
// its own folder; only this header knows them all.
#include <memory>
#include "engine/map/storage.h"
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

// Hooks between areas: the spine (engine/server) calls these at the named moments; each is
// defined by the area named beside it.
namespace tv {

// engine/map (storage): open the world's databases (refusing damaged or foreign files),
// load and save blocks, players and world.mt.
bool storage_open(Server&, std::string* error);
std::unique_ptr<MapBlock> storage_load_block(Server&, Pos blockpos);  // nullptr: not stored
void storage_save_block(Server&, MapBlock&);                          // inside the open batch
void storage_begin(Server&);
bool storage_commit(Server&);
void storage_close(Server&);
std::optional<PlayerRecord> storage_load_player(Server&, const std::string& name);
bool storage_save_player(Server&, const PlayerRecord&);

// engine/mapgen: fill a new block (and its chunk); false when generation is off.
bool mapgen_generate_block(Server&, Pos blockpos);

// engine/players (entities): a block was loaded or is about to be saved or unloaded.
void entities_block_loaded(Server&, MapBlock&);
void entities_block_saving(Server&, MapBlock&, bool unloading);
void entities_step(Server&, double dtime);
void players_step(Server&, double dtime);
void players_save_all(Server&);
void players_shutdown(Server&);

// engine/sim (light, liquids): a node changed; a block was generated or loaded.
void light_node_changed(Server&, Pos p, const NodeDef& olddef, const NodeDef& newdef);
void light_block_loaded(Server&, MapBlock&);
void light_area_generated(Server&, Pos minp, Pos maxp);
void liquids_node_changed(Server&, Pos p);
void liquids_step(Server&, double dtime);

}  // namespace tv

namespace tv {
// engine/players (entities): the engine's own entity types ("__builtin:item",
// "__builtin:falling_node"), registered before any package loads.
void register_builtin_entities(Server&);
}  // namespace tv
