/*
 * Checks how settings scripts written in Lua become typed values, through run_settings_text for
 * source strings and run_settings_file for files. Each test passes kWanted, the names and types to
 * pick up, then looks at the values, the error text and the found flag that come back. Tests that
 * have to exhaust a budget start from small_limits, so that they end quickly. The disk tests use a
 * fixture that hands each of them an empty folder and removes it afterwards.
 */
#include "engine/script/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace tv::script {
namespace {

// One name for each value type, so a single script can mix good and refused assignments. A name
// missing here, such as OTHER below, is left out of the result.
const std::vector<SettingWanted> kWanted = {
    {"FIRE_SPREAD", ValueType::number},
    {"FIRE_NAME", ValueType::string},
    {"FIRE_ENABLED", ValueType::boolean},
};

// The 200'000 instructions must run out before the 2 seconds do: LimitErrorsSayWhichLimit expects
// an empty loop to be reported as the instruction limit.
Limits small_limits() {
    Limits l;
    l.memory = 1u << 20;
    l.instructions = 200'000;
    l.seconds = 2.0;
    return l;
}

TEST(SettingsFile, ReadsTheWantedAssignmentsWithTheirTypes) {
    const auto r = run_settings_text("FIRE_SPREAD = 2.5\n-- a comment\nFIRE_ENABLED = false\nOTHER = 3\n",
                                     "config.txt", kWanted);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.values.size(), 2u);
    EXPECT_EQ(std::get<double>(r.values.at("FIRE_SPREAD")), 2.5);
    // A setting assigned false is still present in values, unlike FIRE_NAME, which the script
    // never assigns.
    EXPECT_EQ(std::get<bool>(r.values.at("FIRE_ENABLED")), false);
    EXPECT_FALSE(r.values.count("FIRE_NAME"));
    EXPECT_FALSE(r.values.count("OTHER"));
}

TEST(SettingsFile, ComputedValuesAndTextsAreRead) {
    const auto r = run_settings_text("local base = 4\nFIRE_SPREAD = base * 2 + 1\nFIRE_NAME = 'hot' .. \"ter\"\n",
                                     "config.txt", kWanted);
    EXPECT_EQ(r.error, "");
    // 4 * 2 + 1 gives 9. The script is really run, locals included, not scanned for literals.
    EXPECT_EQ(std::get<double>(r.values.at("FIRE_SPREAD")), 9.0);
    EXPECT_EQ(std::get<std::string>(r.values.at("FIRE_NAME")), "hotter");
}

