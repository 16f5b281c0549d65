/*
 * Checks writing, reading and searching of nodes, first through Server and then on a bare Map. The
 * Server tests work with node names and look at callbacks, metadata and aliases, while the Map
 * tests use plain content numbers and need no registry. Both sides must have blocks in place
 * first, through make_blocks or insert_block, since unloaded positions read as ignore and refuse
 * writes. The last test compares find_node_near with a simple scan over random positions.
 */
#include <gtest/gtest.h>
#include "fixture.h"

using namespace tv;
using namespace spine_fixture;

namespace {

TEST(SetNode, CallbackOrderAndMetaClearing) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    make_blocks(s, {0, 0, 0}, {0, 0, 0});
    // A reference into the server's state, so later events show up in it without another lookup.
    auto& ev = s.state<Trace>().events;
    ASSERT_TRUE(s.set_node({1, 1, 1}, Node("testpkg:box")));
    s.get_meta({1, 1, 1}).set_string("x", "1");
    ASSERT_TRUE(s.set_node({1, 1, 1}, Node("testpkg:box")));
    // The first set replaces air and gives one construct. The second runs the full cycle although
    // the name is the same: destruct while the old node stands, construct for the new one, and
    // after_destruct last.
    std::vector<std::string> want = {"construct (1,1,1)", "destruct (1,1,1)", "construct (1,1,1)", "after_destruct (1,1,1) testpkg:box"};
    EXPECT_EQ(ev, want);
    EXPECT_EQ(s.get_meta({1, 1, 1}).get_string("x"), "");       // cleared before on_construct
    EXPECT_EQ(s.get_meta({1, 1, 1}).get_string("infotext"), "Box");
    ev.clear();
    // A swap runs no callbacks and keeps the metadata, so the stone now carries the box's infotext
    // until remove_node clears it.
    ASSERT_TRUE(s.swap_node({1, 1, 1}, Node("testpkg:stone")));
    EXPECT_TRUE(ev.empty());
    EXPECT_EQ(s.get_meta({1, 1, 1}).get_string("infotext"), "Box");
    ASSERT_TRUE(s.remove_node({1, 1, 1}));
    EXPECT_EQ(s.get_node({1, 1, 1}), Node("air"));
    EXPECT_TRUE(s.get_meta({1, 1, 1}).fields().empty());
}

TEST(SetNode, RefusesUnknownNamesAndUnloadedPositions) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    make_blocks(s, {0, 0, 0}, {0, 0, 0});
    EXPECT_FALSE(s.set_node({1, 1, 1}, Node("testpkg:nothing")));
    // The name ignore is what unloaded positions read as, and it cannot be written.
    EXPECT_FALSE(s.swap_node({1, 1, 1}, Node("ignore")));
    EXPECT_FALSE(s.set_node({100, 1, 1}, Node("testpkg:stone")));
    EXPECT_EQ(s.get_node({1, 1, 1}), Node("air"));
    EXPECT_EQ(s.get_node({100, 1, 1}), Node("ignore"));
    // get_node reports an unloaded position as ignore; this call lets the caller tell by an empty
    // result.
    EXPECT_FALSE(s.get_node_or_null({100, 1, 1}).has_value());
    EXPECT_TRUE(s.set_node({1, 1, 1}, Node("testpkg:rock")));  // an alias writes its target
    EXPECT_EQ(s.get_node({1, 1, 1}).name, "testpkg:stone");
}

