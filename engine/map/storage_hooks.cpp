// The storage hooks the server calls: the world's databases behind load, save and batch.
#include <filesystem>

#include "engine/map/storage_area.h"
#include "engine/server/internals.h"

namespace tv {

// Deletes here, where the include makes StorageArea a complete type: deleting through an
// incomplete type would skip its destructor.
void destroy_area(StorageArea* p) { delete p; }

namespace {

// Null both before the server has its internals and while no storage is open. The hooks below test
// for it first, so each can be called without an open world.
StorageArea* area(Server& s) { return s.in ? s.in->storage.get() : nullptr; }

}  // namespace

bool storage_open(Server& s, bool existing_world, std::string* error) {
    // The area is filled aside and handed to the server only once both databases are open, so a
    // failed open leaves s.in->storage as it was. s.in itself must already exist.
    auto a = std::make_unique<StorageArea>();
    namespace fs = std::filesystem;
    a->map_path = (fs::path(s.world_path()) / "map.sqlite").string();
    a->player_path = (fs::path(s.world_path()) / "players.sqlite").string();
    auto map_db = MapDatabase::open(a->map_path, existing_world);
    if (!map_db) {
        if (error) *error = "map database: " + map_db.error();
        return false;
    }
    // The player database is opened through the map database, so the map has to be open first.
    auto player_db = PlayerDatabase::within(**map_db, a->player_path, existing_world);
    if (!player_db) {
        if (error) *error = "player database: " + player_db.error();
        return false;
    }
    a->map_db = std::move(*map_db);
    a->player_db = std::move(*player_db);
    s.in->storage = std::move(a);
    return true;
}

// Does not look at the damaged set: a block that storage_load_block refused can still count as
// stored.
bool storage_block_stored(Server& s, Pos blockpos) {
    StorageArea* a = area(s);
    return a && a->map_db && a->map_db->exists(blockpos);
}

std::unique_ptr<MapBlock> storage_load_block(Server& s, Pos blockpos) {
    StorageArea* a = area(s);
    // A position found damaged is not read again while this area lives, so its error is logged
    // once.
    if (!a || !a->map_db || a->damaged.count(blockpos)) return nullptr;
    auto data = a->map_db->load(blockpos);
    std::string why;
    if (data) {
        auto block = deserialize_block(blockpos, *data, s.registry());
        if (block) return std::move(*block);
        why = block.error();
    } else if (a->map_db->last_load_failed()) {
        // An empty load has two meanings. Only a failed read marks the position as damaged; a
        // block that was never stored must stay free to be saved.
        why = a->map_db->last_error();
    } else {
        return nullptr;  // not stored
    }
    // Both save functions skip the positions in this set, which is what keeps the promise made in
    // the log line.
    a->damaged.insert(blockpos);
    s.log(LogLevel::error, "block " + pos_to_string(blockpos) + " in " + a->map_path + " cannot be read (" + why +
                               "); its stored data is kept and not written over");
    return nullptr;
}

bool storage_begin(Server& s) {
    StorageArea* a = area(s);
    if (!a || !a->map_db) return false;
    // Joins a batch that is already open, as SQLite does not nest BEGIN. Joins are not counted:
    // the first commit ends the batch for everyone.
    if (a->in_batch) return true;
    a->in_batch = true;
    return a->map_db->begin();
}

// Inside a batch a failure only marks it: the commit reports the cause once.
void storage_save_block(Server& s, MapBlock& block) {
    StorageArea* a = area(s);
    if (!a || !a->map_db) return;
    if (a->damaged.count(block.pos())) return;  // the stored bytes win over a stand-in
    if (!a->map_db->save(block.pos(), serialize_block(block, s.registry())) && !a->in_batch)
        s.log(LogLevel::error, "cannot save block " + pos_to_string(block.pos()) + " to " + a->map_path + ": " +
                                   a->map_db->last_error());
}

void storage_save_blocks(Server& s, const std::vector<MapBlock*>& blocks) {
    StorageArea* a = area(s);
    if (!a || !a->map_db) return;
    std::vector<const MapBlock*> todo;
    todo.reserve(blocks.size());
    for (const MapBlock* b : blocks)
        if (!a->damaged.count(b->pos())) todo.push_back(b);  // the stored bytes win over a stand-in
    bool failed = false;
    serialize_blocks(todo, s.registry(), [&](size_t i, std::string&& data) {
        // Outside a batch one failed save does not stop the others, and each failure is logged.
        if (failed && a->in_batch) return;  // the batch is lost already
        if (!a->map_db->save(todo[i]->pos(), data)) {
            if (!a->in_batch)
                s.log(LogLevel::error, "cannot save block " + pos_to_string(todo[i]->pos()) + " to " + a->map_path +
                                           ": " + a->map_db->last_error());
            failed = true;
        }
    });
}

bool storage_save_pending(Server& s, Pos blockpos, const std::string& lines) {
    StorageArea* a = area(s);
    return a && a->map_db && a->map_db->save_pending(blockpos, lines);
}

std::vector<std::pair<Pos, std::string>> storage_all_pending(Server& s) {
    StorageArea* a = area(s);
    if (!a || !a->map_db) return {};
    return a->map_db->all_pending();
}

bool storage_commit(Server& s, std::string* why) {
    StorageArea* a = area(s);
    if (!a || !a->map_db) {
        if (why) *why = "the world's storage is not open";
        return false;
    }
    // Cleared before the commit, so a failed commit ends the batch too and later saves log their
    // own errors again.
    a->in_batch = false;
    if (a->map_db->commit()) return true;
    if (why) *why = a->map_db->last_error();
    return false;
}

void storage_close(Server& s) {
    StorageArea* a = area(s);
    if (!a) return;
    // SQLite rolls back a transaction still open when its connection closes, so the batch is
    // committed before the databases go.
    if (a->in_batch && a->map_db) a->map_db->commit();
    s.in->storage.reset();
}

std::optional<PlayerRecord> storage_load_player(Server& s, const std::string& name) {
    StorageArea* a = area(s);
    if (!a || !a->player_db) return std::nullopt;
    // A player who left while saving failed: the newest record is the one in memory.
    if (auto it = a->unsaved_players.find(name); it != a->unsaved_players.end()) return it->second;
    return a->player_db->load(name);
}

std::vector<std::string> storage_player_names(Server& s) {
    StorageArea* a = area(s);
    if (!a || !a->player_db) return {};
    return a->player_db->names();
}

bool storage_save_player(Server& s, const PlayerRecord& rec) {
    StorageArea* a = area(s);
    if (!a || !a->player_db) return false;
    // The result tells the caller of a failure even inside a batch, where nothing is logged here.
    if (a->player_db->save(rec)) return true;
    if (!a->in_batch)
        s.log(LogLevel::error, "cannot save player " + rec.name + " to " + a->map_path + ": " +
                                   a->player_db->last_error());
    return false;
}

}  // namespace tv
