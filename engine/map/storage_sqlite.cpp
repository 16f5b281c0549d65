#include "engine/map/storage_sqlite.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace tv::sqlite {

Statement::Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
}

Statement::~Statement() {
    if (st_) sqlite3_finalize(st_);
}

Statement& Statement::operator=(Statement&& o) noexcept {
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

std::optional<long long> single_int(sqlite3* db, const char* sql) {
    Statement st(db, sql);
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(st.get(), 0);
}

// Looks at an existing file without writing to it. Empty: true when it holds no tables.
std::string inspect(const std::string& path, const Schema& schema, bool* empty) {
    {
        std::ifstream in(path, std::ios::binary);
        char head[16] = {};
        in.read(head, 16);
        if (in.gcount() == 0) {
            *empty = true;
            return "";
        }
        if (in.gcount() < 16 || std::memcmp(head, "SQLite format 3", 16) != 0) return "not an SQLite database";
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return "cannot be read: " + why;
    }
    std::string why;
    auto tables = single_int(db, "SELECT count(*) FROM sqlite_master");
    auto check = [&]() -> std::string {
        Statement st(db, "PRAGMA quick_check");
        if (!st) return sqlite3_errmsg(db);
        if (sqlite3_step(st.get()) != SQLITE_ROW) return sqlite3_errmsg(db);
        const char* r = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
        return (r && std::strcmp(r, "ok") == 0) ? "" : (r ? r : "integrity check failed");
    };
    if (!tables) {
        why = std::string("is damaged: ") + sqlite3_errmsg(db);
    } else if (*tables == 0) {
        *empty = true;
    } else if (std::string c = check(); !c.empty()) {
        why = "is damaged: " + c;
    } else if (single_int(db, "PRAGMA application_id").value_or(0) != schema.application_id) {
        why = "holds another program's data (foreign schema)";
    } else if (auto v = single_int(db, "PRAGMA user_version").value_or(0); v != schema.version) {
        why = "has schema version " + std::to_string(v) + ", this program reads version " + std::to_string(schema.version);
    } else {
        // Our id and version, so the main table must be exactly as we make it.
        std::string sql = std::string("PRAGMA table_info(") + schema.table + ")";
        Statement st(db, sql.c_str());
        std::vector<std::string> cols;
        while (st && sqlite3_step(st.get()) == SQLITE_ROW)
            cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
        if (cols != schema.columns) why = std::string("has an unexpected layout of table '") + schema.table + "'";
    }
    sqlite3_close(db);
    return why;
}

}  // namespace

Result<sqlite3*> open(const std::string& path, const Schema& schema) {
    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    if (exists && !std::filesystem::is_regular_file(path, ec)) return OpenResult::failure(path + " is not a file");
    bool empty = !exists;
    if (exists) {
        std::string why = inspect(path, schema, &empty);
        if (!why.empty()) return OpenResult::failure(path + " " + why + "; it was left as it is");
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return OpenResult::failure("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db, 2000);
    if (empty) {
        bool ok = exec(db, "BEGIN");
        for (const char* sql : schema.create) ok = ok && exec(db, sql);
        std::string ids = "PRAGMA application_id = " + std::to_string(schema.application_id) +
                          "; PRAGMA user_version = " + std::to_string(schema.version);
        ok = ok && exec(db, ids.c_str()) && exec(db, "COMMIT");
        if (!ok) {
            std::string why = sqlite3_errmsg(db);
            exec(db, "ROLLBACK");
            sqlite3_close(db);
            return OpenResult::failure("cannot create the tables in " + path + ": " + why);
        }
    }
    return db;
}

}  // namespace tv::sqlite
