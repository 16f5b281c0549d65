// Taking and pouring liquids with buckets, as a joined player does it.
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "games/terravox_game/mods/bucket/init.h"

namespace {

// Each test works in its own world, so nothing taken or poured in one case is left over for the
// next. Names in extra are enabled after the two base packages, and alice ends up at (4,1,4), a
// position later assertions rely on.
std::unique_ptr<tv::testing::TestWorld> bucket_world(std::vector<std::string> extra = {}) {
    std::vector<std::string> enabled = {"default", "bucket"};
    enabled.insert(enabled.end(), extra.begin(), extra.end());
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), enabled);
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void. A failed start is therefore reported, but the commands below still run.
    EXPECT_TRUE(w->started());
    w->run("load 0 0 0\njoin alice\ntp alice 4 1 4");
    return w;
}

// Reads the node from the server itself, so a check of the world does not depend on what a command
// prints.
std::string name_at(tv::testing::TestWorld& w, tv::Pos p) { return w.server().get_node(p).name; }

// Matches a whole line, so the expected log texts must agree in wording and position to the last
// character.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// With a single empty bucket in hand, the filled one takes over its slot 1 instead of moving to a
// second slot.
TEST(Bucket, OneEmptyBucketBecomesTheFilledBucket) {
    struct Case { const char* source; const char* filled; };
    for (const Case& c : {Case{"default:water_source", "bucket:bucket_water"}, Case{"default:lava_source", "bucket:bucket_lava"}}) {
        auto w = bucket_world();
        w->run(std::string("give alice bucket:bucket_empty\nset 2 2 2 ") + c.source);
        w->run("use alice 2 2 2 +y");
        EXPECT_EQ(name_at(*w, {2, 2, 2}), "air") << c.source;
        // Comparing the entire listing also proves that no empty bucket is left in another slot.
        EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{std::string("pinv alice main 1 ") + c.filled});
    }
}

// Taking from a stack uses up one bucket and has to find room elsewhere for the filled one: 5
// become 4, and the filled bucket goes to slot 2.
TEST(Bucket, AStackKeepsTheRestInHandAndTheFilledOneGoesToMainOrTheFloor) {
    auto w = bucket_world();
    w->run("give alice bucket:bucket_empty 5\nset 2 2 2 default:water_source");
    w->run("use alice 2 2 2 +y");
    EXPECT_EQ(w->run("pinv alice main"),
              (std::vector<std::string>{"pinv alice main 1 bucket:bucket_empty 4", "pinv alice main 2 bucket:bucket_water"}));
    EXPECT_EQ(name_at(*w, {2, 2, 2}), "air");

    // A full "main": the filled bucket lies at the player's feet.
    for (int i = 3; i <= 32; ++i) w->run("give alice default:dirt 99");
    // The first click turned this cell into air, so the source must be set again before the second
    // take.
    w->run("set 2 2 2 default:water_source");
    w->run("use alice 2 2 2 +y");
    // A full inventory does not stop the take: the stack still goes from 4 to 3.
    EXPECT_TRUE(has(w->run("pinv alice main"), "pinv alice main 1 bucket:bucket_empty 3"));
    auto objects = w->run("objects 4 1 4 1");
    // ASSERT, because objects[1] is read next and would be out of range in a shorter list.
    ASSERT_EQ(objects.size(), 2u);  // the player and the dropped bucket
    EXPECT_NE(objects[1].find("__builtin:item 4 1 4"), std::string::npos) << objects[1];
}

// Flowing nodes belong here because register_liquid files a liquid under its flowing name too.
// Finding a node in that map is not enough to take it; it must be the source.
TEST(Bucket, OnlyRegisteredSourcesAreTaken) {
    for (const char* node : {"default:water_flowing", "default:river_water_source", "default:stone", "default:lava_flowing"}) {
        auto w = bucket_world();
        // With two buckets, a wrong take would show both as a smaller stack and as an extra line
        // in the listing.
        w->run(std::string("give alice bucket:bucket_empty 2\nset 2 2 2 ") + node);
        w->run("use alice 2 2 2 +y");
        EXPECT_EQ(name_at(*w, {2, 2, 2}), node);
        EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 bucket:bucket_empty 2"}) << node;
    }
}

