/*
 * Starts, stops and reopens servers to check what is refused, what is saved and what comes back.
 * Four tests build a Server by hand from quiet_config on a TempDir, since they prepare the folder
 * beforehand or open it twice; the other two use TestWorld. The TempDir has to be declared before
 * the Server: a running server shuts down in its destructor, and its folder must still exist then.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include "engine/core/files.h"
#include "fixture.h"

using namespace tv;
using namespace spine_fixture;

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        path = (std::filesystem::temp_directory_path() / "terravox-spine-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. If it
        // fails, the path is left empty.
        if (!mkdtemp(path.data())) path.clear();
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

ServerConfig quiet_config(const std::string& dir, std::vector<std::string>* lines = nullptr) {
    ServerConfig c;
    c.world_dir = dir;
    c.catalogue = {box_package()};
    c.overrides.set("mg_name", "singlenode");
    // With no vector the output is dropped. A vector passed in must outlive the server, because
    // the sink keeps just the pointer.
    c.sink = [lines](const std::string& kind, const std::string& text) {
        if (lines) lines->push_back(kind + ": " + text);
    };
    return c;
}

TEST(Lifecycle, DamagedWorldFileIsRefusedAndKept) {
    // The length 10 is given because the first byte is a NUL, which would otherwise end the string
    // at once. The three texts fail in different ways: binary data, a bad number and a line
    // without a key.
    const std::string damaged[] = {
        std::string("\x00\x01\x02garbage", 10),
        "seed = not a number\n",
        "this line has no equals sign\n",
    };
    for (const auto& text : damaged) {
        TempDir d;
        ASSERT_TRUE(write_file_atomic(d.path + "/world.mt", text));
        Server s(quiet_config(d.path));
        EXPECT_FALSE(s.start()) << text;
        EXPECT_FALSE(s.running());
        EXPECT_EQ(s.error().rfind("world.mt: ", 0), 0u) << s.error();
        s.shutdown();  // nothing to do; must not write
        // The file must match byte for byte, so that its owner can still repair it.
        EXPECT_EQ(*read_file(d.path + "/world.mt"), text);
        EXPECT_FALSE(file_exists(d.path + "/map.sqlite")) << "a refused world gets no new files";
    }
}

TEST(Lifecycle, ShutdownHooksRunOnceAndSaveTime) {
    TempDir d;
    int hooks = 0;
    ServerConfig c = quiet_config(d.path);
    PackageDef p = tv::testing::test_package("hooked", [&hooks](Server& s) {
        s.register_on_shutdown([&hooks](Server& s) { ++hooks; });
    });
    c.catalogue.push_back(p);
    {
        Server s(c);
        ASSERT_TRUE(s.start()) << s.error();
        s.set_timeofday(0.6);
        s.run_for(2);
        s.shutdown();
        EXPECT_EQ(hooks, 1);
        EXPECT_FALSE(s.running());
        s.shutdown();
    }  // the destructor of a stopped server does not run them again
    EXPECT_EQ(hooks, 1);
    {
        Server s(c);
        ASSERT_TRUE(s.start());
        EXPECT_NEAR(s.get_gametime(), 2, 1e-9);
        // Two seconds at 72 times speed add 144 / 86400, about 0.00167 of a day. Game time and
        // time of day come back from the world, while uptime starts again at 0.
        EXPECT_NEAR(s.get_timeofday(), 0.6 + 2 * 72 / 86400.0, 1e-9);
        EXPECT_EQ(s.get_uptime(), 0);
    }  // a running server shuts down when destroyed
    EXPECT_EQ(hooks, 2);
}

TEST(Lifecycle, DirtyBlocksAreSavedPeriodically) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    make_blocks(s, {0, 0, 0}, {0, 0, 0});
    // Runs past the first periodic save, so the block is clean and a new interval has just begun.
    s.run_for(5.3);  // the first save
    ASSERT_TRUE(s.set_node({1, 1, 1}, Node("testpkg:stone")));
    MapBlock* b = s.map().get_block({0, 0, 0});
    EXPECT_TRUE(b->dirty);
    // After 5.0 seconds the next save is not yet due; the 0.3 that follow bring it to 5.3.
    s.run_for(5.0);
    EXPECT_TRUE(b->dirty);
    s.run_for(0.3);
    EXPECT_FALSE(b->dirty);
    // The new interval takes effect on the running server, so one second is now enough.
    w.run("setting server_map_save_interval 1");
    s.set_node({1, 1, 1}, Node("testpkg:seed"));
    s.run_for(1);
    EXPECT_FALSE(b->dirty);
}

TEST(Lifecycle, SettingsFromConfThenWorldThenOverrides) {
    TempDir d;
    WorldMeta meta;
    meta.extra.set("from_world", "world");
    meta.extra.set("both", "world");
    ASSERT_TRUE(write_world_meta(d.path, meta));
    ServerConfig c = quiet_config(d.path);
    // The world file sets this key to another value, so the result shows which source wins.
    c.overrides.set("both", "override");
    c.overrides.set("mine", "1");
    Server s(c);
    ASSERT_TRUE(s.start()) << s.error();
    EXPECT_EQ(s.settings().get_or("from_world", ""), "world");
    EXPECT_EQ(s.settings().get_or("both", ""), "override");
    EXPECT_EQ(s.settings().get_or("mine", ""), "1");
}

TEST(Lifecycle, PackagePathsAndWorldPath) {
    TempDir d;
    ServerConfig c = quiet_config(d.path);
    PackageDef with_folder = tv::testing::test_package("folder", [](Server&) {});
    with_folder.folder = "/somewhere/folder";
    PackageDef in_world = tv::testing::test_package("inworld", [](Server&) {});
    in_world.world_package = true;
    std::filesystem::create_directories(d.path + "/worldmods/inworld");
    c.catalogue.push_back(with_folder);
    c.catalogue.push_back(in_world);
    Server s(c);
    ASSERT_TRUE(s.start()) << s.error();
    EXPECT_EQ(s.package_path("folder"), "/somewhere/folder");
    // This package names no folder, so its path is built from the world's path, worldmods and its
    // name. An unknown package gives an empty path and no error.
    EXPECT_EQ(s.package_path("inworld"), d.path + "/worldmods/inworld");
    EXPECT_EQ(s.package_path("absent"), "");
    EXPECT_TRUE(s.has_package("inworld"));
    EXPECT_EQ(s.world_path(), d.path);
}

TEST(Lifecycle, RandomSourceIsFixedBySetting) {
    auto draws = [](const char* seed) {
        tv::testing::TestWorld w({}, {}, {{"random_seed", seed}});
        std::vector<int64_t> out;
        // Five draws out of a million values each make it practically impossible for two seeds to
        // agree by chance.
        for (int i = 0; i < 5; ++i) out.push_back(w.server().random().range(1, 1000000));
        return out;
    };
    EXPECT_EQ(draws("5"), draws("5"));
    EXPECT_NE(draws("5"), draws("6"));
}

}  // namespace
