#pragma once
// The engine's own state inside a Server, one area each. Each area defines its struct in
// its own folder; only this header knows them all.
#include <memory>
#include <set>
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

// Each area's struct is complete only in its own folder, so the pointers below destroy
// through destroy_area(T*), which the area defines beside its struct. internals.cpp holds
// fallbacks (weak symbols): `delete` for the areas whose headers it includes, and a loud
// stop for an area that made its struct without defining destroy_area. Areas create their
// member on first use: `if (!s.in->players) s.in->players = std::make_unique<PlayerArea>();`
void destroy_area(SchedulerArea*);
void destroy_area(StorageArea*);
void destroy_area(PlayerArea*);
void destroy_area(FormArea*);
void destroy_area(EntityArea*);
void destroy_area(LightArea*);
void destroy_area(LiquidArea*);
void destroy_area(MapGenerator*);

template <class T>
struct AreaDeleter {
    AreaDeleter() = default;
    AreaDeleter(std::default_delete<T>) {}  // so that make_unique<T>() assigns
    void operator()(T* p) const { destroy_area(p); }
};
template <class T> using AreaPtr = std::unique_ptr<T, AreaDeleter<T>>;

struct Server::Internals {
    AreaPtr<SchedulerArea> sched;
    AreaPtr<StorageArea> storage;
    AreaPtr<PlayerArea> players;
    AreaPtr<FormArea> forms;
    AreaPtr<EntityArea> entities;
    AreaPtr<LightArea> light;
    AreaPtr<LiquidArea> liquids;
    AreaPtr<MapGenerator> mapgen;

    // The spine's own state.
    WorldMeta world;                 // world.mt as read at start; saved with gametime and timeofday
    double save_timer = 0;           // seconds since the last periodic save of dirty blocks
    bool started = false;            // start() got past storage_open: shutdown must close it
    std::set<std::string> bad_settings_logged;   // "key=value" already reported
    int loading_for_players = 0;     // > 0: blocks loaded or generated now are for players
    double unload_timer = 0;         // seconds since the last look for unused blocks
    Internals();
    ~Internals();
};

}  // namespace tv

// Hooks between areas: the spine (engine/server) calls these at the named moments; each is
// defined by the area named beside it.
namespace tv {

// engine/map (storage): open the world's databases (refusing damaged or foreign files),
// load and save blocks, players and world.mt.
// existing_world: the world was saved before (an empty database file is damage).
bool storage_open(Server&, bool existing_world, std::string* error);
std::unique_ptr<MapBlock> storage_load_block(Server&, Pos blockpos);  // nullptr: not stored
void storage_save_block(Server&, MapBlock&);                          // inside the open batch
void storage_save_blocks(Server&, const std::vector<MapBlock*>&);     // the same for many, in their order
bool storage_begin(Server&);
// Ends the batch; on failure nothing of it landed and *why names the first cause.
bool storage_commit(Server&, std::string* why = nullptr);
// The map generator's pending writes of a block (one text each; "" removes), in the batch.
bool storage_save_pending(Server&, Pos blockpos, const std::string& lines);
std::vector<std::pair<Pos, std::string>> storage_all_pending(Server&);
void storage_close(Server&);
std::optional<PlayerRecord> storage_load_player(Server&, const std::string& name);
bool storage_save_player(Server&, const PlayerRecord&);     // inside a batch: reported by the commit
std::vector<std::string> storage_player_names(Server&);  // every stored player, sorted
// Whether the map database holds the block (readable or not): the map generator leaves
// such a block alone, so a damaged stored block is never replaced by a generated one.
bool storage_block_stored(Server&, Pos blockpos);

// engine/mapgen: fill a new block (and its chunk); false when generation is off.
bool mapgen_generate_block(Server&, Pos blockpos);
// Generates the chunks that the blocks block_lo..block_hi need, many at once.
void mapgen_generate_area(Server&, Pos block_lo, Pos block_hi);

// engine/players (entities): a block was loaded or is about to be saved or unloaded.
void entities_block_loaded(Server&, MapBlock&);
void entities_block_saving(Server&, MapBlock&, bool unloading);
void entities_step(Server&, double dtime);
void players_step(Server&, double dtime);
// Reads the world's protected areas at start; a damaged line is an error naming it.
bool load_protected_areas(Server&, std::string* why);
void players_save_all(Server&);   // inside the save point's batch
void players_shutdown(Server&);   // leave callbacks; the final save point stores them

// engine/mapgen: writes the pending writes that changed since the last save point into the
// batch; committed() tells it they landed.
void mapgen_save_pending(Server&);
void mapgen_pending_committed(Server&);

// engine/sim (light, liquids): a node changed; a block was generated or loaded.
void light_node_changed(Server&, Pos p, const NodeDef& olddef, const NodeDef& newdef);
void light_block_loaded(Server&, MapBlock&);
void light_area_generated(Server&, Pos minp, Pos maxp);
void liquids_node_changed(Server&, Pos p);
void liquids_step(Server&, double dtime);

}  // namespace tv

namespace tv {
// engine/server: while one lives, the blocks loaded or generated are for players (see
// MapBlock::for_players).
struct PlayerLoadScope {
    Server& s;
    explicit PlayerLoadScope(Server& server) : s(server) { ++s.in->loading_for_players; }
    ~PlayerLoadScope() { --s.in->loading_for_players; }
};
// Marks a block just loaded or generated (for players or not).
void block_arrived(Server&, MapBlock&);
// Saves and unloads the blocks loaded for players that no player was near for the
// timeout; runs once a second of the step.
void unload_unused_blocks(Server&, double dtime);

// engine/server: one save point. Every dirty loaded block, every connected player (with
// `extra` records, which win over those of the same name), the players who left unsaved
// and the generator's pending writes go in one transaction over both databases; then the
// packages' save hooks run. On failure nothing landed, the blocks stay dirty, *why holds
// the cause and one error is logged. Runs entities_block_saving on every loaded block first.
bool save_point(Server&, const std::vector<PlayerRecord>& extra = {}, std::string* why = nullptr);
bool save_dirty_blocks(Server&);   // the same as save_point(s)

// engine/players (entities): the engine's own entity types ("__builtin:item",
// "__builtin:falling_node"), registered before any package loads.
void register_builtin_entities(Server&);
// engine/forms: the privileges the engine itself knows (packages may register more).
void register_builtin_privileges(Server&);
}  // namespace tv
