/*
 * Checks how a world's settings are written to and read back from world.mt, each test working in
 * its own TempDir. The cases cover a folder without the file, a full write and read, a file typed
 * by hand, and damaged text. A read has two layers: the outer result says whether reading failed,
 * and the optional inside says whether there was a file at all. The tests therefore check the
 * outer layer before they look into the inner one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/map/storage.h"
#include "engine/map/tests/storage_fixture.h"

namespace tv {
namespace {

using storage_test::TempDir;

// A missing file counts as a successful read with an empty optional, so a caller can tell a new
// world from a damaged one.
TEST(WorldMeta, MissingFileIsNoWorldYet) {
    TempDir dir;
    auto m = read_world_meta(dir.path());
    ASSERT_TRUE(m) << m.error();
    EXPECT_FALSE(m->has_value());
}

// Each case is compared field by field after one write and one read; c.what names the case that
// failed.
TEST(WorldMeta, RoundTripKeepsFieldsAndUnknownKeys) {
    struct Case { const char* what; WorldMeta meta; };
    WorldMeta full;
    full.name = "My World";
    // The largest 64-bit unsigned value, 2^64 - 1: it would not survive a detour through a signed
    // integer or a double.
    full.seed = 18446744073709551615ull;
    full.mg_name = "flat";
    full.packages = std::vector<std::string>{"default", "sparvel", "emberwick"};
    full.gametime = 12345.678901234567;
    // In doubles this is 0.30000000000000004, not 0.3, so the exact comparison below fails if the
    // writer rounds.
    full.timeofday = 0.1 + 0.2;
    full.extra.set("creative_mode", "true");
    full.extra.set("backend", "sqlite3");
    WorldMeta none_enabled;
    // A list that is present but empty must stay distinct from no list, which the defaults case
    // covers.
    none_enabled.packages = std::vector<std::string>{};
    const Case cases[] = {{"defaults", WorldMeta{}}, {"every field", full}, {"no package enabled", none_enabled}};
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(write_world_meta(dir.path(), c.meta)) << c.what;
        auto back = read_world_meta(dir.path());
        ASSERT_TRUE(back) << c.what << ": " << back.error();
        ASSERT_TRUE(back->has_value()) << c.what;
        const WorldMeta& m = **back;
        EXPECT_EQ(m.name, c.meta.name) << c.what;
        EXPECT_EQ(m.seed, c.meta.seed) << c.what;
        EXPECT_EQ(m.mg_name, c.meta.mg_name) << c.what;
        EXPECT_EQ(m.packages, c.meta.packages) << c.what;
        EXPECT_EQ(m.gametime, c.meta.gametime) << c.what;
        EXPECT_EQ(m.timeofday, c.meta.timeofday) << c.what;
        EXPECT_EQ(m.extra.all(), c.meta.extra.all()) << c.what;
        // Written through a temporary name: nothing else is left in the folder.
        std::vector<std::string> files;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{"world.mt"}) << c.what;
    }
}

TEST(WorldMeta, ReadsHandWrittenFile) {
    TempDir dir;
    write_file_atomic(dir.file("world.mt"),
                      "# made by hand\n"
                      "world_name = hand\n"
                      "seed = -1\n"
                      "mg_name = v7\n"
                      "packages = default , sparvel,,\n"
                      "timeofday = 1.25\n"
                      "load_mod_x = true\n");
    auto m = read_world_meta(dir.path());
    ASSERT_TRUE(m) << m.error();
    ASSERT_TRUE(m->has_value());
    EXPECT_EQ((*m)->name, "hand");
    // A negative seed wraps around modulo 2^64, so -1 becomes 2^64 - 1.
    EXPECT_EQ((*m)->seed, 18446744073709551615ull);
    EXPECT_EQ((*m)->mg_name, "v7");
    // Whole days are dropped: 1.25 keeps only its fraction.
    EXPECT_EQ((*m)->timeofday, 0.25);
    // Blanks around a name are trimmed, and the two empty pieces after the last commas are
    // skipped.
    EXPECT_EQ((*m)->packages, (std::vector<std::string>{"default", "sparvel"}));
    EXPECT_EQ((*m)->extra.get("load_mod_x"), "true");
    // Writing it back keeps the unknown key.
    ASSERT_TRUE(write_world_meta(dir.path(), **m));
    auto again = read_world_meta(dir.path());
    ASSERT_TRUE(again && again->has_value());
    EXPECT_EQ((*again)->extra.get("load_mod_x"), "true");
}

TEST(WorldMeta, DamagedFileIsAnErrorAndLeftAlone) {
    // The reason is a piece of text the error message must contain; line numbers in it count from
    // 1.
    const struct { const char* what; const char* text; const char* reason; } cases[] = {
        {"a line without '='", "world_name = w\nthis is not a setting\n", "line 2"},
        {"an empty key", " = 5\n", "line 1"},
        {"seed not a number", "mg_name = v7\nseed = twelve\n", "seed"},
        {"seed with a fraction", "mg_name = v7\nseed = 1.5\n", "seed"},
        {"seed too large", "mg_name = v7\nseed = 99999999999999999999999\n", "seed"},
        {"gametime not a number", "mg_name = v7\nseed = 1\ngametime = soon\n", "gametime"},
        {"timeofday not a number", "mg_name = v7\nseed = 1\ntimeofday = noon\n", "timeofday"},
        {"an empty file", "", "has no seed line"},
        {"one byte changed in the seed's key", "mg_name = v7\nsefd = 12\n", "has no seed line"},
        {"no generator", "seed = 12\n", "has no mg_name line"},
        {"an unknown generator", "seed = 12\nmg_name = v77\n", "unknown map generator 'v77'"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file_atomic(dir.file("world.mt"), c.text);
        auto m = read_world_meta(dir.path());
        EXPECT_FALSE(m) << c.what;
        // Guarded by an if rather than an assert, so one wrongly accepted text does not stop the
        // remaining cases.
        if (!m) {
            EXPECT_NE(m.error().find("world.mt"), std::string::npos) << c.what << ": " << m.error();
            EXPECT_NE(m.error().find(c.reason), std::string::npos) << c.what << ": " << m.error();
        }
        // A failed read must leave the file byte for byte as it was, so that it can still be
        // repaired by hand.
        EXPECT_EQ(read_file(dir.file("world.mt")), std::string(c.text)) << c.what;
    }
}

}  // namespace
}  // namespace tv
