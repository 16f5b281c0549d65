#pragma once
// The SQLite handling both world databases share: opening a file only when it is ours.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/core/result.h"

namespace tv::sqlite {

// A prepared statement, reset after each use.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept : st_(o.st_) { o.st_ = nullptr; }
    Statement& operator=(Statement&& o) noexcept;
    sqlite3_stmt* get() const { return st_; }
    explicit operator bool() const { return st_ != nullptr; }
    void reset() { sqlite3_reset(st_); sqlite3_clear_bindings(st_); }
private:
    sqlite3_stmt* st_ = nullptr;
};

// What a database of ours looks like: its application id, schema version and the SQL
// that creates its tables.
struct Schema {
    int application_id;
    int version;
    std::vector<const char*> create;
    const char* table;                        // the main table
    std::vector<std::string> columns;         // its columns, in order
    std::vector<const char*> added = {};      // tables added since version 1 ("IF NOT EXISTS")
};

// Opens path for reading and writing. A missing file (or an empty one, unless
// refuse_empty) gets the schema; a file that is not an SQLite database, fails the
// integrity check, holds another schema or cannot be written is refused and left
// untouched.
// read_only: an existing file, only read (nothing is created or written).
Result<sqlite3*> open(const std::string& path, const Schema& schema, bool refuse_empty = false, bool read_only = false);

bool exec(sqlite3* db, const char* sql);

}  // namespace tv::sqlite
