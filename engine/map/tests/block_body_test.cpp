// Stored blocks written by hand, byte for byte: the reader keeps to the layout and refuses
// a content index past the block's name table wherever it stands.
#include <gtest/gtest.h>
#include <zstd.h>

#include "engine/map/storage.h"
#include "engine/map/tests/storage_fixture.h"

namespace tv {
namespace {

using storage_test::register_test_nodes;

void put16(std::string& s, unsigned v) { s += char(v & 0xff); s += char(v >> 8); }
void put32(std::string& s, unsigned v) { put16(s, v & 0xffff); put16(s, v >> 16); }

// Header and one checksummed frame around a body.
std::string stored(const std::string& body) {
    ZSTD_CCtx* c = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
    std::string out(ZSTD_compressBound(body.size()), '\0');
    size_t n = ZSTD_compress2(c, out.data(), out.size(), body.data(), body.size());
    ZSTD_freeCCtx(c);
    out.resize(n);
    return std::string("TVMB") + char(1) + out;
}

// A generated block of two names with every content index given, param1 = index % 16,
// param2 = 7, and nothing after the nodes.
std::string two_name_body(const std::vector<unsigned char>& contents) {
    std::string b;
    b += char(1);
    put16(b, 2);
    for (std::string name : {"test:stone", "test:dirt"}) {
        put16(b, unsigned(name.size()));
        b += name;
    }
    b.append(reinterpret_cast<const char*>(contents.data()), contents.size());
    for (int i = 0; i < NODES_PER_BLOCK; ++i) b += char(i % 16);
    b.append(NODES_PER_BLOCK, char(7));
    put16(b, 0);
    put16(b, 0);
    put32(b, 0);
    return b;
}

TEST(BlockBody, ContentIndicesMapThroughTheNameTable) {
    Registry reg;
    register_test_nodes(reg);
    std::vector<unsigned char> contents(NODES_PER_BLOCK);
    for (int i = 0; i < NODES_PER_BLOCK; ++i) contents[i] = (i * 7 / 5) % 2;
    auto r = deserialize_block({1, 2, 3}, stored(two_name_body(contents)), reg);
    ASSERT_TRUE(r) << r.error();
    for (int i = 0; i < NODES_PER_BLOCK; ++i) {
        const MapNode& n = (*r)->at(i);
        ASSERT_EQ(reg.name_of(n.content), contents[i] ? "test:dirt" : "test:stone") << i;
        ASSERT_EQ(n.param1, i % 16) << i;
        ASSERT_EQ(n.param2, 7) << i;
    }
}

TEST(BlockBody, IndexPastTheNameTableIsRefusedAnywhere) {
    Registry reg;
    register_test_nodes(reg);
    struct Case { int at; unsigned char index; };
    // First and last node, every lane of a sixteen-byte group, the largest byte value.
    const Case cases[] = {{0, 2}, {1, 3}, {7, 2}, {15, 2}, {16, 200}, {2047, 2}, {4081, 255}, {4094, 9}, {4095, 2}};
    for (const Case& c : cases) {
        std::vector<unsigned char> contents(NODES_PER_BLOCK, 1);
        contents[c.at] = c.index;
        auto r = deserialize_block({0, 0, 0}, stored(two_name_body(contents)), reg);
        ASSERT_FALSE(r) << "index " << int(c.index) << " at node " << c.at;
        EXPECT_NE(r.error().find("outside the name table"), std::string::npos) << r.error();
    }
}

}  // namespace
}  // namespace tv
