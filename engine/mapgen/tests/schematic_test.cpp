/*
 * Checks the schematic format without a world: binary encoding and decoding, files, the text form,
 * and the arithmetic that turns cells and state bytes. sample() supplies a valid schematic, which
 * the binary tests send through a round trip or spoil in one place before expecting a refusal. The
 * refusal tests look for a word of the reason or for the file's path in the error, so rewording
 * those messages can break them. The text and rotation tests use small shapes of their own, with
 * results that can be worked out by hand.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include "engine/core/files.h"
#include "engine/mapgen/schematic.h"

using namespace tv;

namespace {

// 3 * 2 * 4 = 24 cells, the number that size calls for; a schematic whose cells do not match its
// size is refused by the writer.
Schematic sample() {
    Schematic s;
    s.size = {3, 2, 4};
    s.names = {"air", "fx:tree", "fx:leaves"};
    s.cells.resize(24);
    // Fields differ from cell to cell, so swapped fields or a shifted cell break the equality
    // after a round trip: cell 5 gets name 2, probability 250 and param2 5. Cells of air, each
    // third one, have probability 0.
    for (size_t i = 0; i < s.cells.size(); ++i)
        s.cells[i] = {uint16_t(i % 3), uint8_t(i % 3 == 0 ? 0 : 255 - i), uint8_t(i)};
    return s;
}

// The byte and file paths are checked apart, so a failure shows whether the encoding or the file
// handling is at fault. Equality covers size, names and cells together.
TEST(SchematicFormat, RoundTripsThroughBytesAndFiles) {
    Schematic s = sample();
    auto back = decode_schematic(encode_schematic(s));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, s);

    std::string path = (std::filesystem::temp_directory_path() / "tv_schematic_roundtrip.mts").string();
    std::string err;
    ASSERT_TRUE(write_schematic(path, s, &err)) << err;
    auto loaded = load_schematic(path);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, s);
    std::filesystem::remove(path);
}

TEST(SchematicFormat, RefusesDamagedFiles) {
    std::string good = encode_schematic(sample());
    Schematic bad_index = sample();
    // The names run from 0 to 2, so 7 points past them. encode_schematic takes it without
    // complaint and writes a matching checksum, which lets the decoder get as far as the index.
    bad_index.cells[5].name = 7;
    std::string bad_version = good;
    // The checksum is left stale on purpose: the expected reason is the version, so a decoder that
    // checked the checksum first would fail this case. The bad magic case relies on the same
    // order.
    bad_version[5] = 9;  // the version is read before the checksum
    struct Case { const char* what; std::string bytes; const char* reason; };
    std::vector<Case> cases = {
        {"empty", "", "truncated"},
        {"short header", good.substr(0, 10), "truncated"},
        {"cut in the cells", good.substr(0, good.size() - 9), "checksum"},
        {"bad magic", "XVMS" + good.substr(4), "magic"},
        {"flipped cell byte", [&] { std::string b = good; b[b.size() - 12] ^= 0x40; return b; }(), "checksum"},
        {"flipped checksum", [&] { std::string b = good; b.back() ^= 1; return b; }(), "checksum"},
        {"version", bad_version, "version"},
        {"index out of range", encode_schematic(bad_index), "index"},
        {"extra byte", good.substr(0, good.size() - 4) + "x" + good.substr(good.size() - 4), "checksum"},
    };
    for (const auto& c : cases) {
        auto r = decode_schematic(c.bytes);
        ASSERT_FALSE(r) << c.what;
        // The reason is matched as well as the failure, since damage refused on the wrong ground
        // would mean that the intended check never ran.
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.what << ": " << r.error();
    }
}

// A missing file and one that does not decode must both name their path, so that whoever reads the
// error knows which file to look at.
TEST(SchematicFormat, LoadNamesTheFileInItsError) {
    auto r = load_schematic("/nonexistent/tree.mts");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("/nonexistent/tree.mts"), std::string::npos);
    std::string path = (std::filesystem::temp_directory_path() / "tv_schematic_damaged.mts").string();
    ASSERT_TRUE(write_file_atomic(path, "TVMS\x00\x01garbage"));
    auto d = load_schematic(path);
    ASSERT_FALSE(d);
    EXPECT_NE(d.error().find(path), std::string::npos);
    std::filesystem::remove(path);
}

// Unlike encode_schematic, write_schematic checks the schematic first. Each case spoils a fresh
// sample in one way: one cell popped leaves 23 for a size of 24, and index 3 is one past the last
// of three names.
TEST(SchematicFormat, WriterRefusesShapesTheLoaderWouldRefuse) {
    struct Case { const char* what; std::function<void(Schematic&)> spoil; };
    std::vector<Case> cases = {
        {"zero size", [](Schematic& s) { s.size.y = 0; }},
        {"cells do not match", [](Schematic& s) { s.cells.pop_back(); }},
        {"no names", [](Schematic& s) { s.names.clear(); }},
        {"name with a space", [](Schematic& s) { s.names[1] = "fx:a b"; }},
        {"index out of range", [](Schematic& s) { s.cells[0].name = 3; }},
    };
    for (const auto& c : cases) {
        Schematic s = sample();
        c.spoil(s);
        std::string err;
        EXPECT_FALSE(write_schematic("/tmp/tv_never_written.mts", s, &err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
    }
    // A refusal must come before the file is created. A file left at this path by something else
    // would fail the test too.
    EXPECT_FALSE(std::filesystem::exists("/tmp/tv_never_written.mts"));
}

// A layer is one y level, its rows run along z and the characters of a row along x. The T in the
// first row of layer 0 is therefore cell (1,0,0), and the gap in the last row of layer 1 is
// (1,1,1).
TEST(SchematicText, RoundTripsAndReportsBadLines) {
    const char* text =
        "# a small tree\n"
        "size 3 2 2\n"
        "key . air 0\n"
        "key T fx:tree 255 1\n"
        "key L fx:leaves 127\n"
        "layer 0\n"
        ".T.\n"
        "...\n"
        "layer 1\n"
        "LLL\n"
        "L.L\n";
    auto s = parse_schematic_text(text);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->size, (Pos{3, 2, 2}));
    const auto& trunk = s->cells[s->index(1, 0, 0)];
    EXPECT_EQ(s->names[trunk.name], "fx:tree");
    EXPECT_EQ(trunk.param2, 1);
    EXPECT_EQ(s->cells[s->index(0, 1, 1)].prob, 127);
    EXPECT_EQ(s->cells[s->index(1, 1, 1)].prob, 0);
    // The written text may differ from the input, which has a comment line, so the parsed
    // schematics are compared and not the texts.
    auto text2 = schematic_to_text(*s);
    ASSERT_TRUE(text2);
    auto again = parse_schematic_text(*text2);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *s);

    // Several of these texts also lack their layers, yet the expected reason is the faulty line or
    // the lack of a size: those errors have to be reported before missing layers are looked for.
    struct Case { const char* what; const char* text; const char* reason; };
    std::vector<Case> cases = {
        {"no size", "key . air\n", "no size"},
        {"layer missing", "size 1 2 1\nkey . air\nlayer 0\n.\n", "layer 1 missing"},
        {"short row", "size 2 1 1\nkey . air\nlayer 0\n.\n", "row needs 2"},
        {"unknown key", "size 1 1 1\nkey . air\nlayer 0\nx\n", "no key"},
        {"layer twice", "size 1 1 1\nkey . air\nlayer 0\n.\nlayer 0\n.\n", "twice"},
        {"bad probability", "size 1 1 1\nkey . air 300\n", "0..255"},
        {"a probability that is no number", "size 1 1 1\nkey . air :leaves 201\n", "0..255"},
        {"words after param2", "size 1 1 1\nkey . air 20 1 x\n", "too many words"},
        {"a key given twice", "size 1 1 1\nkey # a:b\nkey # c:d\nlayer 0\n#\n", "given twice"},
        {"huge size", "size 2000 1 1\n", "1 to 1024"},
        {"unknown word", "size 1 1 1\nfoo\n", "unknown word"},
    };
    for (const auto& c : cases) {
        auto r = parse_schematic_text(c.text);
        ASSERT_FALSE(r) << c.what;
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.what << ": " << r.error();
    }
}

// One quarter turn maps (x, z) to (z, 2 - x) for this size, so (2,1) goes to (1,0). Three map it
// to (1 - z, x), so (2,1) goes to (0,2).
TEST(SchematicRotation, TurnsCellsAndStateBytes) {
    Pos size{3, 1, 2};  // x 0..2, z 0..1
    struct Case { int q; int x, z; int want_x, want_z; };
    std::vector<Case> cases = {
        {0, 2, 1, 2, 1}, {1, 0, 0, 0, 2}, {1, 2, 1, 1, 0}, {2, 0, 0, 2, 1}, {2, 2, 1, 0, 0},
        {3, 0, 0, 1, 0}, {3, 2, 1, 0, 2},
    };
    for (const auto& c : cases) {
        int x, z;
        rotate_xz(size, c.q, c.x, c.z, &x, &z);
        EXPECT_EQ(x, c.want_x) << c.q << " " << c.x << "," << c.z;
        EXPECT_EQ(z, c.want_z) << c.q << " " << c.x << "," << c.z;
        // An odd number of turns swaps the sides to 2 by 3. Cell (0,0) turned once has z = 2,
        // which fits the swapped size but not the old one.
        Pos r = rotated_size(size, c.q);
        EXPECT_LT(x, r.x);
        EXPECT_LT(z, r.z);
    }
    // A direction turns with the cells: the step from cell (0,0) to (0,1) (+z) becomes +x
    // after a quarter turn.
    int ax, az, bx, bz;
    // (0,0) goes to (0,2) and (0,1) to (1,2), a difference of (1,0).
    rotate_xz(size, 1, 0, 0, &ax, &az);
    rotate_xz(size, 1, 0, 1, &bx, &bz);
    EXPECT_EQ(bx - ax, 1);
    EXPECT_EQ(bz - az, 0);

    // A facedir from 0 to 3 adds the turns modulo 4: 2 and three turns give 5, so 1. A wallmounted
    // byte follows the cycle 4, 2, 5, 3 and back to 4, while 1 stays as it is. Other types keep
    // their byte.
    struct P2 { const char* type; int p2; int q; int want; };
    std::vector<P2> p2cases = {
        {"facedir", 0, 1, 1}, {"facedir", 3, 1, 0}, {"facedir", 1, 2, 3}, {"facedir", 2, 3, 1},
        {"facedir", 9, 1, 9},  // tilted facings keep their state
        {"wallmounted", 4, 1, 2}, {"wallmounted", 2, 1, 5}, {"wallmounted", 5, 1, 3}, {"wallmounted", 3, 1, 4},
        {"wallmounted", 1, 1, 1}, {"wallmounted", 4, 2, 5}, {"none", 7, 1, 7},
    };
    for (const auto& c : p2cases) EXPECT_EQ(rotate_param2(c.type, uint8_t(c.p2), c.q), c.want) << c.type << " " << c.p2;

    // The result counts quarter turns, and 0 is a real value, distinct from no value.
    EXPECT_EQ(parse_rotation("0"), 0);
    EXPECT_EQ(parse_rotation("270"), 3);
    EXPECT_FALSE(parse_rotation("45"));
    // place_schematic accepts "random", but it is no fixed turn, so a caller has to deal with it
    // apart from this function.
    EXPECT_FALSE(parse_rotation("random"));
}

}  // namespace
