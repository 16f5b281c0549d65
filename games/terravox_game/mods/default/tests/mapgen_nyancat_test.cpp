// Nyan cats: the writer, the chunk hook's window and draws, and the hook in every generator.
#include <set>
#include "engine/core/random.h"
#include "engine/mapgen/mapgen.h"
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using default_test::node_at;
using tv::Pos;

// One expected cat: the head's position, the param2 shared by its nodes, and the number of rainbow
// nodes behind the head. A cat therefore takes up length + 1 nodes.
struct Cat {
    Pos head;
    int facedir;
    int length;
};

// The cats a chunk should get, drawn in the documented order from chunk seed + 9324342.
std::vector<Cat> expected_cats(Pos minp, Pos maxp, uint64_t seed) {
    std::vector<Cat> out;
    // A chunk that misses the layers -31000 to -32 draws nothing. One that only overlaps them goes
    // on and is clamped, so the layers outside count neither for the volume nor for the head's
    // height.
    if (maxp.y < -31000 || minp.y > -32) return out;
    int y_min = std::max(minp.y, -31000), y_max = std::min(maxp.y, -32);
    // The first factor is widened so that the whole product is computed in 64 bits. For a chunk of
    // 80 x 80 x 80 nodes it gives 512000, which makes 125 tries below.
    int64_t volume = int64_t(maxp.x - minp.x + 1) * (y_max - y_min + 1) * (maxp.z - minp.z + 1);
    // The sum is unsigned, so a seed near the top wraps around instead of overflowing. Only the
    // wrapped result is turned into a signed number.
    tv::PseudoRandom pr{int64_t(seed + 9324342u)};
    for (int64_t i = 0; i < volume / 4096; ++i) {
        // A failed try uses up one number and a hit uses five more. Each later cat depends on this
        // count, so an added or skipped draw would move all the cats after it.
        if (pr.next(0, 1000) != 0) continue;
        Cat c;
        // Each value is drawn in a statement of its own, because the order x, y, z, facedir,
        // length is part of the expected result.
        c.head.x = int(pr.next(minp.x, maxp.x));
        c.head.y = int(pr.next(y_min, y_max));
        c.head.z = int(pr.next(minp.z, maxp.z));
        c.facedir = int(pr.next(0, 3));
        c.length = int(pr.next(3, 15));
        out.push_back(c);
    }
    return out;
}

// The step from the head to the first tail node, indexed by facedir: a cat with facedir 1
// stretches towards +x. The index must be 0 to 3, which is what expected_cats draws.
const Pos tail_step[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};

// "name param2" of every cat node inside [lo, hi], keyed by position.
std::map<Pos, std::string> cat_nodes(const std::vector<Cat>& cats, Pos lo, Pos hi) {
    // Cats are laid down in draw order and each write replaces the entry already there, so where
    // two cross the later one shows.
    std::map<Pos, std::string> out;
    auto inside = [&](Pos p) { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z; };
    for (const Cat& c : cats) {
        Pos p = c.head;
        if (inside(p)) out[p] = "default:nyancat " + std::to_string(c.facedir);
        for (int i = 0; i < c.length; ++i) {
            // The position moves on even when the node falls outside the box. With lo.x at -32, a
            // head at x -31 with facedir 3 and length 4 keeps one rainbow node, at -32, and loses
            // the other three.
            p = p + tail_step[c.facedir];
            if (inside(p)) out[p] = "default:nyancat_rainbow " + std::to_string(c.facedir);
        }
    }
    return out;
}

std::map<Pos, std::string> found_cat_nodes(tv::testing::TestWorld& w, Pos lo, Pos hi) {
    // The result has the same keys and text as cat_nodes, so comparing the two maps catches
    // missing nodes, extra nodes and wrong param2 values at once.
    std::map<Pos, std::string> out;
    for (Pos p : w.server().find_nodes_in_area(lo, hi, {"default:nyancat", "default:nyancat_rainbow"}))
        out[p] = node_at(w, p);
    return out;
}

