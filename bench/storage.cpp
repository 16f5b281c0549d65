// Saving and loading 10,000 blocks through the map database, next to plain SQLite doing
// only the insert (or select) of the same compressed bytes. Target: saving within 1.5x
// of the plain insert; "ratio" reports it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/map/storage.h"
#include "engine/registry/registry.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int BLOCK_COUNT = 10000;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Folder {
    std::string path;
    Folder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tv_bench_storage_XXXXXX").string();
        path = ::mkdtemp(tmpl.data()) ? tmpl : "/tmp";
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string fresh(const std::string& name) const {
        std::string p = path + "/" + name;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(p + suffix);
        return p;
    }
};

// Land as a world has it: stone, dirt and grass up to a height that changes from block to
// block, ores scattered in the stone, water in the low places, air above with daylight,
// a few nodes with a state byte, and a chest with an inventory in one block of twenty.
struct World {
    tv::Registry reg;
    std::vector<std::unique_ptr<tv::MapBlock>> blocks;
    std::vector<std::string> blobs;

    World() {
        const char* names[] = {"default:stone", "default:dirt", "default:dirt_with_grass", "default:water_source",
                               "default:stone_with_coal", "default:stone_with_iron", "default:gravel",
                               "default:torch", "default:chest", "default:tree"};
        std::vector<tv::content_t> id;
        for (const char* n : names) id.push_back(reg.id_of(n));
        tv::Rng rng;
        rng.seed(42);
        for (int i = 0; i < BLOCK_COUNT; ++i) {
            tv::Pos bp{i % 25 - 12, (i / 625) % 16 - 8, (i / 25) % 25 - 12};
            auto b = std::make_unique<tv::MapBlock>(bp);
            for (int z = 0; z < 16; ++z)
                for (int x = 0; x < 16; ++x) {
                    int wx = bp.x * 16 + x, wz = bp.z * 16 + z;
                    int height = int(8 * std::sin(wx * 0.05) + 6 * std::cos(wz * 0.07)) + 2;
                    for (int y = 0; y < 16; ++y) {
                        int wy = bp.y * 16 + y;
                        tv::MapNode& n = b->at(tv::MapBlock::index(x, y, z));
                        if (wy < height - 3) {
                            int r = rng.range(1, 200);
                            n.content = r == 1 ? id[4] : r == 2 ? id[5] : r == 3 ? id[6] : id[0];
                        } else if (wy < height) {
                            n.content = id[1];
                        } else if (wy == height) {
                            n.content = wy < 1 ? id[1] : id[2];
                        } else if (wy <= 1) {
                            n.content = id[3];
                        } else {
                            n.content = tv::CONTENT_AIR;
                            n.param1 = 15;
                            if (wy == height + 1 && rng.range(1, 300) == 1) n = tv::MapNode{id[7], 13, uint8_t(rng.range(0, 5))};
                            if (wy == height + 1 && rng.range(1, 500) == 1) n = tv::MapNode{id[9], 0, uint8_t(rng.range(0, 23))};
                        }
                    }
                }
            if (i % 20 == 0) {
                int at = tv::MapBlock::index(3, 3, 3);
                b->at(at) = tv::MapNode{id[8], 0, 2};
                tv::MetaTable& m = b->meta[at];
                m.fields["infotext"] = "Chest";
                m.inventory.set_size("main", 32);
                m.inventory.set_width("main", 8);
                m.inventory.set_stack("main", 1, tv::ItemStack("default:cobble", 99));
                m.inventory.set_stack("main", 9, tv::ItemStack("default:pick_steel", 1, 1200));
            }
            blocks.push_back(std::move(b));
        }
        for (auto& b : blocks) blobs.push_back(tv::serialize_block(*b, reg));
    }
};

World& world() {
    static World w;
    return w;
}

