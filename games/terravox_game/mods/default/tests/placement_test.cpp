// Special placement and digging of base nodes, as a joined player does it.
#include <set>
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using default_test::base_world;
using default_test::contains;
using default_test::node_at;
using default_test::starting;

// Checks two ways for snow to arrive, placed by a player and set from the console. Only grass dirt
// changes; the other four grounds must come through as they were.
TEST(Snow, TurnsGrassDirtBelowIntoSnowDirt) {
    struct Case { const char* ground; const char* after; };
    const Case cases[] = {
        {"default:dirt_with_grass", "default:dirt_with_snow"},
        {"default:dirt", "default:dirt"},
        {"default:sand", "default:sand"},
        {"default:dirt_with_snow", "default:dirt_with_snow"},
        {"default:stone", "default:stone"},
    };
    for (const Case& c : cases) {
        // Stone under the ground: sand would fall otherwise.
        auto w = base_world();
        // The ground is set with the number 3 after its name so that a replaced node can be told
        // from an untouched one.
        w->run(std::string("join alice\ngive alice default:snow 2\nset 0 0 0 default:stone\nset 4 0 0 default:stone\n"
                           "set 0 1 0 ") + c.ground + " 3");
        // Clicking the top face of the node at y 1 puts the snow at y 2, directly on the ground
        // under test.
        EXPECT_TRUE(contains(w->run("place alice 0 1 0 +y"), "placed alice 0 2 0 default:snow")) << c.ground;
        // A ground that changes loses its number, one that stays keeps it: grass dirt ends as
        // "default:dirt_with_snow 0", plain dirt as "default:dirt 3".
        std::string state = std::string(c.after) == c.ground ? " 3" : " 0";
        EXPECT_EQ(node_at(*w, {0, 1, 0}), c.after + state) << c.ground;
        // Written by a package with its constructor, the same happens.
        w->run(std::string("set 4 1 0 ") + c.ground + "\nset 4 2 0 default:snow");
        // This ground was set without a number, so 0 is expected whether or not it changed.
        EXPECT_EQ(node_at(*w, {4, 1, 0}), std::string(c.after) + " 0") << c.ground;
    }
}

TEST(Snow, DiggingItLeavesTheGroundAlone) {
    auto w = base_world();
    // Setting the snow has already turned the grass dirt into snow dirt before anything is dug.
    // The test then shows that removing the snow does not turn it back.
    w->run("join alice\nset 0 0 0 default:dirt_with_grass\nset 0 1 0 default:snow");
    EXPECT_TRUE(contains(w->run("dig alice 0 1 0"), "dug alice 0 1 0 default:snow"));
    EXPECT_EQ(node_at(*w, {0, 0, 0}), "default:dirt_with_snow 0");
}

// The number after the node name tells the two origins apart: 1 for an apple placed by a player, 0
// for one set from the console. Of the three apples given, one is placed and two remain.
TEST(Apple, StateByteMarksWhoPlacedIt) {
    auto w = base_world();
    w->run("join alice\nset 0 0 0 default:stone\ngive alice default:apple 3\nset 3 1 0 default:apple");
    EXPECT_TRUE(contains(w->run("place alice 0 0 0 +y"), "placed alice 0 1 0 default:apple"));
    EXPECT_EQ(node_at(*w, {0, 1, 0}), "default:apple 1");
    EXPECT_EQ(node_at(*w, {3, 1, 0}), "default:apple 0");
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 default:apple 2"));
}

// Leaves follow the same marking as apples, with 1 for a node that a player placed.
TEST(Leaves, PlayerPlacedLeavesAreMarked) {
    auto w = base_world();
    w->run("join alice\nset 0 0 0 default:stone\ngive alice default:leaves");
    w->run("place alice 0 0 0 +y");
    EXPECT_EQ(node_at(*w, {0, 1, 0}), "default:leaves 1");
}

// The stack holds only stage 1 while the placed node may be any of stages 1 to 5. With 30 given
// and 25 placed, 5 must be left, still as stage 1.
TEST(Grass, PlacesARandomStageAndKeepsTheRestAsStageOne) {
    auto w = base_world();
    w->run("join alice\ngive alice default:grass_1 30");
    std::set<std::string> stages;
    for (int x = 0; x < 25; ++x) {
        std::string xs = std::to_string(x);
        // Moving alice along with x keeps her at the same distance from each target; otherwise the
        // later ones would be ever further away.
        w->run("set " + xs + " 0 0 default:dirt\ntp alice " + xs + " 1 2");
        auto out = w->run("place alice " + xs + " 0 0 +y");
        auto placed = starting(out, "placed alice " + xs + " 1 0 default:grass_");
        ASSERT_EQ(placed.size(), 1u) << x;
        // The stage is the last character of the line. This, and the text comparison below, works
        // because all stages are single digits.
        std::string stage = placed[0].substr(placed[0].size() - 1);
        EXPECT_GE(stage, "1");
        EXPECT_LE(stage, "5");
        stages.insert(stage);
    }
    // Three different stages is a loose demand. If all five were equally likely, 25 draws would
    // show two or fewer about once in a billion runs.
    EXPECT_GE(stages.size(), 3u) << "stages are drawn at random";
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 default:grass_1 5"));
}

