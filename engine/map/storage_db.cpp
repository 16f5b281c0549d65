// The map and player databases.
#include "engine/map/storage.h"
#include "engine/map/storage_sqlite.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tv {

namespace {

using sqlite::Statement;

// Keeps blocks, pending generator writes and players in SQLite through statements prepared once at
// open. A block position becomes one integer key, and each call binds, steps and resets its
// statement. MapDatabase::Impl holds the connection and the state of the batch; a PlayerDatabase
// made by within() works on that same Impl, so a failed player save also fails the blocks of its
// batch. begin, the saves and commit must come in that order, and commit decides between COMMIT
// and ROLLBACK.
constexpr int KEY_BITS = 21;
// 1048576, half the range of 21 bits; adding it makes every coordinate that fits zero or more.
constexpr int64_t KEY_BIAS = int64_t(1) << (KEY_BITS - 1);
constexpr int64_t KEY_MASK = (int64_t(1) << KEY_BITS) - 1;

// The range is not symmetric: -1048576 fits, 1048576 does not, as its biased value would need a
// 22nd bit and spill into the next field.
bool key_fits(int c) { return c >= -KEY_BIAS && c < KEY_BIAS; }

}  // namespace

// The bias makes the sum 64 bits wide before the shift, so no bits are lost. Three fields of 21
// bits use 63, so the key is never negative. Block (0, 0, 0) gets 2^62 + 2^41 + 2^20 =
// 4611688217451692032.
std::optional<int64_t> block_key(Pos bp) {
    if (!key_fits(bp.x) || !key_fits(bp.y) || !key_fits(bp.z)) return std::nullopt;
    return ((bp.x + KEY_BIAS) << (2 * KEY_BITS)) | ((bp.y + KEY_BIAS) << KEY_BITS) | (bp.z + KEY_BIAS);
}

// Shifts each field down, masks off its neighbours and takes the bias away. A field of 1048575
// gives -1.
Pos block_from_key(int64_t key) {
    return {int((key >> (2 * KEY_BITS)) & KEY_MASK) - int(KEY_BIAS), int((key >> KEY_BITS) & KEY_MASK) - int(KEY_BIAS),
            int(key & KEY_MASK) - int(KEY_BIAS)};
}

// ---- map ----------------------------------------------------------------------

#define TV_PLAYER_COLUMNS                                                                                  \
    " (name TEXT PRIMARY KEY, x REAL NOT NULL, y REAL NOT NULL, z REAL NOT NULL, "                        \
    "yaw REAL NOT NULL, pitch REAL NOT NULL, hp INTEGER NOT NULL, breath INTEGER NOT NULL, "              \
    "inventory TEXT NOT NULL, privs TEXT NOT NULL, extra TEXT NOT NULL)"

// The statements with IF NOT EXISTS leave tables that are already there, and their rows, as they
// are. The players table uses the same column list as PLAYER_SCHEMA, so the same player statements
// work on either file.
const sqlite::Schema MAP_SCHEMA{
    0x54564d50,  // "TVMP"
    1,
    {"CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB NOT NULL)"},
    "blocks",
    {"pos", "data"},
    {"CREATE TABLE IF NOT EXISTS pending (block INTEGER PRIMARY KEY, data TEXT NOT NULL)",
     "CREATE TABLE IF NOT EXISTS players" TV_PLAYER_COLUMNS},
};

// The state behind MapDatabase, reached also by an attached PlayerDatabase, which sets
// batch_failed and first_error when its own save fails.
struct MapDatabase::Impl {
    sqlite3* db = nullptr;
    Statement load, exists, save, list, begin, commit, rollback, pending_save, pending_drop, pending_list;
    // True from a successful BEGIN until commit() starts to end the batch.
    bool in_batch = false;
    // Set by any failed save in the batch, and by a failed BEGIN; commit() reads and clears it.
    bool batch_failed = false;
    bool load_failed = false;
    std::string first_error;   // of the current batch
    std::vector<Statement*> attached_statements;  // finalized before the connection closes
    // Call it before another SQLite call on this connection replaces the message. It keeps the
    // first cause only, and begin() alone clears it.
    void failed() {
        if (first_error.empty()) first_error = sqlite3_errmsg(db);
    }
    // sqlite3_close refuses to close a connection that still has prepared statements, so all of
    // them go first, those of an attached PlayerDatabase included.
    ~Impl() {
        load = {}; exists = {}; save = {}; list = {}; begin = {}; commit = {}; rollback = {};
        pending_save = {}; pending_drop = {}; pending_list = {};
        for (Statement* st : attached_statements) *st = {};
        if (db) sqlite3_close(db);
    }
};