// The bare insert: a fresh database, one transaction, one prepared statement.
double plain_insert(const std::string& path, const std::vector<std::unique_ptr<tv::MapBlock>>& blocks,
                    const std::vector<std::string>& blobs) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB NOT NULL)", nullptr, nullptr, nullptr);
    auto t = Clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO blocks (pos, data) VALUES (?, ?)", -1, &st, nullptr);
    for (size_t i = 0; i < blobs.size(); ++i) {
        sqlite3_bind_int64(st, 1, *tv::block_key(blocks[i]->pos()));
        sqlite3_bind_blob(st, 2, blobs[i].data(), int(blobs[i].size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    double s = seconds_since(t);
    sqlite3_close(db);
    return s;
}

double plain_select(const std::string& path, const std::vector<std::unique_ptr<tv::MapBlock>>& blocks) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    auto t = Clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM blocks WHERE pos = ?", -1, &st, nullptr);
    size_t bytes = 0;
    for (const auto& b : blocks) {
        sqlite3_bind_int64(st, 1, *tv::block_key(b->pos()));
        if (sqlite3_step(st) == SQLITE_ROW) {
            std::string data(static_cast<const char*>(sqlite3_column_blob(st, 0)), size_t(sqlite3_column_bytes(st, 0)));
            bytes += data.size();
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    double s = seconds_since(t);
    benchmark::DoNotOptimize(bytes);
    sqlite3_close(db);
    return s;
}

// Argument 1: the server's batched save (blocks serialized on worker threads while the
// database inserts them in order); 0: one block after the other, for comparison.
void BM_SaveBlocks(benchmark::State& state) {
    World& w = world();
    Folder dir;
    const bool batched = state.range(0) != 0;
    std::vector<const tv::MapBlock*> blocks;
    for (const auto& b : w.blocks) blocks.push_back(b.get());
    double ours = 0, plain = 0;
    for (auto _ : state) {
        auto db = tv::MapDatabase::open(dir.fresh("map.sqlite"));
        if (!db) {
            state.SkipWithError(db.error().c_str());
            return;
        }
        auto t = Clock::now();
        (*db)->begin();
        if (batched)
            tv::serialize_blocks(blocks, w.reg, [&](size_t i, std::string&& data) { (*db)->save(blocks[i]->pos(), data); });
        else
            for (const auto& b : w.blocks) (*db)->save(b->pos(), tv::serialize_block(*b, w.reg));
        (*db)->commit();
        double s = seconds_since(t);
        state.SetIterationTime(s);
        ours += s;
        plain += plain_insert(dir.fresh("plain.sqlite"), w.blocks, w.blobs);
    }
    size_t bytes = 0;
    for (const auto& b : w.blobs) bytes += b.size();
    state.counters["plain_insert_ms"] = 1000 * plain / double(state.iterations());
    state.counters["ratio"] = ours / plain;
    state.counters["stored_bytes_per_block"] = double(bytes) / double(w.blobs.size());
}
BENCHMARK(BM_SaveBlocks)->ArgName("batched")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LoadBlocks(benchmark::State& state) {
    World& w = world();
    Folder dir;
    std::string path = dir.fresh("map.sqlite");
    {
        auto db = tv::MapDatabase::open(path);
        (*db)->begin();
        for (size_t i = 0; i < w.blocks.size(); ++i) (*db)->save(w.blocks[i]->pos(), w.blobs[i]);
        (*db)->commit();
    }
    auto db = tv::MapDatabase::open(path);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        size_t loaded = 0;
        for (const auto& b : w.blocks) {
            auto data = (*db)->load(b->pos());
            auto block = tv::deserialize_block(b->pos(), *data, w.reg);
            loaded += block.ok();
        }
        double s = seconds_since(t);
        if (loaded != w.blocks.size()) state.SkipWithError("a block did not load");
        state.SetIterationTime(s);
        ours += s;
        plain += plain_select(path, w.blocks);
    }
    state.counters["plain_select_ms"] = 1000 * plain / double(state.iterations());
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_LoadBlocks)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

// The two halves of the work the database adds nothing to.
// Argument: how many of the blocks, so that a few (in cache) can be told from all.
void BM_SerializeBlocks(benchmark::State& state) {
    World& w = world();
    size_t count = size_t(state.range(0));
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i) benchmark::DoNotOptimize(tv::serialize_block(*w.blocks[i], w.reg));
    state.SetItemsProcessed(int64_t(state.iterations() * count));
}
BENCHMARK(BM_SerializeBlocks)->Arg(100)->Arg(BLOCK_COUNT)->Unit(benchmark::kMillisecond);

void BM_DeserializeBlocks(benchmark::State& state) {
    World& w = world();
    for (auto _ : state)
        for (size_t i = 0; i < w.blobs.size(); ++i) benchmark::DoNotOptimize(tv::deserialize_block(w.blocks[i]->pos(), w.blobs[i], w.reg));
}
BENCHMARK(BM_DeserializeBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