TEST(SettingsFile, WrongTypesKeepTheDefaultAndSayWhy) {
    const auto r = run_settings_text("FIRE_SPREAD = '3'\nFIRE_NAME = 7\nFIRE_ENABLED = true\n", "config.txt", kWanted);
    // '3' could be converted to a number and 7 to a text, but neither is. Each refusal stands
    // alone: FIRE_ENABLED after them is kept, and one error text names both refused settings.
    EXPECT_EQ(r.values.size(), 1u);
    EXPECT_TRUE(std::get<bool>(r.values.at("FIRE_ENABLED")));
    EXPECT_NE(r.error.find("config.txt"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("FIRE_SPREAD"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("FIRE_NAME"), std::string::npos) << r.error;
}

TEST(SettingsFile, NonFiniteNumbersAreRefused) {
    // In Lua 1/0 is infinity and not a runtime error, so the script itself succeeds and the value
    // is what gets refused.
    const auto r = run_settings_text("FIRE_SPREAD = 1/0\n", "config.txt", kWanted);
    EXPECT_TRUE(r.values.empty());
    EXPECT_NE(r.error.find("FIRE_SPREAD"), std::string::npos);
}

// Each of these must change nothing, name the file in its error and end within the budget.
TEST(SettingsFile, HostileFilesChangeNothing) {
    struct Case { const char* what; const char* text; };
    // Most cases first make a valid assignment, so an empty result shows that a later failure also
    // discards what was set before it.
    const Case cases[] = {
        {"syntax error", "FIRE_SPREAD = = 3"},
        {"runtime error after a good line", "FIRE_SPREAD = 3\nlocal x = nil + 1\n"},
        {"opens a file", "FIRE_SPREAD = 3\nio.open('/etc/passwd')\n"},
        {"runs a process", "FIRE_SPREAD = 3\nos.execute('touch /tmp/owned')\n"},
        {"loads code", "FIRE_SPREAD = 3\nloadstring('x=1')()\n"},
        {"requires a module", "FIRE_SPREAD = 3\nrequire('os')\n"},
        {"string methods", "FIRE_SPREAD = 3\nFIRE_NAME = ('x'):rep(10)\n"},
        {"endless loop", "FIRE_SPREAD = 3\nwhile true do end\n"},
        {"endless repeat", "FIRE_SPREAD = 3\nrepeat local a = 1 until false\n"},
        {"huge string", "FIRE_SPREAD = 3\nlocal s = 'x' while true do s = s .. s end\n"},
        {"huge table", "FIRE_SPREAD = 3\nlocal t = {} local i = 1 while true do t[i] = i i = i + 1 end\n"},
        {"deep recursion", "FIRE_SPREAD = 3\nlocal function f() return 1 + f() end f()\n"},
        {"binary chunk", "\x1bLuaQ\0\1\4\b\4\b\0"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const auto r = run_settings_text(c.text, "config.txt", kWanted, small_limits());
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(r.values.empty()) << c.what;
        // rfind with position 0 can match only at the start, so the error must begin with the file
        // name.
        EXPECT_EQ(r.error.rfind("config.txt", 0), 0u) << c.what << ": " << r.error;
        EXPECT_LT(took, 10.0) << c.what;  // ends: no hang (a loaded machine is slow)
    }
}

TEST(SettingsFile, LimitErrorsSayWhichLimit) {
    Limits l = small_limits();
    EXPECT_NE(run_settings_text("while true do end", "a.conf", kWanted, l).error.find("instruction limit"),
              std::string::npos);
    // The text doubles each turn: 20 doublings of one character make 1048576, the whole memory
    // limit, long before 200'000 instructions are spent.
    EXPECT_NE(run_settings_text("local s = 'x' while true do s = s .. s end", "a.conf", kWanted, l)
                  .error.find("memory limit"),
              std::string::npos);
    // Raised far out of reach so that the 0.05 seconds run out first.
    l.instructions = 1'000'000'000'000;
    l.seconds = 0.05;
    EXPECT_NE(run_settings_text("while true do end", "a.conf", kWanted, l).error.find("time limit"),
              std::string::npos);
    // Starts again from the small limits, then allows 16 characters of source where the text has
    // 34.
    l = small_limits();
    l.source = 16;
    EXPECT_NE(run_settings_text("FIRE_SPREAD = 12345678901234567890", "a.conf", kWanted, l).error.find("too long"),
              std::string::npos);
}

class SettingsFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tv_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that never reached TearDown may have left; MissingFileIsQuiet needs
        // the folder to be empty.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        const auto path = (dir / name).string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(SettingsFileOnDisk, ReadsAFile) {
    const auto path = write("armor.conf", "FIRE_SPREAD = 7\nFIRE_NAME = 'x'\n");
    const auto r = run_settings_file(path, kWanted);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(std::get<double>(r.values.at("FIRE_SPREAD")), 7.0);
    EXPECT_EQ(std::get<std::string>(r.values.at("FIRE_NAME")), "x");
}

TEST_F(SettingsFileOnDisk, MissingFileIsQuiet) {
    const auto r = run_settings_file((dir / "none.conf").string(), kWanted);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.values.empty());
}

TEST_F(SettingsFileOnDisk, FileErrorsNameTheFile) {
    const auto bad = write("armor.conf", "FIRE_SPREAD = \n");
    auto r = run_settings_file(bad, kWanted);
    EXPECT_TRUE(r.found);
    EXPECT_NE(r.error.find("armor.conf"), std::string::npos) << r.error;
    EXPECT_TRUE(r.values.empty());

    Limits l;
    l.source = 64;
    // 16 + 1000 + 1 = 1017 bytes against a limit of 64. The dashes are a Lua comment, so only the
    // size can be at fault.
    const auto big = write("big.conf", "FIRE_SPREAD = 1\n" + std::string(1000, '-') + "\n");
    r = run_settings_file(big, kWanted, l);
    EXPECT_NE(r.error.find("big.conf"), std::string::npos) << r.error;
    EXPECT_TRUE(r.values.empty());

    // A folder in place of a file is not found either, but unlike a missing file it gives an
    // error.
    r = run_settings_file(dir.string(), kWanted);
    EXPECT_FALSE(r.found);
    EXPECT_FALSE(r.error.empty());
}

}  // namespace
}  // namespace tv::script
