#pragma once
// World folder and its files. The map lives in SQLite ("map.sqlite": blocks serialized
// compactly and compressed); players in "players.sqlite"; the world's settings in
// "world.mt"; packages keep their own files beside them.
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
std::string serialize_block(const MapBlock& block, const Registry& reg);
Result<std::unique_ptr<MapBlock>> deserialize_block(Pos blockpos, const std::string& data, Registry& reg);

class MapDatabase {
public:
    // Opens or creates the database; a file that is not ours is refused.
    static Result<std::unique_ptr<MapDatabase>> open(const std::string& path);
    ~MapDatabase();
    std::optional<std::string> load(Pos blockpos);
    bool exists(Pos blockpos);
    void begin();
    bool save(Pos blockpos, const std::string& data);
    bool commit();
    std::vector<Pos> all_blocks();
private:
    struct Impl;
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

class PlayerDatabase {
public:
    static Result<std::unique_ptr<PlayerDatabase>> open(const std::string& path);
    ~PlayerDatabase();
    std::optional<PlayerRecord> load(const std::string& name);
    bool save(const PlayerRecord& rec);
    std::vector<std::string> names();
private:
    struct Impl;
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
Result<std::optional<WorldMeta>> read_world_meta(const std::string& world_dir);
bool write_world_meta(const std::string& world_dir, const WorldMeta& meta);

}  // namespace tv