TEST(Grass, NothingPlacedNothingTaken) {
    auto w = base_world();
    // The second stone fills the place where the grass would go, so the placement has to fail and
    // leave all five in the stack.
    w->run("join alice\ngive alice default:grass_1 5\nset 0 0 0 default:stone\nset 0 1 0 default:stone");
    EXPECT_TRUE(starting(w->run("place alice 0 0 0 +y"), "placed ").empty());
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 default:grass_1 5"));
    // A stage other than 1 digs back to stage 1.
    w->run("set 2 0 0 default:stone\nset 2 1 0 default:grass_4");
    // The reply names the node that was dug, stage 4, but the item received is stage 1. It joins
    // the existing stack, which goes from 5 to 6.
    EXPECT_TRUE(contains(w->run("dig alice 2 1 0"), "dug alice 2 1 0 default:grass_4"));
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 default:grass_1 6"));
}

TEST(Trunks, LieAlongTheFaceTheyArePlacedOn) {
    auto w = base_world();
    w->run("join alice\ngive alice default:tree 3\ngive alice default:cactus\nset 0 0 0 default:stone");
    w->run("place alice 0 0 0 +y");
    EXPECT_EQ(node_at(*w, {0, 1, 0}), "default:tree 0");
    w->run("place alice 0 0 0 +x");
    tv::Node side = w->server().get_node({1, 0, 0});
    EXPECT_EQ(side.name, "default:tree");
    // Only a value other than 0 is required, so the test does not fix which number stands for the
    // x direction.
    EXPECT_NE(side.param2, 0) << "a trunk on a side face lies on its side";
}

// Digging one node takes that node and the same plant above it, and leaves what is below. The
// third case digs in the middle to show both halves of the rule.
TEST(DigUp, PapyrusAndCactusDugFromBelowTakeTheColumn) {
    struct Case { const char* plant; int height; int dug_at; };
    const Case cases[] = {
        {"default:papyrus", 4, 1},
        {"default:cactus", 3, 1},
        {"default:papyrus", 4, 3},
    };
    for (const Case& c : cases) {
        auto w = base_world();
        // The axe for the cactus, the hand (an empty slot) for papyrus.
        bool cactus = std::string(c.plant) == "default:cactus";
        // The axe is given in every case, even when the empty slot 8 is wielded, so it fills slot
        // 1 and the harvest lands in slot 2. The stone at y 5 is a marker that must survive;
        // papyrus four high reaches right up to it.
        w->run(std::string("join alice\nset 0 0 0 default:dirt\nset 0 5 0 default:stone\ngive alice default:axe_wood\n") +
               "wield alice " + (cactus ? "1" : "8"));
        for (int y = 1; y <= c.height; ++y) w->run("set 0 " + std::to_string(y) + " 0 " + c.plant);
        std::string y0 = std::to_string(c.dug_at);
        EXPECT_TRUE(contains(w->run("dig alice 0 " + y0 + " 0"), "dug alice 0 " + y0 + " 0 " + c.plant)) << c.plant;
        for (int y = 1; y <= c.height; ++y) {
            // With papyrus four high dug at 3, the nodes at 1 and 2 stay and those at 3 and 4
            // become air.
            std::string expect = y < c.dug_at ? c.plant : "air";
            EXPECT_EQ(w->server().get_node({0, y, 0}).name, expect) << c.plant << " at " << y;
        }
        EXPECT_EQ(node_at(*w, {0, 5, 0}), "default:stone 0");
        // Counts the dug node itself: 4 - 1 + 1 gives 4 for a whole papyrus, 4 - 3 + 1 gives 2 for
        // one dug in the middle.
        int taken = c.height - c.dug_at + 1;
        EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 2 " + std::string(c.plant) + " " + std::to_string(taken)))
            << c.plant;
    }
}

TEST(Liquids, PlayersBuildIntoThem) {
    auto w = base_world();
    w->run("join alice\ngive alice default:cobble\nset 0 0 0 default:stone\nset 0 1 0 default:water_source");
    // Digging water must not succeed, so the water is still there for the next step, where the
    // cobble takes its place.
    EXPECT_TRUE(starting(w->run("dig alice 0 1 0"), "dug ").empty());
    EXPECT_TRUE(contains(w->run("place alice 0 0 0 +y"), "placed alice 0 1 0 default:cobble"));
}

}  // namespace

namespace {

TEST(Apple, EatingRestoresOneHp) {
    auto w = default_test::base_world();
    // The damage comes first so that there is room to heal; at full health a gain of one might not
    // show.
    w->run("join alice\ngive alice default:apple 2\nhurt alice 5");
    tv::Player* alice = w->server().get_player("alice");
    ASSERT_TRUE(alice);
    // Read after the damage and before eating, so the test depends on neither the maximum health
    // nor the exact damage taken.
    int hp = alice->hp();
    w->run("use alice");
    EXPECT_EQ(alice->hp(), hp + 1);
    auto inv = w->run("pinv alice main");
    // Two apples were given and one eaten. A single item is printed without a count.
    EXPECT_TRUE(default_test::contains(inv, "pinv alice main 1 default:apple")) << (inv.empty() ? "" : inv[0]);
}

}  // namespace