void clear(tv::testing::TestWorld& w, const std::map<Pos, std::string>& nodes) {
    for (const auto& [p, _] : nodes) w.server().set_node(p, tv::Node("air"));
}

// Seeds from `first` on (wrapping past the top) for which the area gets at least one cat.
std::vector<uint64_t> seeds_with_cats(Pos minp, Pos maxp, uint64_t first, size_t count) {
    std::vector<uint64_t> out;
    // The loop ends only once enough seeds are found. The area must therefore reach into the
    // window with at least 4096 nodes, or it would run forever.
    for (uint64_t s = first; out.size() < count; ++s)
        if (!expected_cats(minp, maxp, s).empty()) out.push_back(s);
    return out;
}

// An empty world: every node a cat writes lands in air.
std::unique_ptr<tv::testing::TestWorld> air_world() {
    // The chunk hook runs under singlenode too, so this fixed seed also decides whether the world
    // brings cats of its own.
    return default_test::base_world({"default"}, {{"mg_name", "singlenode"}, {"seed", "11"}});
}

TEST(MakeNyancat, HeadThenTailTowardsTheBack) {
    auto w = air_world();
    // facedir and length are the inputs; step, param2 and written are what the writer should make
    // of them. They differ where facedir is out of range or length is negative.
    struct Case { Pos pos; int facedir, length; Pos step; int param2; int written; };
    const Case cases[] = {
        {{8, 8, 8}, 0, 4, {0, 0, 1}, 0, 4},
        {{8, 8, 8}, 1, 3, {1, 0, 0}, 1, 3},
        {{8, 8, 8}, 2, 6, {0, 0, -1}, 2, 6},
        {{20, 8, 8}, 3, 5, {-1, 0, 0}, 3, 5},
        {{8, 8, 4}, 7, 3, {0, 0, 1}, 0, 3},    // out of range: as 0
        {{8, 8, 4}, -1, 2, {0, 0, 1}, 0, 2},
        {{8, 8, 8}, 1, 0, {1, 0, 0}, 1, 0},    // the head alone
        {{8, 8, 8}, 2, -3, {0, 0, -1}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("facedir " + std::to_string(c.facedir) + " length " + std::to_string(c.length));
        // Start from air all around.
        for (int dx = -7; dx <= 7; ++dx)
            for (int dz = -7; dz <= 7; ++dz) w->server().set_node(c.pos + Pos{dx, 0, dz}, tv::Node("air"));
        // The layer was cleared first because several cases share the position (8, 8, 8), and an
        // earlier tail would be counted with this one.
        default_::make_nyancat(w->server(), c.pos, c.facedir, c.length);
        EXPECT_EQ(node_at(*w, c.pos), "default:nyancat " + std::to_string(c.param2));
        Pos p = c.pos;
        for (int i = 0; i < c.written; ++i) {
            p = p + c.step;
            EXPECT_EQ(node_at(*w, p), "default:nyancat_rainbow " + std::to_string(c.param2)) << i;
        }
        // After the loop p is the last rainbow node, or the head when none was written, so one
        // more step is the first node that must still be air.
        EXPECT_EQ(node_at(*w, p + c.step), "air 0") << "past the tail";
        // The longest tail here is 6 nodes, so a reach of 7 takes in the whole cat and a margin
        // around it, including the layers above and below.
        size_t cat_count = w->server().find_nodes_in_area(c.pos - Pos{7, 1, 7}, c.pos + Pos{7, 1, 7},
                                                          {"default:nyancat", "default:nyancat_rainbow"}).size();
        EXPECT_EQ(cat_count, size_t(c.written + 1)) << "nothing beside the line";
    }
}

TEST(MakeNyancat, WritesOverWhatStandsThere) {
    auto w = air_world();
    // Water stands at even x and stone at odd x. The cat covers x 6 down to 1, so it replaces both
    // kinds, and the water at x 0 shows that it stops after five rainbow nodes.
    for (int x = 0; x <= 6; ++x) w->server().set_node({x, 3, 3}, tv::Node(x % 2 ? "default:stone" : "default:water_source"));
    default_::make_nyancat(w->server(), {6, 3, 3}, 3, 5);
    EXPECT_EQ(node_at(*w, {6, 3, 3}), "default:nyancat 3");
    for (int x = 1; x <= 5; ++x) EXPECT_EQ(node_at(*w, {x, 3, 3}), "default:nyancat_rainbow 3") << x;
    EXPECT_EQ(node_at(*w, {0, 3, 3}), "default:water_source 0");
}

// The chunk below chunk (0, 0, 0): wholly inside the window.
const Pos deep_min{-32, -112, -32}, deep_max{47, -33, 47};

TEST(GenerateNyancats, GivenSeedsGiveTheirCats) {
    auto w = air_world();
    // Loading comes first so that the world's own hook has already run on the chunk and cannot add
    // cats between the direct calls.
    w->server().load_area(deep_min, deep_max);
    ASSERT_TRUE(found_cat_nodes(*w, deep_min, deep_max).empty()) << "the world's own hook put a cat here";
    std::vector<uint64_t> seeds = seeds_with_cats(deep_min, deep_max, 0, 4);
    // Seeds at the top of the range wrap when the hook adds its offset.
    for (uint64_t s : seeds_with_cats(deep_min, deep_max, UINT64_MAX - 9324342 + 1, 3)) {
        // The first seed of this batch is the smallest that wraps: adding 9324342 to it gives
        // exactly 0.
        EXPECT_LT(s + 9324342u, s) << "does not wrap";
        seeds.push_back(s);
    }
    for (uint64_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<Cat> cats = expected_cats(deep_min, deep_max, seed);
        for (const Cat& c : cats) {
            EXPECT_GE(c.length, 3);
            EXPECT_LE(c.length, 15);
        }
        default_::generate_nyancats(w->server(), deep_min, deep_max, seed);
        auto found = found_cat_nodes(*w, deep_min, deep_max);
        // Tails reaching over the border stop at the loaded area.
        EXPECT_EQ(found, cat_nodes(cats, deep_min, deep_max));
        // Without this the next seed's search would also find this seed's cats.
        clear(*w, found);
    }
}

TEST(GenerateNyancats, SameSeedSameCats) {
    auto w = air_world();
    w->server().load_area(deep_min, deep_max);
    uint64_t seed = seeds_with_cats(deep_min, deep_max, 1000, 1)[0];
    default_::generate_nyancats(w->server(), deep_min, deep_max, seed);
    auto first = found_cat_nodes(*w, deep_min, deep_max);
    clear(*w, first);
    default_::generate_nyancats(w->server(), deep_min, deep_max, seed);
    EXPECT_EQ(found_cat_nodes(*w, deep_min, deep_max), first);
    // Two empty maps would be equal as well, so the comparison needs at least one cat to mean
    // anything.
    EXPECT_FALSE(first.empty());
}

TEST(GenerateNyancats, OnlyInsideTheWindow) {
    auto w = air_world();
    // Seeds that would bury cats in a deep chunk of the same shape.
    const std::vector<uint64_t> seeds = seeds_with_cats(deep_min, deep_max, 0, 5);
    struct Case { const char* what; Pos minp, maxp; };
    // The edges are tight: -31 is the first layer above the window and -31001 the first below it.
    const Case cases[] = {
        {"wholly above -32", {-32, -31, -32}, {47, 48, 47}},
        {"from -31 up", {-32, -31, -32}, {47, -20, 47}},
        {"wholly below -31000", {-32, -31072, -32}, {47, -31001, 47}},
    };
    for (const Case& c : cases) {
        w->server().load_area(c.minp, c.maxp);
        auto before = found_cat_nodes(*w, c.minp, c.maxp);
        for (uint64_t seed : seeds) {
            default_::generate_nyancats(w->server(), c.minp, c.maxp, seed);
            EXPECT_EQ(found_cat_nodes(*w, c.minp, c.maxp), before)
                << c.what << " seed " << seed;
        }
    }
}

TEST(GenerateNyancats, AChunkReachingUpTriesOnlyItsDeepLayers) {
    auto w = air_world();
    // Nine layers (-40 to -32) of 80 x 80 inside the window: 14 tries.
    const Pos minp{-32, -40, -32}, maxp{47, 20, 47};
    w->server().load_area(minp, maxp);
    ASSERT_TRUE(found_cat_nodes(*w, minp, maxp).empty());
    for (uint64_t seed : seeds_with_cats(minp, maxp, 0, 5)) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<Cat> cats = expected_cats(minp, maxp, seed);
        for (const Cat& c : cats) {
            EXPECT_GE(c.head.y, -40);
            EXPECT_LE(c.head.y, -32);
        }
        default_::generate_nyancats(w->server(), minp, maxp, seed);
        auto found = found_cat_nodes(*w, minp, maxp);
        EXPECT_EQ(found, cat_nodes(cats, minp, maxp));
        // Tails run level with the head, so no node of a cat may stand above the window either.
        for (const auto& [p, _] : found) EXPECT_LE(p.y, -32);
        clear(*w, found);
    }
}