TEST(Meta, FieldsIntsAndRemoval) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    make_blocks(s, {0, 0, 0}, {0, 0, 0});
    auto m = s.get_meta({2, 2, 2});
    struct Case { const char* text; int value; };
    // Far more lenient than the console's parse_int: leading spaces are skipped, reading stops at
    // the first character that does not fit, no digits give 0, and a number that is too large is
    // clamped to the int limit.
    const Case ints[] = {{"12", 12}, {"-7", -7}, {"  3", 3}, {"5 apples", 5}, {"abc", 0}, {"", 0}, {"99999999999", 2147483647}, {"1.9", 1}};
    for (const auto& c : ints) {
        m.set_string("n", c.text);
        EXPECT_EQ(m.get_int("n"), c.value) << c.text;
    }
    m.set_float("f", 0.1);
    // The exact comparison requires the stored form to keep enough digits to give back the same
    // double.
    EXPECT_EQ(m.get_float("f"), 0.1);
    // Writing an empty string removes the field.
    m.set_string("n", "");
    m.set_string("f", "");
    EXPECT_FALSE(m.contains("n"));
    EXPECT_EQ(s.map().meta({2, 2, 2}), nullptr);  // nothing left: no metadata at all
    // Reset by hand, so the next check sees the effect of set_int alone. The handle m still works
    // after its metadata was dropped, and writing through it creates the metadata anew.
    s.map().get_block({0, 0, 0})->dirty = false;
    m.set_int("k", 1);
    EXPECT_TRUE(s.map().get_block({0, 0, 0})->dirty);
    MetaTable t = m.to_table();
    s.get_meta({3, 3, 3}).from_table(t);
    EXPECT_EQ(s.get_meta({3, 3, 3}).get_int("k"), 1);
    // An inventory needs a block to live in, so this throws, whereas set_string on the same
    // position is refused quietly.
    EXPECT_THROW(s.get_meta({99, 0, 0}).inventory(), std::exception);
    s.get_meta({99, 0, 0}).set_string("a", "b");  // unloaded: refused, no crash
    EXPECT_EQ(s.get_meta({99, 0, 0}).get_string("a"), "");
}

TEST(FindNodesInArea, ZThenYThenXOrder) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    make_blocks(s, {-16, -16, -16}, {15, 15, 15});
    const Pos placed[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {2, 2, 2}};
    for (Pos p : placed) s.set_node(p, Node("testpkg:stone"));
    s.set_node({1, 1, 1}, Node("testpkg:water"));
    auto found = s.find_nodes_in_area({2, 2, 2}, {-2, -2, -2}, {"group:stone"});  // corners in any order
    // z changes slowest and x fastest: the node at z = -1 comes first, then y = 0 with x from -1
    // to 1, then y = 1, and then the higher z. The water at (1,1,1) lies inside the area but is
    // not in the group.
    std::vector<Pos> want = {{0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 2, 2}};
    EXPECT_EQ(found, want);
    // The result is ordered by position, not by the order of the names asked for, and the alias
    // testpkg:rock finds stone.
    auto both = s.find_nodes_in_area({0, 0, 0}, {1, 1, 1}, {"testpkg:water", "testpkg:rock"});
    EXPECT_EQ(both, (std::vector<Pos>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}));
    // Unloaded parts are skipped, not read as anything.
    EXPECT_TRUE(s.find_nodes_in_area({100, 0, 0}, {110, 5, 5}, {"ignore"}).empty());
}

TEST(FindNodeNear, NearestByDistanceTiesToSmallestXYZ) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    make_blocks(s, {-16, -16, -16}, {15, 15, 15});
    s.set_node({3, 0, 0}, Node("testpkg:stone"));   // distance 3
    s.set_node({2, 2, 0}, Node("testpkg:stone"));   // distance 2.83, cube shell 2
    s.set_node({0, 0, 0}, Node("testpkg:stone"));
    // (2,2,0) is at the square root of 8, about 2.83, and beats (3,0,0). The stone at the centre
    // itself counts only when the last argument is true.
    EXPECT_EQ(s.find_node_near({0, 0, 0}, 5, {"group:stone"}), (Pos{2, 2, 0}));
    EXPECT_EQ(s.find_node_near({0, 0, 0}, 5, {"group:stone"}, true), (Pos{0, 0, 0}));
    EXPECT_EQ(s.find_node_near({0, 0, 0}, 2, {"testpkg:water"}), std::nullopt);
    s.set_node({0, 2, 2}, Node("testpkg:water"));
    s.set_node({2, 0, 2}, Node("testpkg:water"));
    s.set_node({-2, 2, 0}, Node("testpkg:water"));
    // All three are at squared distance 8, so the smallest x decides.
    EXPECT_EQ(s.find_node_near({0, 0, 0}, 3, {"testpkg:water"}), (Pos{-2, 2, 0}));
    // Shell 1 holds a node at distance 1.73; shell 2 one at distance 2: the nearer wins.
    s.set_node({-5, -5, -5}, Node("testpkg:seed"));
    s.set_node({-4, -4, -4}, Node("testpkg:seed"));
    s.set_node({-5, -5, -3}, Node("testpkg:seed"));
    EXPECT_EQ(s.find_node_near({-5, -5, -5}, 2, {"testpkg:seed"}), (Pos{-4, -4, -4}));
    // The centre is stone but does not count, and the nearest other stone is two nodes away.
    EXPECT_EQ(s.find_node_near({0, 0, 0}, 1, {"testpkg:stone"}), std::nullopt);
}