Result<std::unique_ptr<MapDatabase>> MapDatabase::open(const std::string& path, bool existing_world) {
    using R = Result<std::unique_ptr<MapDatabase>>;
    auto db = sqlite::open(path, MAP_SCHEMA, existing_world);
    if (!db) return R::failure(db.error());
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<MapDatabase> m(new MapDatabase);
    m->impl_ = std::make_unique<Impl>();
    Impl& i = *m->impl_;
    // The connection is handed over at once; a return on a failed statement then closes it through
    // ~Impl.
    i.db = *db;
    i.load = Statement(i.db, "SELECT data FROM blocks WHERE pos = ?");
    i.exists = Statement(i.db, "SELECT 1 FROM blocks WHERE pos = ?");
    // pos is the primary key, so saving a block again replaces its row.
    i.save = Statement(i.db, "INSERT OR REPLACE INTO blocks (pos, data) VALUES (?, ?)");
    i.list = Statement(i.db, "SELECT pos FROM blocks ORDER BY pos");
    i.begin = Statement(i.db, "BEGIN");
    i.commit = Statement(i.db, "COMMIT");
    i.rollback = Statement(i.db, "ROLLBACK");
    i.pending_save = Statement(i.db, "INSERT OR REPLACE INTO pending (block, data) VALUES (?, ?)");
    i.pending_drop = Statement(i.db, "DELETE FROM pending WHERE block = ?");
    i.pending_list = Statement(i.db, "SELECT block, data FROM pending ORDER BY block");
    // The message is built before m is destroyed, while the connection is still open.
    if (!i.load || !i.exists || !i.save || !i.list || !i.begin || !i.commit || !i.rollback || !i.pending_save ||
        !i.pending_drop || !i.pending_list)
        return R::failure("cannot prepare statements on " + path + ": " + sqlite3_errmsg(i.db));
    return m;
}

MapDatabase::MapDatabase() = default;
MapDatabase::~MapDatabase() {
    // An open batch is ended rather than dropped. commit() still rolls it back if one of its saves
    // failed. This has to happen here, as impl_ and its statements are gone after the body.
    if (impl_ && impl_->in_batch) commit();
}

// Tells three cases apart: a row gives the bytes, no row gives nullopt, and a read error gives
// nullopt with load_failed set. A position without a key counts as not stored, not as failed.
std::optional<std::string> MapDatabase::load(Pos blockpos) {
    impl_->load_failed = false;
    auto key = block_key(blockpos);
    if (!key) return std::nullopt;
    sqlite3_stmt* st = impl_->load.get();
    sqlite3_bind_int64(st, 1, *key);
    std::optional<std::string> out;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const char* p = static_cast<const char*>(sqlite3_column_blob(st, 0));
        // SQLite returns a null pointer for a blob of length zero, which still has to come out as
        // an empty string and not as a missing block. The bytes are copied here because the
        // pointer dies with the reset.
        out.emplace(p ? p : "", size_t(sqlite3_column_bytes(st, 0)));
    }
    // SQLITE_DONE means that the query ran and found nothing; any other code than these two is an
    // error.
    impl_->load_failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    impl_->load.reset();
    return out;
}

// Asks for a constant instead of the data, so no blob is copied. It leaves load_failed as the last
// load set it.
bool MapDatabase::exists(Pos blockpos) {
    auto key = block_key(blockpos);
    if (!key) return false;
    sqlite3_stmt* st = impl_->exists.get();
    sqlite3_bind_int64(st, 1, *key);
    bool found = sqlite3_step(st) == SQLITE_ROW;
    impl_->exists.reset();
    return found;
}

