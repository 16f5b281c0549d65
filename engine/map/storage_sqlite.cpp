/*
 * Opens an SQLite file only if it carries the expected schema, and builds the tables in a missing
 * or empty one. The checks in open go from the outside in: file type and header bytes, then the
 * connection, then inspect's look at integrity, ids and columns, all before the first write of its
 * own. Failures after connecting close the handle and return a message with the path; on success
 * the caller owns the handle. Statement finalizes itself on each early return, which matters
 * because sqlite3_close refuses while statements are alive.
 */
#include "engine/map/storage_sqlite.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace tv::sqlite {

Statement::Statement(sqlite3* db, const char* sql) {
    // A failed prepare leaves a null statement, which callers test as a bool; the reason stays in
    // sqlite3_errmsg.
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
}

Statement::~Statement() {
    if (st_) sqlite3_finalize(st_);
}

Statement& Statement::operator=(Statement&& o) noexcept {
    // Without this test, moving a statement onto itself would finalize it and leave null.
    if (this != &o) {
        if (st_) sqlite3_finalize(st_);
        st_ = o.st_;
        o.st_ = nullptr;
    }
    return *this;
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

namespace {

using OpenResult = Result<sqlite3*>;

// Nothing means the query failed or gave no row, which inspect must tell apart from a real 0.
std::optional<long long> single_int(sqlite3* db, const char* sql) {
    Statement st(db, sql);
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(st.get(), 0);
}

bool has_sqlite_header(const std::string& path, bool* empty) {
    std::ifstream in(path, std::ios::binary);
    char head[16] = {};
    in.read(head, 16);
    *empty = in.gcount() == 0;
    // The text has 15 characters and its closing zero byte is the 16th. A file of 10 bytes is
    // neither empty nor a database, so open refuses it.
    return in.gcount() == 16 && std::memcmp(head, "SQLite format 3", 16) == 0;
}

// Checks an open database without writing to it (SQLite itself may roll back a journal
// left by a crash: that only restores the last committed state). Empty: no tables yet.
std::string inspect(sqlite3* db, const Schema& schema, bool* empty) {
    // SQLite reads the file at the first query, not on opening, so a damaged header or schema
    // shows up here.
    auto tables = single_int(db, "SELECT count(*) FROM sqlite_master");
    if (!tables) return std::string("is damaged: ") + sqlite3_errmsg(db);
    if (*tables == 0) {
        *empty = true;
        return "";
    }
    {
        // A sound database gives the single row "ok"; otherwise the first row describes a problem
        // and goes into the message.
        Statement st(db, "PRAGMA quick_check");
        if (!st || sqlite3_step(st.get()) != SQLITE_ROW) return std::string("is damaged: ") + sqlite3_errmsg(db);
        const char* r = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
        if (!r || std::strcmp(r, "ok") != 0) return std::string("is damaged: ") + (r ? r : "integrity check failed");
    }
    // SQLite reports 0 for an id that was never set. The id is compared before the version, since
    // a version number means nothing in a foreign schema.
    if (single_int(db, "PRAGMA application_id").value_or(0) != schema.application_id)
        return "holds another program's data (foreign schema)";
    if (auto v = single_int(db, "PRAGMA user_version").value_or(0); v != schema.version)
        return "has schema version " + std::to_string(v) + ", this program reads version " + std::to_string(schema.version);
    // Our id and version, so the main table must be exactly as we make it.
    std::string sql = std::string("PRAGMA table_info(") + schema.table + ")";
    // Column 1 of each row is a column's name. A missing table gives no rows, so the comparison
    // fails for it as well.
    Statement st(db, sql.c_str());
    std::vector<std::string> cols;
    while (st && sqlite3_step(st.get()) == SQLITE_ROW)
        cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
    if (cols != schema.columns) return std::string("has an unexpected layout of table '") + schema.table + "'";
    return "";
}

}  // namespace

Result<sqlite3*> open(const std::string& path, const Schema& schema, bool refuse_empty, bool read_only) {
    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    if (exists && !std::filesystem::is_regular_file(path, ec)) return OpenResult::failure(path + " is not a file");
    // Stands for "needs the schema": true for a missing file, for one of 0 bytes and, once inspect
    // has run, for a database without tables.
    bool empty = !exists;
    if (exists && !has_sqlite_header(path, &empty) && !empty)
        return OpenResult::failure(path + " is not an SQLite database; it was left as it is");
    // The world's other files say it was saved before: an empty database lost its data.
    if (exists && empty && refuse_empty)
        return OpenResult::failure(path + " is empty (0 bytes) in an existing world: it is damaged; it was left as it is");
    sqlite3* db = nullptr;
    if (read_only && (!exists || empty)) return OpenResult::failure(path + " holds no database");
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE),
                             nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still return a handle, which holds the message and must be closed;
        // closing null does nothing.
        std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return OpenResult::failure("cannot open " + path + ": " + why);
    }
    if (exists && !empty) {
        std::string why = inspect(db, schema, &empty);
        if (!why.empty()) {
            sqlite3_close(db);
            return OpenResult::failure(path + " " + why + "; it was left as it is");
        }
    }
    if (read_only) return db;
    // SQLite falls back to reading only; every later save would fail.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close(db);
        return OpenResult::failure("cannot write " + path + " (read-only file or folder); it was left as it is");
    }
    // Waits up to two seconds for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    if (empty) {
        // Tables and ids go in together: a crash between them would otherwise leave tables without
        // ids, which inspect refuses on the next start.
        bool ok = exec(db, "BEGIN");
        for (const char* sql : schema.create) ok = ok && exec(db, sql);
        std::string ids = "PRAGMA application_id = " + std::to_string(schema.application_id) +
                          "; PRAGMA user_version = " + std::to_string(schema.version);
        ok = ok && exec(db, ids.c_str()) && exec(db, "COMMIT");
        if (!ok) {
            // Read before the rollback, which would replace the message.
            std::string why = sqlite3_errmsg(db);
            exec(db, "ROLLBACK");
            sqlite3_close(db);
            return OpenResult::failure("cannot create the tables in " + path + ": " + why);
        }
    }
    // Runs on each writable open, so older databases gain these tables too; inspect does not look
    // for them.
    for (const char* sql : schema.added) {
        if (!exec(db, sql)) {
            std::string why = sqlite3_errmsg(db);
            sqlite3_close(db);
            return OpenResult::failure("cannot create the tables in " + path + ": " + why);
        }
    }
    return db;
}

}  // namespace tv::sqlite
