// The flat-array lighting of fresh blocks against relight_blocks: both ways over the same
// world must leave every param1 in and around the box alike.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include "engine/sim/tests/world_fixture.h"

using namespace tv;
using namespace world_fixture;

namespace {

uint32_t mix(uint32_t seed, Pos p) {
    uint32_t h = seed * 0x9E3779B1u;
    for (int v : {p.x, p.y, p.z}) {
        h ^= uint32_t(v) + 0x7F4A7C15u + (h << 6) + (h >> 2);
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
    }
    return h;
}

using Filler = std::function<const char*(Pos, uint32_t)>;

// Scattered nodes of every kind that matters to light.
const char* scattered(Pos p, uint32_t seed) {
    uint32_t r = mix(seed, p) % 1000;
    if (r < 500) return "air";
    if (r < 750) return "wt:stone";
    if (r < 800) return "wt:glass";
    if (r < 860) return "wt:leaves";
    if (r < 960) return "wt:water_source";
    if (r < 975) return "wt:torch";
    if (r < 985) return "wt:lamp";
    return "wt:flower";
}

// Rolling ground with caves, an overhanging shelf, water in the hollows, trees, and
// torches and lamps on the ground and in the caves.
const char* terrain(Pos p, uint32_t seed) {
    double h = 36 + 9 * std::sin(p.x / 9.0 + seed) + 7 * std::cos(p.z / 7.0);
    uint32_t r = mix(seed, p) % 1000;
    bool cave = std::sin(p.x / 5.0) * std::sin(p.y / 4.0) * std::sin(p.z / 6.0 + seed) > 0.55;
    if (p.y < h) {
        if (cave) return r < 8 ? "wt:lamp" : r < 20 ? "wt:torch" : "air";
        return r < 3 ? "wt:lamp" : "wt:stone";
    }
    if (p.y >= 56 && p.y <= 58 && std::sin(p.x / 11.0) > 0.1 && (p.z % 23) != 0) return "wt:stone";
    if (p.y < 34) return "wt:water_source";
    if (p.y < h + 1 && r < 15) return "wt:torch";
    if (p.y < h + 6 && (mix(seed, {p.x / 3, 0, p.z / 3}) % 40) == 0) return r < 700 ? "wt:leaves" : "air";
    return "air";
}

void fill_block(Server& s, Pos bp, const Filler& f, uint32_t seed) {
    MapBlock& b = s.map().insert_block(std::make_unique<MapBlock>(bp));
    Pos o = block_origin(bp);
    for (int z = 0; z < BLOCK_SIZE; ++z)
        for (int y = 0; y < BLOCK_SIZE; ++y)
            for (int x = 0; x < BLOCK_SIZE; ++x)
                b.at(MapBlock::index(x, y, z)).content = s.registry().id_of(f(o + Pos{x, y, z}, seed));
}

std::vector<Pos> box_blocks(Pos a, Pos b) {
    std::vector<Pos> out;
    for (int z = a.z; z <= b.z; ++z)
        for (int y = a.y; y <= b.y; ++y)
            for (int x = a.x; x <= b.x; ++x) out.push_back({x, y, z});
    return out;
}

struct Scene {
    const char* name;
    Filler fill;
    uint32_t seed;
    Pos a, b;                   // the box of fresh blocks
    std::vector<Pos> sides;     // neighbouring slabs loaded and lit first (block offsets)
    const char* side_node;      // what fills them besides their scattered lamps
};

// The world of a scene up to the point where the box gets lit.
struct SceneWorld {
    tv::testing::TestWorld w{{world_package()}, {}, quiet_world()};
    Server& s() { return w.server(); }
    void build(const Scene& sc) {
        ASSERT_TRUE(w.started()) << w.server().error();
        // The slabs beside the box, lit as loaded ones, then the box itself, unlit.
        for (Pos d : sc.sides) {
            std::vector<Pos> slab;
            for (Pos bp : box_blocks(sc.a, sc.b)) {
                Pos nb = bp + d;
                bool in_box = nb.x >= sc.a.x && nb.x <= sc.b.x && nb.y >= sc.a.y && nb.y <= sc.b.y &&
                              nb.z >= sc.a.z && nb.z <= sc.b.z;
                if (in_box || s().map().get_block(nb)) continue;
                std::string node = sc.side_node;
                fill_block(s(), nb, [&](Pos p, uint32_t seed) {
                    uint32_t r = mix(seed, p) % 1000;
                    return r < 4 ? "wt:lamp" : r < 8 ? "wt:torch" : node.c_str();
                }, sc.seed + 1);
                slab.push_back(nb);
            }
            relight_blocks(s(), slab);
        }
        for (Pos bp : box_blocks(sc.a, sc.b)) fill_block(s(), bp, sc.fill, sc.seed);
    }
    // Every param1 of the loaded blocks from one block short of the box to one beyond.
    std::vector<std::pair<Pos, uint8_t>> lights(const Scene& sc) {
        std::vector<std::pair<Pos, uint8_t>> out;
        for (Pos bp : box_blocks(sc.a - Pos{2, 2, 2}, sc.b + Pos{2, 2, 2}))
            if (const MapBlock* b = s().map().get_block(bp)) {
                Pos o = block_origin(bp);
                for (int i = 0; i < NODES_PER_BLOCK; ++i)
                    out.push_back({o + Pos{i % 16, (i / 16) % 16, i / 256}, b->at(i).param1});
            }
        return out;
    }
};

const Pos DX{1, 0, 0}, DY{0, 1, 0}, DZ{0, 0, 1};

TEST(LightFast, LightsFreshBlocksAsRelightBlocksDoes) {
    const Scene scenes[] = {
        {"scattered, alone", scattered, 1, {0, 0, 0}, {1, 1, 1}, {}, "air"},
        {"scattered, air on all sides", scattered, 2, {0, 0, 0}, {1, 1, 1}, {-DX, DX, -DY, DY, -DZ, DZ}, "air"},
        {"scattered, sunlit air below", scattered, 3, {0, 0, 0}, {1, 1, 1}, {-DY}, "air"},
        {"scattered, leaves above and beside", scattered, 4, {-1, 0, 0}, {0, 1, 1}, {DY, DX, -DZ}, "wt:leaves"},
        {"scattered, stone roof", scattered, 5, {0, -1, 0}, {1, 0, 0}, {DY, -DY}, "wt:stone"},
        {"terrain chunk, alone", terrain, 6, {0, 0, 0}, {4, 4, 4}, {}, "air"},
        {"terrain chunk, neighbours", terrain, 7, {0, 0, 0}, {4, 4, 4}, {-DX, DZ, -DY}, "air"},
        {"terrain chunk, glass above, water beside", terrain, 8, {0, 0, 0}, {4, 4, 4}, {DY, DX}, "wt:glass"},
        {"terrain chunk, all around", terrain, 9, {-2, 0, -2}, {2, 4, 2},
         {-DX, DX, -DY, DY, -DZ, DZ}, "wt:water_source"},
        // A chunk arriving on top of lit ones, beneath them, and beside them.
        {"terrain chunk on sunlit air", terrain, 13, {0, 0, 0}, {4, 4, 4}, {-DY}, "air"},
        {"terrain chunk on sunlit leaves", terrain, 14, {0, 0, 0}, {4, 4, 4}, {-DY}, "wt:leaves"},
        {"terrain chunk under lit air", terrain, 15, {0, 0, 0}, {4, 4, 4}, {DY}, "air"},
        {"terrain chunk between air on both sides", terrain, 16, {0, 0, 0}, {4, 4, 4}, {-DX, DX}, "air"},
        {"terrain chunk between air before and behind", terrain, 17, {0, 0, 0}, {4, 4, 4}, {-DZ, DZ}, "air"},
    };
    for (const Scene& sc : scenes) {
        SceneWorld ref, fast;
        ref.build(sc);
        fast.build(sc);
        if (::testing::Test::HasFatalFailure()) return;
        relight_blocks(ref.s(), box_blocks(sc.a, sc.b));
        ASSERT_TRUE(light_fresh_box(fast.s(), sc.a, sc.b)) << sc.name;
        auto want = ref.lights(sc), got = fast.lights(sc);
        ASSERT_EQ(want.size(), got.size()) << sc.name;
        int lit_day = 0, lit_night = 0, wrong = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            lit_day += day_light(want[i].second) > 0;
            lit_night += night_light(want[i].second) > 0;
            if (want[i].second != got[i].second && ++wrong <= 5)
                ADD_FAILURE() << sc.name << " at " << pos_to_string(want[i].first) << ": want "
                              << int(want[i].second) << " got " << int(got[i].second);
        }
        EXPECT_EQ(wrong, 0) << sc.name;
        // Both banks carried light somewhere, so the comparison means something.
        EXPECT_GT(lit_day, 0) << sc.name;
        EXPECT_GT(lit_night, 0) << sc.name;
    }
}

