// The map and player databases.
#include "engine/map/storage.h"
#include "engine/map/storage_sqlite.h"

#include <cmath>

namespace tv {

namespace {

using sqlite::Statement;

constexpr int KEY_BITS = 21;
constexpr int64_t KEY_BIAS = int64_t(1) << (KEY_BITS - 1);
constexpr int64_t KEY_MASK = (int64_t(1) << KEY_BITS) - 1;

bool key_fits(int c) { return c >= -KEY_BIAS && c < KEY_BIAS; }

}  // namespace

std::optional<int64_t> block_key(Pos bp) {
    if (!key_fits(bp.x) || !key_fits(bp.y) || !key_fits(bp.z)) return std::nullopt;
    return ((bp.x + KEY_BIAS) << (2 * KEY_BITS)) | ((bp.y + KEY_BIAS) << KEY_BITS) | (bp.z + KEY_BIAS);
}

Pos block_from_key(int64_t key) {
    return {int((key >> (2 * KEY_BITS)) & KEY_MASK) - int(KEY_BIAS), int((key >> KEY_BITS) & KEY_MASK) - int(KEY_BIAS),
            int(key & KEY_MASK) - int(KEY_BIAS)};
}

// ---- map ----------------------------------------------------------------------

const sqlite::Schema MAP_SCHEMA{
    0x54564d50,  // "TVMP"
    1,
    {"CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB NOT NULL)"},
    "blocks",
    {"pos", "data"},
};

struct MapDatabase::Impl {
    sqlite3* db = nullptr;
    Statement load, exists, save, list, begin, commit, rollback;
    bool in_batch = false;
    bool batch_failed = false;
    bool load_failed = false;
    ~Impl() {
        load = {}; exists = {}; save = {}; list = {}; begin = {}; commit = {}; rollback = {};
        if (db) sqlite3_close(db);
    }
};

Result<std::unique_ptr<MapDatabase>> MapDatabase::open(const std::string& path) {
    using R = Result<std::unique_ptr<MapDatabase>>;
    auto db = sqlite::open(path, MAP_SCHEMA);
    if (!db) return R::failure(db.error());
    std::unique_ptr<MapDatabase> m(new MapDatabase);
    m->impl_ = std::make_unique<Impl>();
    Impl& i = *m->impl_;
    i.db = *db;
    i.load = Statement(i.db, "SELECT data FROM blocks WHERE pos = ?");
    i.exists = Statement(i.db, "SELECT 1 FROM blocks WHERE pos = ?");
    i.save = Statement(i.db, "INSERT OR REPLACE INTO blocks (pos, data) VALUES (?, ?)");
    i.list = Statement(i.db, "SELECT pos FROM blocks ORDER BY pos");
    i.begin = Statement(i.db, "BEGIN");
    i.commit = Statement(i.db, "COMMIT");
    i.rollback = Statement(i.db, "ROLLBACK");
    if (!i.load || !i.exists || !i.save || !i.list || !i.begin || !i.commit || !i.rollback)
        return R::failure("cannot prepare statements on " + path + ": " + sqlite3_errmsg(i.db));
    return m;
}

MapDatabase::MapDatabase() = default;
MapDatabase::~MapDatabase() {
    if (impl_ && impl_->in_batch) commit();
}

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
        out.emplace(p ? p : "", size_t(sqlite3_column_bytes(st, 0)));
    }
    impl_->load_failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    impl_->load.reset();
    return out;
}

bool MapDatabase::exists(Pos blockpos) {
    auto key = block_key(blockpos);
    if (!key) return false;
    sqlite3_stmt* st = impl_->exists.get();
    sqlite3_bind_int64(st, 1, *key);
    bool found = sqlite3_step(st) == SQLITE_ROW;
    impl_->exists.reset();
    return found;
}

void MapDatabase::begin() {
    if (impl_->in_batch) return;
    impl_->in_batch = sqlite3_step(impl_->begin.get()) == SQLITE_DONE;
    impl_->batch_failed = !impl_->in_batch;
    impl_->begin.reset();
}

