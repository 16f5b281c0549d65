// Blocks serialized as a batch on worker threads, and the block's cached content list.
#include <gtest/gtest.h>

#include "engine/map/storage.h"
#include "engine/map/tests/storage_fixture.h"

namespace tv {
namespace {

using storage_test::register_test_nodes;
using storage_test::sample_block;

// Blocks that differ from one another: the sample block, moved and varied.
std::vector<std::unique_ptr<MapBlock>> varied_blocks(Registry& reg, int count) {
    // The z coordinate alone makes each position unique: block 9 sits at {-1, 1, -9}. Blocks whose
    // number divides by 3 stay plain air apart from the one node changed below, so sparse and full
    // blocks mix.
    std::vector<std::unique_ptr<MapBlock>> out;
    for (int i = 0; i < count; ++i) {
        auto b = std::make_unique<MapBlock>(Pos{i % 7 - 3, i / 7, -i});
        if (i % 3 != 0) {
            MapBlock s = sample_block(reg);
            b->nodes() = s.nodes();
            b->meta = s.meta;
            b->timers = s.timers;
            b->static_objects = s.static_objects;
        }
        // The value wraps at 256, so block 1000 writes 232, but at node 1000. Node and value
        // together vary the bytes.
        b->at(i % NODES_PER_BLOCK).param2 = uint8_t(i);
        b->generated = i % 5 != 0;
        out.push_back(std::move(b));
    }
    return out;
}

TEST(BlockBatch, GivesEachBlocksOwnBytesInOrder) {
    Registry reg;
    register_test_nodes(reg);
    // Below and well above the count where workers start.
    for (int count : {0, 1, 5, 31, 32, 33, 200, 1001}) {
        auto blocks = varied_blocks(reg, count);
        std::vector<const MapBlock*> list;
        for (auto& b : blocks) list.push_back(b.get());
        std::vector<size_t> order;
        std::vector<std::string> got;
        // Neither vector is locked, so the test relies on the callback running for one block at a
        // time, even when workers do the serializing.
        serialize_blocks(list, reg, [&](size_t i, std::string&& data) {
            order.push_back(i);
            got.push_back(std::move(data));
        });
        ASSERT_EQ(got.size(), size_t(count));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(order[i], size_t(i)) << count << " blocks";
            // Serializing the same block alone gives the reference: a batch may change the speed,
            // not the bytes.
            ASSERT_EQ(got[i], serialize_block(*blocks[i], reg)) << count << " blocks, block " << i;
        }
    }
}

TEST(BlockBatch, ErrorFromTheSaverStopsTheBatchAndReachesTheCaller) {
    Registry reg;
    register_test_nodes(reg);
    auto blocks = varied_blocks(reg, 300);
    std::vector<const MapBlock*> list;
    for (auto& b : blocks) list.push_back(b.get());
    size_t saved = 0;
    // The count of 300 is well above where workers start, so the error has to get out while they
    // are in use.
    EXPECT_THROW(serialize_blocks(list, reg, [&](size_t i, std::string&&) {
        if (i == 100) throw std::runtime_error("disk full");
        ++saved;
    }), std::runtime_error);
    // Blocks 0 to 99 were saved before the throw. A higher count would mean calls went on after
    // it, a lower one that blocks came out of order.
    EXPECT_EQ(saved, 100u);
}

TEST(MapBlockContents, FollowsWritesToTheNodes) {
    Registry reg;
    register_test_nodes(reg);
    content_t stone = reg.id_of("test:stone"), dirt = reg.id_of("test:dirt");
    MapBlock b({0, 0, 0});
    for (const MapNode& n : b.nodes()) ASSERT_EQ(n, MapNode{});  // a new block is air throughout
    // This first call also gives the block a list that the later writes must make stale.
    EXPECT_EQ(b.contents(), std::vector<content_t>{CONTENT_AIR});
    struct Case { const char* what; std::function<void(MapBlock&)> change; std::vector<content_t> want; };
    // The cases run in order on one block, each starting from what the last one left. Lists are
    // sorted and name each content once. Filling with dirt must drop stone and air, and a light
    // change must leave the list alone. The last case writes nodes 1, 41 and so on to 3961,
    // missing node 2000, so the air put there stays listed.
    const Case cases[] = {
        {"one node through at", [&](MapBlock& m) { m.at(4095).content = stone; }, {CONTENT_AIR, stone}},
        {"light only", [&](MapBlock& m) { m.at(7).param1 = 15; }, {CONTENT_AIR, stone}},
        {"all nodes", [&](MapBlock& m) { m.nodes().fill(MapNode{dirt, 0, 0}); }, {dirt}},
        {"back to air in the middle", [&](MapBlock& m) { m.at(2000).content = CONTENT_AIR; }, {CONTENT_AIR, dirt}},
        {"many contents", [&](MapBlock& m) { for (int i = 0; i < 100; ++i) m.at(i * 40 + 1).content = content_t(1000 + i); },
         [&] { std::vector<content_t> v{CONTENT_AIR, dirt}; for (int i = 0; i < 100; ++i) v.push_back(content_t(1000 + i)); std::sort(v.begin(), v.end()); return v; }()},
    };
    for (const Case& c : cases) {
        c.change(b);
        EXPECT_EQ(b.contents(), c.want) << c.what;
    }
}

}  // namespace
}  // namespace tv