bool MapDatabase::begin() {
    // A batch already open is joined, not nested: SQLite refuses a BEGIN inside a transaction. The
    // first commit() then ends it for everyone.
    if (impl_->in_batch) return true;
    impl_->first_error.clear();
    impl_->in_batch = sqlite3_step(impl_->begin.get()) == SQLITE_DONE;
    // Remembers a failed BEGIN, so a caller that ignores the result here still gets false from
    // commit().
    impl_->batch_failed = !impl_->in_batch;
    if (!impl_->in_batch) impl_->failed();
    impl_->begin.reset();
    return impl_->in_batch;
}

bool MapDatabase::save(Pos blockpos, const std::string& data) {
    auto key = block_key(blockpos);
    bool ok = false;
    if (key) {
        sqlite3_stmt* st = impl_->save.get();
        sqlite3_bind_int64(st, 1, *key);
        // SQLITE_STATIC makes SQLite use the caller's bytes without a copy. That holds because the
        // step follows at once, and a later save binds anew before it steps.
        sqlite3_bind_blob(st, 2, data.data(), int(data.size()), SQLITE_STATIC);
        ok = sqlite3_step(st) == SQLITE_DONE;
        if (!ok) impl_->failed();
        impl_->save.reset();
    } else if (impl_->first_error.empty()) {
        impl_->first_error = "block " + pos_to_string(blockpos) + " has no database key";
    }
    // Outside a batch there is nothing to undo, so the result alone tells of the failure.
    if (!ok && impl_->in_batch) impl_->batch_failed = true;
    return ok;
}

bool MapDatabase::save_pending(Pos blockpos, const std::string& data) {
    auto key = block_key(blockpos);
    bool ok = false;
    if (key) {
        // Empty data deletes the row instead of storing an empty one. Deleting a row that is not
        // there also ends in SQLITE_DONE, so it counts as success.
        Statement& stmt = data.empty() ? impl_->pending_drop : impl_->pending_save;
        sqlite3_stmt* st = stmt.get();
        sqlite3_bind_int64(st, 1, *key);
        // The DELETE has a single parameter; there is no second one to bind.
        if (!data.empty()) sqlite3_bind_text(st, 2, data.data(), int(data.size()), SQLITE_STATIC);
        ok = sqlite3_step(st) == SQLITE_DONE;
        if (!ok) impl_->failed();
        stmt.reset();
    }
    if (!ok && impl_->in_batch) impl_->batch_failed = true;
    return ok;
}

std::vector<std::pair<Pos, std::string>> MapDatabase::all_pending() {
    std::vector<std::pair<Pos, std::string>> out;
    sqlite3_stmt* st = impl_->pending_list.get();
    while (sqlite3_step(st) == SQLITE_ROW) {
        // The text is fetched before its length is asked for, so the length belongs to the text
        // form.
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        out.emplace_back(block_from_key(sqlite3_column_int64(st, 0)),
                         p ? std::string(p, size_t(sqlite3_column_bytes(st, 1))) : std::string());
    }
    impl_->pending_list.reset();
    return out;
}

bool MapDatabase::commit() {
    // Without an open batch the answer is true, except once after a failed begin(): the flag is
    // handed back as false and cleared.
    if (!impl_->in_batch) return !std::exchange(impl_->batch_failed, false);
    impl_->in_batch = false;
    // One failed save undoes the whole batch: the caller keeps every block of it dirty.
    if (std::exchange(impl_->batch_failed, false)) {
        // The saves that did succeed in this batch are undone too. first_error stays, so
        // last_error() can still name the cause.
        sqlite3_step(impl_->rollback.get());
        impl_->rollback.reset();
        return false;
    }
    bool ok = sqlite3_step(impl_->commit.get()) == SQLITE_DONE;
    if (!ok) impl_->failed();
    impl_->commit.reset();
    // A failed COMMIT can leave the transaction open, for instance when the database is busy.
    // Autocommit is off just then, and without this rollback the next BEGIN would fail.
    if (!ok && !sqlite3_get_autocommit(impl_->db)) {
        sqlite3_step(impl_->rollback.get());
        impl_->rollback.reset();
    }
    return ok;
}

// The keys are never negative and hold x in the high bits, so the order is by x, then y, then z.
std::vector<Pos> MapDatabase::all_blocks() {
    std::vector<Pos> out;
    sqlite3_stmt* st = impl_->list.get();
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(block_from_key(sqlite3_column_int64(st, 0)));
    impl_->list.reset();
    return out;
}