TEST(NodeMatches, NamesAliasesAndGroups) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    struct Case { const char* node; std::vector<std::string> names; bool match; };
    // An alias is resolved on either side of the comparison. One matching entry in the list is
    // enough, and an empty list matches nothing.
    const Case cases[] = {
        {"testpkg:stone", {"testpkg:stone"}, true},
        {"testpkg:stone", {"group:stone"}, true},
        {"testpkg:rock", {"testpkg:stone"}, true},
        {"testpkg:stone", {"testpkg:rock"}, true},
        {"testpkg:stone", {"group:water", "testpkg:box"}, false},
        {"testpkg:box", {"group:container"}, true},
        {"air", {"group:stone"}, false},
        {"testpkg:stone", {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(s.node_matches(c.node, c.names), c.match) << c.node;
}

}  // namespace

namespace {

TEST(Map, NegativeCoordinatesAndBlockEdges) {
    Map m;
    // Eight blocks around the origin, covering -16 to 15 on each axis.
    for (int x = -1; x <= 0; ++x)
        for (int y = -1; y <= 0; ++y)
            for (int z = -1; z <= 0; ++z) m.insert_block(std::make_unique<MapBlock>(Pos{x, y, z}));
    // -17 and 16 are the first positions outside. -1 must land in block -1, where division toward
    // zero would give block 0.
    const Pos cases[] = {{0, 0, 0}, {-1, 0, 0}, {-16, -16, -16}, {-17, 0, 0}, {15, 15, 15}, {16, 0, 0}, {-1, -1, -1}, {7, -9, 3}};
    content_t id = 10;
    for (Pos p : cases) {
        bool inside = p.x >= -16 && p.x < 16 && p.y >= -16 && p.y < 16 && p.z >= -16 && p.z < 16;
        EXPECT_EQ(m.is_loaded(p), inside) << pos_to_string(p);
        EXPECT_EQ(m.set(p, MapNode{id, 1, 2}), inside) << pos_to_string(p);
        if (inside) {
            EXPECT_EQ(m.get(p), (MapNode{id, 1, 2})) << pos_to_string(p);
            // The write landed in the block that holds p, at p's own index.
            EXPECT_EQ(m.get_block(block_of(p))->at(node_index_in_block(p)), (MapNode{id, 1, 2}));
        } else {
            EXPECT_EQ(m.get(p).content, CONTENT_IGNORE);
        }
        // Counts up for positions outside as well, so the second loop, which starts again at 10,
        // pairs each position with the same number.
        ++id;
    }
    // Each written position kept its own value: no two map to the same slot.
    id = 10;
    for (Pos p : cases) {
        if (m.is_loaded(p)) { EXPECT_EQ(m.get(p).content, id) << pos_to_string(p); }
        ++id;
    }
}

TEST(Map, LookupsForgetUnloadedAndReplacedBlocks) {
    Map m;
    m.insert_block(std::make_unique<MapBlock>(Pos{0, 0, 0}));
    m.set({1, 1, 1}, MapNode{5, 0, 0});
    // Reads the position before the block goes away, so that a lookup remembering its last block
    // would have a stale one to return.
    EXPECT_EQ(m.get({1, 1, 1}).content, 5);
    // The caller now owns the block and keeps it alive, so a stale lookup would still read 5 here
    // and fail the check below.
    auto taken = m.take_block({0, 0, 0});
    ASSERT_TRUE(taken);
    EXPECT_EQ(m.get({1, 1, 1}).content, CONTENT_IGNORE);
    EXPECT_FALSE(m.set({1, 1, 1}, MapNode{6, 0, 0}));
    m.insert_block(std::make_unique<MapBlock>(Pos{0, 0, 0}));
    EXPECT_EQ(m.get({1, 1, 1}).content, CONTENT_AIR);
    m.clear();
    EXPECT_EQ(m.get({1, 1, 1}).content, CONTENT_IGNORE);
    EXPECT_EQ(m.block_count(), 0u);
}

TEST(Map, MetaAndTimersMarkTheirBlockDirty) {
    Map m;
    MapBlock& b = m.insert_block(std::make_unique<MapBlock>(Pos{0, 0, 0}));
    EXPECT_FALSE(b.dirty);
    // The field is written through the returned reference, with no further call into Map, so
    // meta_create has to mark the block itself. The same holds for timer_create below.
    m.meta_create({1, 2, 3}).fields["a"] = "b";
    EXPECT_TRUE(b.dirty);
    b.dirty = false;
    m.meta_clear({4, 4, 4});  // nothing there: nothing changes
    EXPECT_FALSE(b.dirty);
    m.meta_clear({1, 2, 3});
    EXPECT_TRUE(b.dirty);
    b.dirty = false;
    m.timer_create({1, 1, 1}) = NodeTimer{2, 0};
    EXPECT_TRUE(b.dirty);
    // Creating needs a loaded block and throws without one; plain lookups return null.
    EXPECT_THROW(m.meta_create({100, 0, 0}), std::exception);
    EXPECT_EQ(m.meta({100, 0, 0}), nullptr);
    EXPECT_EQ(m.timer({100, 0, 0}), nullptr);
}

}  // namespace

namespace {

// The shell search against a plain scan of the whole cube.
std::optional<Pos> nearest_by_scan(Server& s, Pos c, int r, const std::vector<std::string>& names, bool center) {
    std::optional<Pos> best;
    long best_d2 = 0;
    for (int x = -r; x <= r; ++x)
        for (int y = -r; y <= r; ++y)
            for (int z = -r; z <= r; ++z) {
                if (!x && !y && !z && !center) continue;
                Pos q = c + Pos{x, y, z};
                // Unloaded positions are passed over, as the search under test must do too.
                if (!s.is_loaded(q) || !s.node_matches(s.get_node(q).name, names)) continue;
                long d2 = long(x) * x + long(y) * y + long(z) * z;
                // Squared distances are whole numbers, so ties are exact. Choosing the smaller
                // position on a tie makes the result independent of the loop order.
                if (!best || d2 < best_d2 || (d2 == best_d2 && q < *best)) best = q, best_d2 = d2;
            }
    return best;
}

// Guards against stopping at the first shell with a hit: a corner of shell 2 is 3.46 away, farther
// than the middle of a face of shell 3 at 3.
TEST(FindNodeNear, AgreesWithAPlainScan) {
    tv::testing::TestWorld w({box_package()}, {}, quiet_world());
    Server& s = w.server();
    make_blocks(s, {-16, -16, -16}, {15, 15, 15});
    // A fixed seed, so that a failure can be repeated.
    Rng rng(99);
    for (int i = 0; i < 60; ++i)
        s.set_node({int(rng.range(-16, 15)), int(rng.range(-16, 15)), int(rng.range(-16, 15))}, Node("testpkg:stone"));
    for (int i = 0; i < 40; ++i) {
        // Centres reach four nodes past the loaded area, so some searches start in or run into
        // unloaded blocks. A radius of 0 leaves just the centre to look at.
        Pos c{int(rng.range(-20, 19)), int(rng.range(-20, 19)), int(rng.range(-20, 19))};
        int r = int(rng.range(0, 9));
        bool center = rng.range(0, 1) == 1;
        EXPECT_EQ(s.find_node_near(c, r, {"group:stone"}, center), nearest_by_scan(s, c, r, {"group:stone"}, center))
            << pos_to_string(c) << " r=" << r;
    }
}

}  // namespace
