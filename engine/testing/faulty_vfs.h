#pragma once
// For tests of failure paths: an SQLite file layer over the system's that fails writes to
// chosen files as a full disk would. Installed as SQLite's default, so every database the
// server opens afterwards goes through it; without a fault it only passes calls on.
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <string>

namespace tv::testing {

class FaultyFiles {
public:
    // While set, writes (and syncs and truncations) to a file whose name contains `part`
    // fail with `code` (SQLITE_FULL: "database or disk is full").
    static void fail_writes(const std::string& part, int code = SQLITE_FULL) {
        install();
        state().part = part;
        state().code = code;
    }
    static void heal() { state().part.clear(); }
    static int failed_writes() { return state().failures; }
    // Databases opened before this use the system's layer: install before the world starts.
    static void install() {
        State& s = state();
        if (s.real) return;
        setup(s);
    }

private:
    struct State {
        std::string part;
        int code = SQLITE_FULL;
        int failures = 0;
        sqlite3_vfs* real = nullptr;
        sqlite3_vfs vfs{};
        sqlite3_io_methods methods{};
    };
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        std::string* name;
    };
    static State& state() {
        static State s;
        return s;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static bool faulty(sqlite3_file* f) {
        const State& s = state();
        return !s.part.empty() && reinterpret_cast<File*>(f)->name->find(s.part) != std::string::npos;
    }
    static int fail() {
        ++state().failures;
        return state().code;
    }
    static void setup(State& s) {
        s.real = sqlite3_vfs_find(nullptr);
        s.vfs = *s.real;
        s.vfs.zName = "tv_faulty";
        s.vfs.szOsFile = int(sizeof(File)) + s.real->szOsFile;
        s.vfs.pNext = nullptr;
        s.vfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
            File* file = reinterpret_cast<File*>(f);
            file->real = reinterpret_cast<sqlite3_file*>(file + 1);
            int rc = state().real->xOpen(state().real, name, file->real, flags, out);
            if (rc != SQLITE_OK || !file->real->pMethods) {
                f->pMethods = nullptr;
                return rc;
            }
            file->name = new std::string(name ? name : "");
            f->pMethods = &state().methods;
            return rc;
        };
        s.vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return state().real->xDelete(state().real, name, sync); };
        s.vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) { return state().real->xAccess(state().real, name, flags, out); };
        s.vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) { return state().real->xFullPathname(state().real, name, n, out); };
        sqlite3_io_methods& m = s.methods;
        m.iVersion = 1;  // no shared memory or mapping: these databases use a rollback journal
        m.xClose = [](sqlite3_file* f) {
            File* file = reinterpret_cast<File*>(f);
            int rc = file->real->pMethods->xClose(file->real);
            delete file->name;
            return rc;
        };
        m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), b, n, at); };
        m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
            return faulty(f) ? fail() : real(f)->pMethods->xWrite(real(f), b, n, at);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return faulty(f) ? fail() : real(f)->pMethods->xTruncate(real(f), size);
        };
        m.xSync = [](sqlite3_file* f, int flags) { return faulty(f) ? fail() : real(f)->pMethods->xSync(real(f), flags); };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); };
        m.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
        m.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); };
        m.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
        sqlite3_vfs_register(&s.vfs, 1);
    }
};

}  // namespace tv::testing