// The click points at the top face of (2,2,2), so the water belongs either in that cell or, when
// it cannot be replaced, in (2,3,2).
TEST(Bucket, PouringReplacesBuildableNodesOrFillsTheCellInFront) {
    struct Case { const char* pointed; const char* in_front; tv::Pos water; };
    const Case cases[] = {
        {"default:water_source", "air", {2, 2, 2}},     // a source replaced by a new source
        {"default:grass_1", "air", {2, 2, 2}},          // buildable: replaced
        {"default:snow", "air", {2, 2, 2}},
        {"default:stone", "air", {2, 3, 2}},            // not buildable: the cell above
    };
    for (const Case& c : cases) {
        auto w = bucket_world();
        // The node name completes the last command, which is why the set for (2,2,2) stands at the
        // end of the string.
        w->run(std::string("set 2 1 2 default:stone\ngive alice bucket:bucket_water\nset 2 2 2 ") + c.pointed);
        w->run("place alice 2 2 2 +y");
        EXPECT_EQ(name_at(*w, c.water), "default:water_source") << c.pointed;
        EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 bucket:bucket_empty"}) << c.pointed;
    }
}

// Neither the stone pointed at nor the sapling above it may be replaced, so the pour has no cell
// left. It must change neither the world nor the bucket.
TEST(Bucket, NoBuildableCellKeepsTheBucketFull) {
    auto w = bucket_world();
    w->run("set 2 1 2 default:dirt\nset 2 2 2 default:stone\nset 2 3 2 default:sapling\ngive alice bucket:bucket_lava");
    w->run("place alice 2 2 2 +y");
    EXPECT_EQ(name_at(*w, {2, 3, 2}), "default:sapling");
    EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 bucket:bucket_lava"});
}

// The same click is made twice, and only sneaking differs. The second one passes by the chest's
// handler and pours into the cell above, since the chest itself is not replaced.
TEST(Bucket, ANodeWithARightClickHandlerGetsTheClickUnlessSneaking) {
    auto w = bucket_world();
    w->run("set 2 1 2 default:stone\nset 2 2 2 default:chest_locked\ngive alice bucket:bucket_water");
    // The chest is nobody's: its handler opens nothing, and the bucket stays full.
    w->run("place alice 2 2 2 +y");
    EXPECT_EQ(name_at(*w, {2, 3, 2}), "air");
    EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 bucket:bucket_water"});
    w->run("control alice sneak on\nplace alice 2 2 2 +y");
    EXPECT_EQ(name_at(*w, {2, 3, 2}), "default:water_source");
    EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 bucket:bucket_empty"});
}

// Covers taking and pouring, by a stranger and by the owner. The protected box from (0,0,0) to
// (5,5,5) contains both the pointed cell and the one above it.
TEST(Bucket, ProtectedPositionsRefuseAndAreLogged) {
    auto w = bucket_world();
    w->run("join bob\nprotect 0 0 0 5 5 5 bob\ngive alice bucket:bucket_empty\nset 2 2 2 default:water_source");
    auto out = w->run("use alice 2 2 2 +y");
    // A refusal leaves two log lines, one describing the attempt and one for the protection
    // violation.
    EXPECT_TRUE(has(out, "log: action: alice tried to take default:water_source at protected position (2,2,2) with a bucket"));
    EXPECT_TRUE(has(out, "log: action: protection violation: alice at (2,2,2)"));
    EXPECT_EQ(name_at(*w, {2, 2, 2}), "default:water_source");
    EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 bucket:bucket_empty"});

    w->run("give bob bucket:bucket_empty\ntp bob 4 1 3");
    w->run("use bob 2 2 2 +y");  // the owner may
    EXPECT_EQ(name_at(*w, {2, 2, 2}), "air");
    // Alice still holds her empty bucket in slot 1, so the lava bucket lands in slot 2 and has to
    // be wielded before the pour.
    w->run("set 2 2 2 default:stone\ngive alice bucket:bucket_lava");
    out = w->run("wield alice 2\nplace alice 2 2 2 +y");
    // The log names (2,3,2), the cell that would receive the lava, and not the stone that was
    // clicked.
    EXPECT_TRUE(has(out, "log: action: alice tried to place default:lava_source at protected position (2,3,2) with a bucket"));
    EXPECT_EQ(name_at(*w, {2, 3, 2}), "air");
    EXPECT_TRUE(has(w->run("pinv alice main"), "pinv alice main 2 bucket:bucket_lava"));
}

