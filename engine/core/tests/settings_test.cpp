/*
 * Checks the settings text format, the typed reads on top of it, and the file functions that store
 * it. Parsing is tested on strings first, then through a real file, which must read back equal to
 * the settings in memory. The file tests work in a temporary directory of their own and remove it
 * at the end.
 */
#include "engine/core/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.h"

namespace tv {
namespace {

TEST(Settings, ParsesLines) {
    // The first equals sign splits a line, so later ones belong to the value. Spaces around the
    // name and the value are cut, and so is the \r of a Windows line end.
    auto s = Settings::parse(
        "# a comment\n"
        "\n"
        "creative_mode = true\n"
        "  name=value with = signs  \n"
        "empty =\n"
        "number = 9.81\r\n"
        "   # indented comment\n");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->get("creative_mode"), "true");
    EXPECT_EQ(s->get("name"), "value with = signs");
    EXPECT_EQ(s->get("empty"), "");
    EXPECT_EQ(s->get_number("number"), 9.81);
    EXPECT_FALSE(s->has("# a comment"));
    // Comment and blank lines add no entry, but a name with an empty value does.
    EXPECT_EQ(s->all().size(), 4u);
}

TEST(Settings, BadLinesNameTheirLine) {
    struct Case { const char* text; const char* line; };
    const Case cases[] = {{"a = 1\nno equals here\n", "line 2"}, {"= value\n", "line 1"}, {"\n\n\nbad", "line 4"}};
    for (const auto& c : cases) {
        auto s = Settings::parse(c.text);
        EXPECT_FALSE(s.ok()) << c.text;
        EXPECT_NE(s.error().find(c.line), std::string::npos) << s.error();
    }
}

TEST(Settings, TypedReads) {
    Settings s;
    struct Case { const char* value; bool as_bool; std::optional<double> number; };
    // An empty optional means the text is not a number. The whole text has to be a finite number,
    // so "3abc" and "inf" give none.
    const Case cases[] = {{"true", true, {}}, {"yes", true, {}}, {"1", true, 1.0}, {"on", true, {}},
                          {"false", false, {}}, {"0", false, 0.0}, {"-2.5", false, -2.5},
                          {"nonsense", false, {}}, {"3abc", false, {}}, {"inf", false, {}}};
    for (const auto& c : cases) {
        s.set("k", c.value);
        // The fallback is the opposite of the expected answer, so returning it by mistake fails.
        // "nonsense" therefore has to read as false even with a fallback of true: the fallback is
        // for names that are not set.
        EXPECT_EQ(s.get_bool("k", !c.as_bool), c.as_bool) << c.value;
        EXPECT_EQ(s.get_number("k"), c.number) << c.value;
    }
    EXPECT_TRUE(s.get_bool("unset", true));
    EXPECT_FALSE(s.get_bool("unset", false));
    EXPECT_EQ(s.get_or("unset", "fb"), "fb");
    EXPECT_FALSE(s.get_number("unset"));
}

TEST(Settings, FileRoundTripAndMissingFile) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("tv_settings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "world.mt").string();
    // A file that does not exist reads as empty settings and not as an error.
    auto missing = Settings::read_file(path);
    ASSERT_TRUE(missing.ok());
    EXPECT_TRUE(missing->all().empty());

    Settings s;
    s.set("gameid", "terravox_game");
    s.set("odd", "a = b # c");
    s.set("multi", "line\nbreak");  // would split into a bad line when read back
    ASSERT_TRUE(s.write_file(path));
    auto back = Settings::read_file(path);
    ASSERT_TRUE(back.ok()) << back.error();
    // Compares with what s holds after set(), not with the literals above, so memory and file have
    // to agree on all three values.
    EXPECT_EQ(back->all(), s.all());
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename(), "world.mt");  // no temporary file left
    std::filesystem::remove_all(dir);
}

TEST(Files, AtomicWriteReplacesContent) {
    auto dir = std::filesystem::temp_directory_path() / ("tv_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "f").string();
    EXPECT_FALSE(read_file(path));
    EXPECT_FALSE(file_exists(path));
    // The length of 7 includes the zero byte and the x behind it. The second text is shorter, so
    // any bytes left over from the first would show in the read below.
    ASSERT_TRUE(write_file_atomic(path, std::string("first\0x", 7)));
    ASSERT_TRUE(write_file_atomic(path, "second"));
    EXPECT_EQ(read_file(path), "second");
    EXPECT_TRUE(file_exists(path));
    // Missing parent directories are not created; the write reports failure.
    EXPECT_FALSE(write_file_atomic((dir / "no" / "such" / "dir").string(), "x"));
    EXPECT_FALSE(read_file(dir.string()));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tv