std::string MapDatabase::last_error() const {
    return impl_->first_error.empty() ? std::string(sqlite3_errmsg(impl_->db)) : impl_->first_error;
}
bool MapDatabase::last_load_failed() const { return impl_->load_failed; }

// ---- players ------------------------------------------------------------------

const sqlite::Schema PLAYER_SCHEMA{
    0x5456504c,  // "TVPL"
    1,
    {"CREATE TABLE players" TV_PLAYER_COLUMNS},
    "players",
    {"name", "x", "y", "z", "yaw", "pitch", "hp", "breath", "inventory", "privs", "extra"},
};

// load, save and list work on a connection that is either its own or the map's; map tells which,
// and so who closes it.
struct PlayerDatabase::Impl {
    sqlite3* db = nullptr;
    MapDatabase::Impl* map = nullptr;   // attached: the map's connection and batch
    Statement load, save, list;
    ~Impl() {
        // Finalized first, because a connection of its own is closed just below.
        load = {}; save = {}; list = {};
        if (map) {
            auto& v = map->attached_statements;
            // Takes its statements off the map's list. Otherwise ~MapDatabase::Impl would write to
            // them after this object is gone.
            v.erase(std::remove_if(v.begin(), v.end(), [this](Statement* st) {
                        return st == &load || st == &save || st == &list;
                    }), v.end());
        } else if (db) {
            sqlite3_close(db);
        }
    }
};

namespace {

// Shared by open and within, which both check the three statements themselves. The SELECT order
// sets the column numbers in load, and the INSERT names no columns, so its eleven values follow
// the order of the table.
std::unique_ptr<PlayerDatabase::Impl> player_statements(sqlite3* db, const std::string& table) {
    auto i = std::make_unique<PlayerDatabase::Impl>();
    i->db = db;
    i->load = Statement(db, ("SELECT x, y, z, yaw, pitch, hp, breath, inventory, privs, extra FROM " + table +
                             " WHERE name = ?").c_str());
    i->save = Statement(db, ("INSERT OR REPLACE INTO " + table + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").c_str());
    i->list = Statement(db, ("SELECT name FROM " + table + " ORDER BY name").c_str());
    return i;
}

}  // namespace

Result<std::unique_ptr<PlayerDatabase>> PlayerDatabase::open(const std::string& path, bool existing_world,
                                                             bool read_only) {
    using R = Result<std::unique_ptr<PlayerDatabase>>;
    auto db = sqlite::open(path, PLAYER_SCHEMA, existing_world, read_only);
    if (!db) return R::failure(db.error());
    std::unique_ptr<PlayerDatabase> p(new PlayerDatabase);
    p->impl_ = player_statements(*db, "players");
    Impl& i = *p->impl_;
    if (!i.load || !i.save || !i.list)
        return R::failure("cannot prepare statements on " + path + ": " + sqlite3_errmsg(i.db));
    return p;
}

Result<std::unique_ptr<PlayerDatabase>> PlayerDatabase::within(MapDatabase& map, const std::string& older_file,
                                                               bool existing_world) {
    using R = Result<std::unique_ptr<PlayerDatabase>>;
    sqlite3* db = map.impl_->db;
    std::unique_ptr<PlayerDatabase> p(new PlayerDatabase);
    p->impl_ = player_statements(db, "players");
    Impl& i = *p->impl_;
    // Set before the first return: with map still null, ~Impl would close the connection that
    // belongs to the map.
    i.map = map.impl_.get();
    if (!i.load || !i.save || !i.list)
        return R::failure("cannot prepare statements on the players of the map database: " +
                          std::string(sqlite3_errmsg(db)));
    // The pointers stay valid because Impl lives on the heap and is not moved when p is returned.
    i.map->attached_statements.insert(i.map->attached_statements.end(), {&i.load, &i.save, &i.list});
    std::error_code ec;
    if (!older_file.empty() && std::filesystem::exists(older_file, ec)) {
        // An older world kept its players in a file of their own: the records the map
        // database lacks are taken over (once; the file is only read).
        auto older = open(older_file, existing_world, true);
        if (!older) return R::failure(older.error());
        // All records are taken over in one batch, so a failed save leaves none of them behind.
        bool ok = map.begin();
        for (const auto& name : (*older)->names()) {
            if (!ok) break;
            // The record in the map database wins. If the older file holds a and b and the map
            // already holds b, only a is copied.
            if (p->load(name)) continue;
            auto rec = (*older)->load(name);
            // A name that was listed but cannot be loaded stops the loop and is reported as a
            // failure.
            ok = rec && p->save(*rec);
        }
        // commit() stands first so that the batch is ended even when ok is already false.
        if (!map.commit() || !ok)
            return R::failure("cannot take over the players of " + older_file + ": " + map.last_error());
    }
    return p;
}

PlayerDatabase::PlayerDatabase() = default;
// Defined here, where Impl is a complete type, as the unique_ptr needs that to delete it.
PlayerDatabase::~PlayerDatabase() = default;

namespace {
// NULL becomes an empty string. The length comes from SQLite, so a zero byte inside the text does
// not cut it short.
std::string text_column(sqlite3_stmt* st, int col) {
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(st, col))) : std::string();
}
// Binds without a copy, so s must stay alive and unchanged until the step. Parameters count from
// 1, result columns from 0.
void bind_text(sqlite3_stmt* st, int col, const std::string& s) {
    sqlite3_bind_text(st, col, s.data(), int(s.size()), SQLITE_STATIC);
}
}  // namespace