// Calls the item's on_place directly with a null player, which the chat-like commands cannot do
// since they name one. The log then says "A mod" where the player's name would be.
TEST(Bucket, APourByNoPlayerNamesAMod) {
    auto w = bucket_world();
    w->run("protect 0 0 0 5 5 5 bob\nset 2 2 2 default:stone");
    const tv::ItemDef* d = w->server().registry().item("bucket:bucket_water");
    // Checks both the item and its handler, as the call below goes through both.
    ASSERT_TRUE(d && d->on_place);
    w->clear_output();
    auto kept = d->on_place(w->server(), tv::ItemStack("bucket:bucket_water"), nullptr, tv::PointedThing::node({2, 2, 2}, {2, 3, 2}));
    // An empty result means the handler hands back no changed stack, so the bucket stays full.
    EXPECT_FALSE(kept.has_value());
    EXPECT_TRUE(w->has_line("log: action: A mod tried to place default:water_source at protected position (2,3,2) with a bucket"));
    EXPECT_EQ(name_at(*w, {2, 3, 2}), "air");
}

// The honey package lists bucket as a dependency, because its load function calls register_liquid.
// One of its liquids has a filled bucket and the other has none.
TEST(Bucket, LiquidsOfOtherPackagesAndOldNames) {
    auto catalogue = terravox::catalogue();
    catalogue.push_back(tv::testing::test_package("honey", [](tv::Server& s) {
        tv::NodeDef src;
        src.name = "honey:source";
        src.liquidtype = "source";
        s.registry().register_node(src);
        // The same definition is registered again under a second name, so the two sources differ
        // only in what register_liquid is told about them.
        src.name = "honey:thin";
        s.registry().register_node(src);
        bucket::register_liquid(s, "honey:source", "honey:flowing", "honey:bucket", "honey_bucket.png", "Honey Bucket");
        bucket::register_liquid(s, "honey:thin", "honey:thin_flowing", std::nullopt, "", "");
    }, {"bucket"}));
    tv::testing::TestWorld w(catalogue, {"default", "bucket", "honey"});
    ASSERT_TRUE(w.started());
    const auto& all = bucket::liquids(w.server());
    // ASSERT comes first because at() throws on a missing key.
    ASSERT_TRUE(all.count("honey:flowing"));
    EXPECT_EQ(all.at("honey:flowing").source, "honey:source");
    EXPECT_EQ(w.server().registry().item("honey:bucket")->description, "Honey Bucket");
    EXPECT_EQ(w.server().registry().item("honey:bucket")->stack_max, 1);
    // Two buckets for two clicks: the one on honey:thin must use none, and the one on honey:source
    // uses one.
    w.run("load 0 0 0\njoin alice\ngive alice bucket:bucket_empty 2\nset 2 2 2 honey:thin\nset 3 2 2 honey:source");
    w.run("use alice 2 2 2 +y\nuse alice 3 2 2 +y");
    EXPECT_EQ(name_at(w, {2, 2, 2}), "honey:thin");  // no bucket for it
    EXPECT_EQ(name_at(w, {3, 2, 2}), "air");
    EXPECT_EQ(w.server().registry().resolve_alias("bucket"), "bucket:bucket_empty");
    EXPECT_EQ(w.server().registry().resolve_alias("bucket_water"), "bucket:bucket_water");
    EXPECT_EQ(w.server().registry().resolve_alias("bucket_lava"), "bucket:bucket_lava");
}

TEST(Bucket, CraftedFromSteelAndTheLavaBucketBurnsToAnEmptyOne) {
    auto w = bucket_world();
    const std::string S = "default:steel_ingot";
    // Nine slots read row by row at width 3: the ingots at indexes 0, 2 and 4 are the top corners
    // and the centre, forming a V.
    std::vector<tv::ItemStack> grid = {tv::ItemStack(S), {}, tv::ItemStack(S), {}, tv::ItemStack(S), {}, {}, {}, {}};
    EXPECT_EQ(w->server().registry().get_craft_result(grid, 3).item.to_string(), "bucket:bucket_empty");

    // In the furnace: the lava burns and the empty bucket stays in the fuel slot.
    w->run("set 4 2 4 default:furnace\ngive alice bucket:bucket_lava\ngive alice default:cobble");
    // The gifts fill main 1 and main 2 in the order given, so the bucket goes to the fuel slot and
    // the cobble, which has a cooking recipe, to src.
    w->run("invmove alice current_player main 1 nodemeta:4,2,4 fuel 1\ninvmove alice current_player main 2 nodemeta:4,2,4 src 1\nstep 2");
    auto meta = w->run("meta 4 2 4");
    EXPECT_TRUE(has(meta, "inv 4 2 4 fuel 1 bucket:bucket_empty")) << ::testing::PrintToString(meta);
}

}  // namespace