TEST(GenerateNyancats, LessThan4096NodesMakeNoTry) {
    auto w = air_world();
    const Pos minp{0, -50, 0};
    w->server().load_area(minp, minp + Pos{63, 0, 63});
    // A seed whose very first try places a cat.
    uint64_t seed = 0;
    while (tv::PseudoRandom{int64_t(seed + 9324342u)}.next(0, 1000) != 0) ++seed;
    struct Case { Pos maxp; size_t heads; };
    // 4032 / 4096 rounds down to 0, so even a seed that hits at once places nothing. One more
    // column along x allows exactly one try.
    const Case cases[] = {{minp + Pos{62, 0, 63}, 0}, {minp + Pos{63, 0, 63}, 1}};  // 4032 and 4096 nodes
    for (const Case& c : cases) {
        default_::generate_nyancats(w->server(), minp, c.maxp, seed);
        auto heads = w->server().find_nodes_in_area(minp, minp + Pos{63, 0, 63}, {"default:nyancat"});
        EXPECT_EQ(heads.size(), c.heads) << c.maxp.x - minp.x + 1;
        // A tail of up to 15 nodes can leave the 64 x 64 layer, so the cleanup searches at least
        // 16 nodes beyond it.
        clear(*w, found_cat_nodes(*w, minp - Pos{16, 0, 16}, minp + Pos{80, 0, 80}));
    }
}

