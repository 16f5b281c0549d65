// The "armor.conf" files of the package folder and the world folder.
#include <filesystem>
#include <fstream>
#include "mods/gearmail/tests/world.h"

namespace {

namespace fs = std::filesystem;
using gearmail_test::armor_world;
using gearmail_test::player_field;
using gearmail_test::starting;

// The stream is a temporary, so the file is flushed and closed when the statement ends and is
// complete before the server restarts. An existing file is replaced.
void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A package folder of its own for each test (the real one must stay as it ships).
struct PackageFolder {
    std::string path;
    // The process number keeps test programs running side by side apart, and the object's address
    // keeps two folders alive in one program apart.
    PackageFolder() {
        path = (fs::temp_directory_path() / ("gearmail_pkg_" + std::to_string(::getpid()) + "_" +
                                             std::to_string(reinterpret_cast<uintptr_t>(this))))
                   .string();
        fs::create_directories(path);
    }
    ~PackageFolder() { fs::remove_all(path); }
};

// Level 10 and heal 4 differ, so a multiplier applied to the wrong one shows up in the numbers.
std::vector<gearmail_test::TestPiece> pieces() {
    return {{"armortest:helm_iron", {{"armor_head", 10}, {"armor_heal", 4}}}};
}

// The world restarted with the given files in place; alice wears the helm.
std::unique_ptr<tv::testing::TestWorld> with_files(PackageFolder& pkg, const std::string& package_conf,
                                                   const std::string& world_conf) {
    // The first start makes the world folder, which must exist before a file can be put in it. The
    // restart below then makes the server read both files.
    auto w = armor_world(pieces(), {}, pkg.path);
    // An empty text means that no file is written, not that an empty one is.
    if (!package_conf.empty()) write(pkg.path + "/armor.conf", package_conf);
    if (!world_conf.empty()) write(w->dir() + "/armor.conf", world_conf);
    EXPECT_TRUE(w->restart());
    w->run("load 0 0 0\njoin alice\nstep 1.5\ngive alice armortest:helm_iron\n"
           "invmove alice current_player main 1 detached:alice_armor armor 1");
    return w;
}

TEST(ArmorSettingsFiles, TheWorldFolderWinsOverThePackageFolder) {
    struct Case {
        const char* what;
        std::string package_conf, world_conf;
        double level, heal;
    };
    // With the helm's level 10 and heal 4: a world multiplier of 2 gives 20 although the package
    // says 1; 0.5 and 3 from different files give 5 and 12. In the last row the world's 5 is
    // assigned before error(), yet must be dropped with the rest of that file, leaving 10 * 3 =
    // 30.
    const std::vector<Case> cases = {
        {"no files", "", "", 10, 4},
        {"the world's level multiplier wins", "ARMOR_LEVEL_MULTIPLIER = 1\n", "ARMOR_LEVEL_MULTIPLIER = 2\n", 20, 4},
        {"the package's heal multiplier stands alone", "ARMOR_HEAL_MULTIPLIER = 3\n", "ARMOR_LEVEL_MULTIPLIER = 0.5\n", 5, 12},
        {"a failed world file changes nothing", "ARMOR_LEVEL_MULTIPLIER = 3\n", "ARMOR_LEVEL_MULTIPLIER = 5\nerror()\n", 30, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the world and so destroyed after it: the folder stays as long as the
        // server using it.
        PackageFolder pkg;
        auto w = with_files(pkg, c.package_conf, c.world_conf);
        const armor::Def& d = armor::table(w->server()).def.at("alice");
        EXPECT_NEAR(d.level, c.level, 1e-9);
        EXPECT_NEAR(d.heal, c.heal, 1e-9);
    }
}

TEST(ArmorSettingsFiles, TimesAndSwitchesAreRead) {
    PackageFolder pkg;
    // The settings are split over both files, and each file must leave alone what it doesn't name.
    auto w = with_files(pkg, "ARMOR_UPDATE_TIME = 5\nARMOR_INIT_TIMES = 3\nARMOR_INIT_DELAY = 2\n",
                        "ARMOR_DESTROY = true\nARMOR_BONES_DELAY = 4\n");
    const armor::Tunables& t = armor::table(w->server()).tunables;
    EXPECT_EQ(t.ARMOR_UPDATE_TIME, 5);
    EXPECT_EQ(t.ARMOR_INIT_TIMES, 3);
    EXPECT_EQ(t.ARMOR_INIT_DELAY, 2);
    EXPECT_TRUE(t.ARMOR_DESTROY);
    // No file names ARMOR_DROP, so it keeps its default even with ARMOR_DESTROY on.
    EXPECT_TRUE(t.ARMOR_DROP);
    EXPECT_EQ(t.ARMOR_BONES_DELAY, 4);
    // destroyed at death: nothing reaches the chest
    w->run("give alice default:dirt\ntp alice 3 0 3\nhurt alice 100\nstep 5");
    auto meta = w->run("meta 3 0 3");
    // The dirt takes chest slot 1, so the helm would be in slot 2. The 5 stepped above are more
    // than the bones delay of 4, so a late transfer would show.
    EXPECT_EQ(starting(meta, "inv 3 0 3 main 2").size(), 0u);
}

TEST(ArmorSettingsFiles, HostileFilesChangeNothingAndTheServerStarts) {
    // In turn: an endless loop, a call to the shell, a table that outgrows the memory, numbers
    // that are too large, not a number, negative or infinite, values of the wrong type, a text
    // that doesn't parse, and a file that is valid except for its 300 KB of comment. Several set a
    // multiplier before they fail, which must not stick.
    const std::vector<std::string> files = {
        "while true do end\n",
        "os.execute('touch /tmp/gearmail_owned')\nARMOR_LEVEL_MULTIPLIER = 9\n",
        "ARMOR_LEVEL_MULTIPLIER = 9\nlocal t = {} for i = 1, 1e9 do t[i] = i end\n",
        "ARMOR_INIT_TIMES = 1e12\nARMOR_UPDATE_TIME = 0/0\nARMOR_INIT_DELAY = -1\nARMOR_LEVEL_MULTIPLIER = 1/0\n",
        "ARMOR_DROP = 'yes'\nARMOR_LEVEL_MULTIPLIER = 'x'\n",
        "this is not a script",
        std::string("ARMOR_LEVEL_MULTIPLIER = 2 --") + std::string(300 * 1024, 'x') + "\n",
    };
    for (const std::string& file : files) {
        // Cut short because the last file would fill the report.
        SCOPED_TRACE(file.substr(0, 60));
        PackageFolder pkg;
        auto w = with_files(pkg, "", file);
        ASSERT_TRUE(w->server().running());
        const armor::Tunables& t = armor::table(w->server()).tunables;
        // These are the defaults; a 9 or a 2 here would mean that part of a refused file was taken
        // over.
        EXPECT_EQ(t.ARMOR_LEVEL_MULTIPLIER, 1);
        EXPECT_EQ(t.ARMOR_INIT_TIMES, 1);
        EXPECT_EQ(t.ARMOR_UPDATE_TIME, 1);
        EXPECT_EQ(t.ARMOR_INIT_DELAY, 1);
        EXPECT_TRUE(t.ARMOR_DROP);
        // The armor still works with the defaults: 10 * 1 makes fleshy 90.
        EXPECT_EQ(player_field(*w, "alice", "armor"), "fleshy:90,level:0");
    }
    // Exists only if the shell command in the second file was carried out.
    EXPECT_FALSE(fs::exists("/tmp/gearmail_owned"));
}

}  // namespace
