/*
 * Checks the functions run after a chunk is generated: their order and arguments, what they can
 * see of the world, and what happens to nodes they place outside their chunk. Callbacks are
 * registered while GenWorld sets the server up, and each chunk request then triggers them. The
 * first two tests record what happened in a Calls object held by the server and compare it
 * afterwards.
 */
#include <gtest/gtest.h>
#include "fixture.h"

using namespace tv;
using namespace mapgen_fixture;

namespace {

// Reached through the server's state, so the callbacks and the test body share one list without
// captured references.
struct Calls {
    std::vector<std::string> lines;
};

std::string call(const char* who, Pos minp, Pos maxp, uint64_t seed) {
    return std::string(who) + " " + pos_to_string(minp) + " " + pos_to_string(maxp) + " " + std::to_string(seed);
}

TEST(ChunkCallbacks, RunInRegistrationOrderWithCornersAndSeed) {
    GenWorld w([](Server& s) {
        for (const char* who : {"first", "second", "third"})
            s.register_on_generated([who](Server& s, Pos minp, Pos maxp, uint64_t seed) {
                s.state<Calls>().lines.push_back(call(who, minp, maxp, seed));
            });
    });
    Server& s = w.server();
    w.chunk({0, 0, 0});
    w.chunk({1, -1, 0});
    s.load_block({10, 10, 10});  // the same chunk again: no call
    uint64_t s0 = MapGenerator::chunk_seed(s.seed(), {0, 0, 0}), s1 = MapGenerator::chunk_seed(s.seed(), {1, -1, 0});
    // Chunks are 80 nodes wide and chunk 0 starts at -32, so index 1 covers 48 to 127 and index -1
    // covers -112 to -33. All three callbacks finish for one chunk before the next begins.
    std::vector<std::string> want = {
        call("first", {-32, -32, -32}, {47, 47, 47}, s0), call("second", {-32, -32, -32}, {47, 47, 47}, s0),
        call("third", {-32, -32, -32}, {47, 47, 47}, s0), call("first", {48, -112, -32}, {127, -33, 47}, s1),
        call("second", {48, -112, -32}, {127, -33, 47}, s1), call("third", {48, -112, -32}, {127, -33, 47}, s1),
    };
    EXPECT_EQ(s.state<Calls>().lines, want);
    EXPECT_NE(s0, s1);
}

TEST(ChunkCallbacks, SeeTheirChunkAndNotUngeneratedNeighbours) {
    GenWorld w([](Server& s) {
        s.register_on_generated([](Server& s, Pos minp, Pos maxp, uint64_t) {
            auto& c = s.state<Calls>().lines;
            c.push_back("inside " + s.get_node({minp.x, maxp.y, minp.z}).name);
            c.push_back("beyond " + s.get_node({maxp.x + 1, maxp.y, maxp.z}).name);
            s.load_block({maxp.x + 1, maxp.y, maxp.z});  // refused while generating
            c.push_back("still " + s.get_node({maxp.x + 1, maxp.y, maxp.z}).name);
        });
    }, "7", "singlenode");
    w.chunk({0, 0, 0});
    EXPECT_EQ(w.server().state<Calls>().lines, (std::vector<std::string>{"inside air", "beyond ignore", "still ignore"}));
    // 125 is 5 x 5 x 5 blocks, exactly one chunk, so the refused load added nothing.
    EXPECT_EQ(w.server().map().block_count(), 125u);
}

TEST(ChunkCallbacks, SchematicsOverTheBorderWaitForTheNeighbour) {
    // A forced 4x1x4 stone slab at the chunk's far corner reaches 2 nodes into three
    // chunks that do not exist yet.
    GenWorld w([](Server& s) {
        s.register_on_generated([](Server& s, Pos minp, Pos maxp, uint64_t) {
            // The callback also runs for the neighbours requested later; without this check they
            // would place slabs of their own.
            if (minp != Pos{-32, -32, -32}) return;
            PlaceOptions opt;
            opt.force = true;
            // The slab spans 46 to 49 on x and z, while the chunk ends at 47, so each of the four
            // chunks involved receives 4 of the 16 nodes.
            s.mapgen().place_schematic(s, {maxp.x - 1, 0, maxp.z - 1}, solid_schematic({4, 1, 4}, "fx:cobble"), opt);
        });
    }, "7", "singlenode");
    Server& s = w.server();
    w.chunk({0, 0, 0});
    EXPECT_EQ(w.name_at({46, 0, 46}), "fx:cobble");
    EXPECT_EQ(w.name_at({48, 0, 48}), "ignore");
    // The diagonal neighbour comes first, so its share must arrive without either side chunk
    // existing.
    w.chunk({1, 0, 1});
    w.chunk({1, 0, 0});
    w.chunk({0, 0, 1});
    auto n = census(s, {46, 0, 46}, {49, 0, 49});
    EXPECT_EQ(n["fx:cobble"], 16);
}

}  // namespace
