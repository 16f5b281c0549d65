/*
 * Checks that a block turned into bytes by serialize_block comes back the same from
 * deserialize_block, and that damaged bytes are refused with an error. The round-trip tests build
 * a block against one Registry, read the string back with the same Registry or another, and
 * compare the two blocks through expect_same_block. Node ids mean something only inside their own
 * Registry, so that helper needs both registries and compares names. The damage tests start from
 * one good string and cut or alter it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/map/storage.h"
#include "engine/map/tests/storage_fixture.h"

namespace tv {
namespace {

using storage_test::register_test_nodes;
using storage_test::sample_block;

// Same block, node by node, with node names compared (ids belong to each registry).
void expect_same_block(const MapBlock& a, const Registry& ra, const MapBlock& b, const Registry& rb) {
    EXPECT_EQ(a.pos(), b.pos());
    // The ASSERTs return from this helper at the first differing node, so one mismatch does not
    // repeat for every later node. They do not stop the calling test.
    for (int i = 0; i < NODES_PER_BLOCK; ++i) {
        const MapNode &x = a.at(i), &y = b.at(i);
        ASSERT_EQ(ra.name_of(x.content), rb.name_of(y.content)) << "node " << i;
        ASSERT_EQ(x.param1, y.param1) << "node " << i;
        ASSERT_EQ(x.param2, y.param2) << "node " << i;
    }
    EXPECT_EQ(a.meta, b.meta);
    EXPECT_EQ(a.timers, b.timers);
    EXPECT_EQ(a.static_objects, b.static_objects);
    EXPECT_EQ(a.generated, b.generated);
}

TEST(BlockFormat, RoundTripKeepsEveryPart) {
    Registry reg;
    register_test_nodes(reg);
    MapBlock b = sample_block(reg);
    std::string data = serialize_block(b, reg);
    auto back = deserialize_block(b.pos(), data, reg);
    ASSERT_TRUE(back) << back.error();
    expect_same_block(b, reg, **back, reg);
    // Exact numbers, not near ones.
    int furnace = MapBlock::index(4, 7, 4);
    // Neither value has a short decimal form: 0.1 + 0.2 is 0.30000000000000004, so storing a
    // rounded decimal would fail here. The index is where sample_block puts its furnace.
    EXPECT_EQ((*back)->timers.at(furnace).timeout, 1.0 / 3.0);
    EXPECT_EQ((*back)->timers.at(furnace).elapsed, 0.1 + 0.2);
    // 255 is the largest param2 a byte holds, and would come back as another number if it were cut
    // or read as signed.
    EXPECT_EQ((*back)->at(MapBlock::index(9, 8, 3)).param2, 255);
    // The same block gives the same bytes.
    EXPECT_EQ(serialize_block(**back, reg), data);
}

TEST(BlockFormat, NamesNotRunIdsAreStored) {
    // The reading run interns names in another order and knows none of the packages.
    Registry writer;
    register_test_nodes(writer);
    MapBlock b = sample_block(writer);
    std::string data = serialize_block(b, writer);

    Registry reader;
    // These two names take ids first, which shifts the ids that test names get in the reader.
    reader.id_of("other:first");
    reader.id_of("other:second");
    auto back = deserialize_block(b.pos(), data, reader);
    ASSERT_TRUE(back) << back.error();
    expect_same_block(b, writer, **back, reader);
    EXPECT_EQ(reader.name_of((*back)->at(MapBlock::index(15, 15, 15)).content), "gone:machine");
    // Guards the premise of the test: if both registries gave the name one id, storing raw ids
    // would pass unnoticed.
    EXPECT_NE(writer.id_of("test:stone"), reader.id_of("test:stone"));
    // Written again from the reader's run, it is still the same stored block.
    EXPECT_EQ(serialize_block(**back, reader), data);
}

TEST(BlockFormat, AliasedNamesResolveOnLoad) {
    Registry writer;
    writer.id_of("old:stone");
    MapBlock b({0, 0, 0});
    // The old name goes into two places, a node and an item stack inside node metadata, because
    // the alias has to be applied to both on load.
    b.at(0).content = writer.id_of("old:stone");
    b.meta[0].inventory.set_size("main", 1);
    b.meta[0].inventory.set_stack("main", 1, ItemStack("old:stone", 4));
    std::string data = serialize_block(b, writer);

    Registry reader;
    register_test_nodes(reader);
    // The alias must be known before deserialize_block runs, since names are resolved while the
    // block is read.
    reader.register_alias("old:stone", "test:stone");
    auto back = deserialize_block(b.pos(), data, reader);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(reader.name_of((*back)->at(0).content), "test:stone");
    EXPECT_EQ((*back)->meta.at(0).inventory.get_stack("main", 1).name, "test:stone");
}

TEST(BlockFormat, ManyNamesAndEmptyBlocks) {
    Registry reg;
    struct Case { const char* what; int name_count; };
    // One byte can number 256 names, so 257 is the first count that needs a wider index. The last
    // case gives each node a name of its own.
    const Case cases[] = {{"air only", 1}, {"256 names", 256}, {"257 names", 257}, {"one name a node", NODES_PER_BLOCK}};
    for (const Case& c : cases) {
        MapBlock b({-1, 5, -1000});
        for (int i = 0; i < NODES_PER_BLOCK; ++i) {
            int k = i % c.name_count;
            // With 257 names, node 300 gets k = 43 and the name many:n43, param1 44 (300 - 256)
            // and param2 18 (300 >> 4). Name 0 is air, so the count includes it.
            b.at(i) = MapNode{k == 0 ? CONTENT_AIR : reg.id_of("many:n" + std::to_string(k)), uint8_t(i), uint8_t(i >> 4)};
        }
        b.generated = false;
        std::string data = serialize_block(b, reg);
        auto back = deserialize_block(b.pos(), data, reg);
        ASSERT_TRUE(back) << c.what << ": " << back.error();
        expect_same_block(b, reg, **back, reg);
    }
}

TEST(BlockFormat, BlocksOfOneNodeAndNearlySo) {
    Registry reg;
    register_test_nodes(reg);
    content_t stone = reg.id_of("test:stone");
    struct Case { const char* what; std::function<void(MapBlock&)> fill; };
    // The single differences sit in the first node, the last node and the middle, and in either
    // param, so a block may be treated as uniform only after comparing all of it.
    const Case cases[] = {
        {"fresh air", [](MapBlock&) {}},
        {"lit stone", [&](MapBlock& b) { b.nodes().fill(MapNode{stone, 15, 7}); }},
        {"stone, last node differs", [&](MapBlock& b) { b.nodes().fill(MapNode{stone, 0, 0}); b.at(NODES_PER_BLOCK - 1).param2 = 1; }},
        {"stone, first node differs", [&](MapBlock& b) { b.nodes().fill(MapNode{stone, 0, 0}); b.at(0).param1 = 1; }},
        {"one name, two param2", [&](MapBlock& b) { b.nodes().fill(MapNode{stone, 0, 0}); b.at(2000).param2 = 3; }},
        {"air with a timer and an object", [](MapBlock& b) {
             // The nodes are all alike here, yet the timer and the object must still be stored.
             b.timers[17] = NodeTimer{5, 4.5};
             b.static_objects.push_back(StaticObject{"test:mob", {1, 2, 3}, "x", 0.5});
         }},
        {"unknown name everywhere", [&](MapBlock& b) { b.nodes().fill(MapNode{reg.id_of("gone:rock"), 0, 0}); }},
    };
    for (const Case& c : cases) {
        MapBlock b({2, 2, 2});
        c.fill(b);
        std::string data = serialize_block(b, reg);
        // A new, empty registry for each case: the names must come from the data alone.
        Registry other;
        auto back = deserialize_block(b.pos(), data, other);
        ASSERT_TRUE(back) << c.what << ": " << back.error();
        expect_same_block(b, reg, **back, other);
    }
}

TEST(BlockFormat, DamagedDataIsRefused) {
    Registry reg;
    register_test_nodes(reg);
    MapBlock b = sample_block(reg);
    const std::string good = serialize_block(b, reg);
    // The cases below cut and flip at fixed offsets up to 6, at the middle and at the end; this
    // length keeps those places apart.
    ASSERT_GT(good.size(), 40u);

    // XOR with a nonzero value always changes the byte, so no case can turn out equal to the good
    // data; 0x41 becomes 0x1b, for example.
    auto flip = [&](size_t at) { std::string s = good; s[at] = char(s[at] ^ 0x5a); return s; };
    struct Case { std::string what; std::string data; };
    std::vector<Case> cases = {
        {"empty", ""},
        {"header only", good.substr(0, 5)},
        {"wrong magic", "XVMB" + good.substr(4)},
        {"unknown version", good.substr(0, 4) + char(9) + good.substr(5)},
        {"truncated frame", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"extra byte", good + "x"},
        {"flipped byte in the frame header", flip(6)},
        {"flipped byte in the middle", flip(good.size() / 2)},
        {"flipped last byte", flip(good.size() - 1)},
        {"text", "return {1, 2, 3}"},
    };
    for (const Case& c : cases) {
        auto r = deserialize_block(b.pos(), c.data, reg);
        EXPECT_FALSE(r) << c.what;
        // An error text exists only on failure, hence the check before it is read. EXPECT rather
        // than ASSERT lets the remaining cases run.
        if (!r) { EXPECT_NE(r.error().find("damaged block data"), std::string::npos) << c.what << ": " << r.error(); }
    }
}

TEST(BlockFormat, EveryTruncationAndFlipFailsCleanly) {
    // No prefix and no single-bit flip may crash, read out of bounds or give other nodes.
    Registry reg;
    register_test_nodes(reg);
    MapBlock b = sample_block(reg);
    const std::string good = serialize_block(b, reg);
    // The range stops one short of the full size, because the whole string is valid.
    for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(deserialize_block(b.pos(), good.substr(0, n), reg)) << n;
    for (size_t at = 0; at < good.size(); ++at)
        for (int bit : {0, 3, 7}) {
            std::string s = good;
            // Three bits of each byte are tried, one per read: 0x54 becomes 0x55, 0x5c and 0xd4.
            s[at] = char(s[at] ^ (1 << bit));
            auto r = deserialize_block(b.pos(), s, reg);
            // A flip the checksum cannot see (a frame header field that does not change
            // the content) must still give back the very same block.
            if (r) expect_same_block(b, reg, **r, reg);
        }
}

}  // namespace
}  // namespace tv