TEST(GenerateNyancats, TheHookRunsUnderEveryGenerator) {
    const Pos chunk{0, -1, 0};
    const Pos minp = tv::MapGenerator::chunk_min(chunk), maxp = tv::MapGenerator::chunk_max(chunk);
    uint64_t world_seed = 1;
    while (expected_cats(minp, maxp, tv::MapGenerator::chunk_seed(world_seed, chunk)).empty()) ++world_seed;
    // The cats come from the chunk's seed, not from the world seed itself, so the test also pins
    // which seed the hook is handed.
    std::vector<Cat> cats = expected_cats(minp, maxp, tv::MapGenerator::chunk_seed(world_seed, chunk));
    for (const char* mapgen : {"v6", "v7", "flat", "singlenode"}) {
        SCOPED_TRACE(mapgen);
        tv::testing::TestWorld w(terravox::catalogue(), {"default"}, {{"mg_name", mapgen}, {"seed", std::to_string(world_seed)}});
        ASSERT_TRUE(w.started());
        ASSERT_EQ(w.server().seed(), world_seed);
        // The hook is not called directly here: loading the area has to generate the chunk and run
        // it.
        w.server().load_area(minp, maxp);
        for (const Cat& c : cats) EXPECT_EQ(node_at(w, c.head), "default:nyancat " + std::to_string(c.facedir));
        EXPECT_EQ(found_cat_nodes(w, minp, maxp), cat_nodes(cats, minp, maxp));
    }
}

}  // namespace