TEST(LightFast, RefusesBoxesItCannotLightAndTouchesNothing) {
    struct Case { const char* name; std::function<void(Server&)> spoil; };
    const Case cases[] = {
        {"a block missing", [](Server& s) { s.map().take_block({1, 1, 1}); }},
        {"a block holding light", [](Server& s) { s.map().get_block({1, 0, 1})->at(77).param1 = 0x30; }},
    };
    Scene sc{"", scattered, 11, {0, 0, 0}, {1, 1, 1}, {-DX, DY}, "air"};
    for (const auto& c : cases) {
        SceneWorld sw;
        sw.build(sc);
        c.spoil(sw.s());
        auto before = sw.lights(sc);
        EXPECT_FALSE(light_fresh_box(sw.s(), sc.a, sc.b)) << c.name;
        EXPECT_EQ(sw.lights(sc), before) << c.name;
    }
}

TEST(LightFast, GeneratedAreaHookMatchesTheReference) {
    // A box lit through the hook the map generator calls, against relight_blocks.
    Scene sc{"hook", terrain, 12, {0, 0, 0}, {1, 1, 1}, {-DY, DX}, "air"};
    SceneWorld ref, fast;
    ref.build(sc);
    fast.build(sc);
    relight_blocks(ref.s(), box_blocks(sc.a, sc.b));
    light_area_generated(fast.s(), block_origin(sc.a), block_origin(sc.b) + Pos{15, 15, 15});
    EXPECT_EQ(fast.lights(sc), ref.lights(sc));
}

}  // namespace