// The name is not among the selected columns, so column 0 is x and the record takes its name from
// the argument.
std::optional<PlayerRecord> PlayerDatabase::load(const std::string& name) {
    sqlite3_stmt* st = impl_->load.get();
    bind_text(st, 1, name);
    std::optional<PlayerRecord> out;
    if (sqlite3_step(st) == SQLITE_ROW) {
        PlayerRecord r;
        r.name = name;
        r.pos = {sqlite3_column_double(st, 0), sqlite3_column_double(st, 1), sqlite3_column_double(st, 2)};
        r.yaw = sqlite3_column_double(st, 3);
        r.pitch = sqlite3_column_double(st, 4);
        r.hp = sqlite3_column_int(st, 5);
        r.breath = sqlite3_column_int(st, 6);
        r.inventory = text_column(st, 7);
        r.privs = text_column(st, 8);
        r.extra = text_column(st, 9);
        out = std::move(r);
    }
    impl_->load.reset();
    return out;
}

bool PlayerDatabase::save(const PlayerRecord& r) {
    sqlite3_stmt* st = impl_->save.get();
    // SQLite keeps NaN as NULL, which the table refuses: the player would not be saved at all.
    auto number = [](double d) { return std::isnan(d) ? 0.0 : d; };
    bind_text(st, 1, r.name);
    sqlite3_bind_double(st, 2, number(r.pos.x));
    sqlite3_bind_double(st, 3, number(r.pos.y));
    sqlite3_bind_double(st, 4, number(r.pos.z));
    sqlite3_bind_double(st, 5, number(r.yaw));
    sqlite3_bind_double(st, 6, number(r.pitch));
    sqlite3_bind_int(st, 7, r.hp);
    sqlite3_bind_int(st, 8, r.breath);
    bind_text(st, 9, r.inventory);
    bind_text(st, 10, r.privs);
    bind_text(st, 11, r.extra);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    impl_->save.reset();
    // In the map's database the failure is noted in the shared state, so commit() rolls back the
    // blocks of the batch as well.
    if (!ok && impl_->map) {
        impl_->map->failed();
        if (impl_->map->in_batch) impl_->map->batch_failed = true;
    }
    return ok;
}

std::vector<std::string> PlayerDatabase::names() {
    std::vector<std::string> out;
    sqlite3_stmt* st = impl_->list.get();
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(text_column(st, 0));
    impl_->list.reset();
    return out;
}

// When attached, the first error of the batch goes first, even if a block save caused it, since
// that is why the players were not stored.
std::string PlayerDatabase::last_error() const {
    if (impl_->map && !impl_->map->first_error.empty()) return impl_->map->first_error;
    return sqlite3_errmsg(impl_->db);
}

}  // namespace tv