bool MapDatabase::save(Pos blockpos, const std::string& data) {
    auto key = block_key(blockpos);
    bool ok = false;
    if (key) {
        sqlite3_stmt* st = impl_->save.get();
        sqlite3_bind_int64(st, 1, *key);
        sqlite3_bind_blob(st, 2, data.data(), int(data.size()), SQLITE_STATIC);
        ok = sqlite3_step(st) == SQLITE_DONE;
        impl_->save.reset();
    }
    if (!ok && impl_->in_batch) impl_->batch_failed = true;
    return ok;
}

bool MapDatabase::commit() {
    if (!impl_->in_batch) return !std::exchange(impl_->batch_failed, false);
    impl_->in_batch = false;
    // One failed save undoes the whole batch: the caller keeps every block of it dirty.
    if (std::exchange(impl_->batch_failed, false)) {
        sqlite3_step(impl_->rollback.get());
        impl_->rollback.reset();
        return false;
    }
    bool ok = sqlite3_step(impl_->commit.get()) == SQLITE_DONE;
    impl_->commit.reset();
    if (!ok && !sqlite3_get_autocommit(impl_->db)) {
        sqlite3_step(impl_->rollback.get());
        impl_->rollback.reset();
    }
    return ok;
}

std::vector<Pos> MapDatabase::all_blocks() {
    std::vector<Pos> out;
    sqlite3_stmt* st = impl_->list.get();
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(block_from_key(sqlite3_column_int64(st, 0)));
    impl_->list.reset();
    return out;
}

std::string MapDatabase::last_error() const { return sqlite3_errmsg(impl_->db); }
bool MapDatabase::last_load_failed() const { return impl_->load_failed; }

// ---- players ------------------------------------------------------------------

const sqlite::Schema PLAYER_SCHEMA{
    0x5456504c,  // "TVPL"
    1,
    {"CREATE TABLE players (name TEXT PRIMARY KEY, x REAL NOT NULL, y REAL NOT NULL, z REAL NOT NULL, "
     "yaw REAL NOT NULL, pitch REAL NOT NULL, hp INTEGER NOT NULL, breath INTEGER NOT NULL, "
     "inventory TEXT NOT NULL, privs TEXT NOT NULL, extra TEXT NOT NULL)"},
    "players",
    {"name", "x", "y", "z", "yaw", "pitch", "hp", "breath", "inventory", "privs", "extra"},
};

struct PlayerDatabase::Impl {
    sqlite3* db = nullptr;
    Statement load, save, list;
    ~Impl() {
        load = {}; save = {}; list = {};
        if (db) sqlite3_close(db);
    }
};

Result<std::unique_ptr<PlayerDatabase>> PlayerDatabase::open(const std::string& path) {
    using R = Result<std::unique_ptr<PlayerDatabase>>;
    auto db = sqlite::open(path, PLAYER_SCHEMA);
    if (!db) return R::failure(db.error());
    std::unique_ptr<PlayerDatabase> p(new PlayerDatabase);
    p->impl_ = std::make_unique<Impl>();
    Impl& i = *p->impl_;
    i.db = *db;
    i.load = Statement(i.db, "SELECT x, y, z, yaw, pitch, hp, breath, inventory, privs, extra FROM players WHERE name = ?");
    i.save = Statement(i.db, "INSERT OR REPLACE INTO players VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    i.list = Statement(i.db, "SELECT name FROM players ORDER BY name");
    if (!i.load || !i.save || !i.list)
        return R::failure("cannot prepare statements on " + path + ": " + sqlite3_errmsg(i.db));
    return p;
}

PlayerDatabase::PlayerDatabase() = default;
PlayerDatabase::~PlayerDatabase() = default;

namespace {
std::string text_column(sqlite3_stmt* st, int col) {
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(st, col))) : std::string();
}
void bind_text(sqlite3_stmt* st, int col, const std::string& s) {
    sqlite3_bind_text(st, col, s.data(), int(s.size()), SQLITE_STATIC);
}
}  // namespace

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
    return ok;
}

std::vector<std::string> PlayerDatabase::names() {
    std::vector<std::string> out;
    sqlite3_stmt* st = impl_->list.get();
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(text_column(st, 0));
    impl_->list.reset();
    return out;
}

std::string PlayerDatabase::last_error() const { return sqlite3_errmsg(impl_->db); }

}  // namespace tv
