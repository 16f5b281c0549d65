#pragma once
// World folder and its files. The map and the players live in SQLite ("map.sqlite": blocks
// serialized compactly and compressed, player records); the world's settings in
// "world.mt"; packages keep their own files beside them. Older worlds kept the players in
// "players.sqlite", which is read once and then left alone.
//
// A file that is damaged or not ours is refused with a message naming it, and is never
// written to. A stored block that cannot be read is reported in the log, not loaded, and
// not saved over for the rest of the run (see StorageArea), so its bytes stay for repair.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/result.h"
#include "engine/core/settings.h"
#include "engine/map/mapblock.h"

namespace tv {

class Registry;

// Blocks store their node names, so ids of one run never leak into the file.
//
// Stored form: "TVMB", a version byte (1), then one zstd frame (with its content size and
// checksum) of the body. Integers little-endian; f64 is the IEEE-754 bit pattern, so numbers come back
// exactly; str16/str32 are a u16/u32 length and that many bytes.
//   u8 flags (1: generated, 2: uniform)
//   u16 name count N (1..4096), N x str16 node name: the names used in this block
//   uniform (every node alike, N = 1): u8 param1, u8 param2 of all nodes; otherwise
//     4096 content indices into the names (u8 each when N <= 256, else u16), node order
//     x fastest, then y, then z (MapBlock::index), then 4096 x u8 param1, 4096 x u8 param2
//   u16 metadata count, each: u16 node index, u32 field count x (str32 key, str32 value),
//     u32 list count x (str32 list name, u32 size, u32 width, size x str32 item string;
//     "" for an empty slot)
//   u16 timer count, each: u16 node index, f64 timeout, f64 elapsed
//   u32 static object count, each: str32 type name, f64 x, y, z, f64 yaw, str32 staticdata
// Nothing may follow. Metadata and timers are written in node index order, so a block
// always gives the same bytes. Reading interns each name (an unknown name keeps its name)
// and refuses anything damaged with an error; it never trusts a stored size.
std::string serialize_block(const MapBlock& block, const Registry& reg);
Result<std::unique_ptr<MapBlock>> deserialize_block(Pos blockpos, const std::string& data, Registry& reg);
// A batch of blocks, each giving exactly serialize_block's bytes. Worker threads serialize
// while `save(i, bytes)` runs on the calling thread for i = 0, 1, ... in order, so the
// caller's database sees one thread and a deterministic order. The blocks and the registry
// are only read, and must not change until this returns.
void serialize_blocks(const std::vector<const MapBlock*>& blocks, const Registry& reg,
                      const std::function<void(size_t, std::string&&)>& save);

// The database key of a block: each coordinate biased by 2^20 into 21 bits, x in the
// high bits, then y, then z: key = (x + 2^20) * 2^42 + (y + 2^20) * 2^21 + (z + 2^20).
// Block coordinates outside -2^20 .. 2^20 - 1 have no key (nullopt) and are not stored.
std::optional<int64_t> block_key(Pos blockpos);
Pos block_from_key(int64_t key);

// Table "blocks" (pos INTEGER PRIMARY KEY: block_key, data BLOB); table "pending"
// (block INTEGER PRIMARY KEY: block_key, data TEXT): the map generator's writes waiting
// for a block not yet generated; and table "players" (as PlayerDatabase's). Everything
// that refers to items lives in this one file, so one transaction (one journal, one
// commit) lands blocks and players together. The file carries its own application id and
// schema version; open refuses (and never writes to) a file that is not SQLite, fails
// SQLite's integrity check, holds another schema, or cannot be written.
class MapDatabase {
public:
    // Opens or creates the database; a file that is not ours is refused. existing_world:
    // the world existed before, so an empty (0-byte) file is damage, not a new database.
    static Result<std::unique_ptr<MapDatabase>> open(const std::string& path, bool existing_world = false);
    ~MapDatabase();
    std::optional<std::string> load(Pos blockpos);
    // The last load found no block because reading failed (not because none is stored).
    bool last_load_failed() const;
    bool exists(Pos blockpos);
    // A batch: saves between begin and commit land together or not at all (one failed
    // save rolls the whole batch back and commit returns false). Without begin each save
    // stands alone.
    bool begin();
    bool save(Pos blockpos, const std::string& data);
    bool commit();
    std::vector<Pos> all_blocks();   // in key order
    // Pending generator writes of one block; empty data removes them. Inside the batch.
    bool save_pending(Pos blockpos, const std::string& data);
    std::vector<std::pair<Pos, std::string>> all_pending();   // in key order
    // The first failure of the current (or last) batch, else SQLite's last message: the
    // cause, not what failed after it.
    std::string last_error() const;
    struct Impl;
private:
    friend class PlayerDatabase;
    MapDatabase();
    std::unique_ptr<Impl> impl_;
};

struct PlayerRecord {
    std::string name;
    Vec3 pos;
    double yaw = 0, pitch = 0;
    int hp = 20, breath = 11;
    std::string inventory;   // serialized lists
    std::string privs;       // comma separated
    std::string extra;       // serialized table of further fields
};

// Table "players": one row a player name. A world keeps it in its map database; a file
// of its own ("players.sqlite") is what older worlds have, refused like the map database
// when damaged or foreign.
class PlayerDatabase {
public:
    static Result<std::unique_ptr<PlayerDatabase>> open(const std::string& path, bool existing_world = false,
                                                        bool read_only = false);
    // The players table of the map database: its saves join the map's batch, so blocks and
    // players of one save point commit together. An older world's older_file is read (and
    // refused when damaged), and the records the map database lacks are taken over; the
    // file is never written. The map database must outlive the result.
    static Result<std::unique_ptr<PlayerDatabase>> within(MapDatabase& map, const std::string& older_file,
                                                          bool existing_world = false);
    ~PlayerDatabase();
    std::optional<PlayerRecord> load(const std::string& name);
    bool save(const PlayerRecord& rec);
    std::vector<std::string> names();   // sorted
    std::string last_error() const;
    struct Impl;
private:
    PlayerDatabase();
    std::unique_ptr<Impl> impl_;
};

}  // namespace tv

namespace tv {

// world.mt: the world's own settings. Keys: world_name, seed, mg_name, packages (comma
// separated names of enabled packages; absent: every package of the catalogue), gametime,
// timeofday; other keys are kept as they are.
struct WorldMeta {
    std::string name = "world";
    uint64_t seed = 0;
    std::string mg_name = "v7";
    std::optional<std::vector<std::string>> packages;
    double gametime = 0;
    double timeofday = 0.25;
    Settings extra;
};
// A missing world.mt gives nullopt in the result's value; a damaged one an error.
// A world.mt must hold "seed" and "mg_name" (a known generator): a file without them is
// damaged, not a request for defaults.
Result<std::optional<WorldMeta>> read_world_meta(const std::string& world_dir);
bool write_world_meta(const std::string& world_dir, const WorldMeta& meta, std::string* why = nullptr);
// The map generators this engine has.
bool known_mapgen(const std::string& name);

}  // namespace tv
