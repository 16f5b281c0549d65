// The tree files are built from the text sources kept beside them.
#include <filesystem>
#include "engine/core/files.h"
#include "engine/mapgen/schematic.h"
#include "mods/wildrove/tests/world.h"

namespace {

namespace fs = std::filesystem;

// Compares each .txt source under src with the .mts file of the same stem: both are loaded and
// must come out equal, and each node name in the file must be known to a running world. A second
// pass goes the other way, from each .mts back to its source.
TEST(Schematics, EveryFileMatchesItsTextAndOnlyNamesKnownNodes) {
    auto w = wildrove_test::world();
    fs::path dir = fs::path(TV_WILDROVE_DIR) / "schematics";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir / "src")) {
        if (entry.path().extension() != ".txt") continue;
        ++files;
        std::string name = entry.path().stem().string();
        auto text = tv::read_file(entry.path().string());
        ASSERT_TRUE(text) << name;
        auto from_text = tv::parse_schematic_text(*text);
        ASSERT_TRUE(from_text) << name << ": " << from_text.error();
        auto file = tv::load_schematic((dir / (name + ".mts")).string());
        ASSERT_TRUE(file) << file.error() << " (rebuild it: mts_tool write src/" << name << ".txt " << name << ".mts)";
        EXPECT_TRUE(*file == *from_text) << name << ".mts is not built from src/" << name << ".txt";
        for (const auto& n : file->names)
            EXPECT_TRUE(n == "air" || w->server().registry().node(n)) << name << " names " << n;
    }
    // And no file without its text.
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".mts") continue;
        EXPECT_TRUE(fs::exists(dir / "src" / (entry.path().stem().string() + ".txt"))) << entry.path();
    }
    // With an empty src folder the first loop would check nothing and pass; the minimum count
    // turns that into a failure.
    EXPECT_GE(files, 14);
}

}  // namespace
