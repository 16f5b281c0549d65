// Extra blocks, quicksand, charcoal, the second recipes and glowing cave mushrooms.
#include "mods/wildrove/tests/world.h"

namespace {

using namespace wildrove_test;
using tv::Pos;

// Each case puts coal at one height and looks at the node directly above it. It is the height of
// the mushroom that counts, not that of the coal: coal at -31 would put one at -30 and gives
// nothing, while coal at -32 puts one at -31 and does. The bands exclude their limits, so nothing
// grows at -1000, -2000 or -3000, and nothing below the last. Stone or water above the coal is
// left as it was.
TEST(Illumishrooms, GrowAboveCoalByDepth) {
    auto w = world();
    struct Case { int coal_y; const char* above; const char* mushroom; };
    const Case cases[] = {
        {-31, "air", "air"},  // b at -30
        {-32, "air", "wildrove:illumishroom"},
        {-1001, "air", "air"},
        {-1002, "air", "wildrove:illumishroom2"},
        {-999, "air", "wildrove:illumishroom"},
        {-1999, "air", "wildrove:illumishroom2"},
        {-2001, "air", "air"},
        {-2002, "air", "wildrove:illumishroom3"},
        {-2999, "air", "wildrove:illumishroom3"},
        {-3001, "air", "air"},
        {-3002, "air", "air"},
        {-500, "default:stone", "default:stone"},
        {-500, "default:water_source", "default:water_source"},
        {10, "air", "air"},
    };
    for (const Case& c : cases) {
        std::string y = std::to_string(c.coal_y), y1 = std::to_string(c.coal_y + 1);
        // The two nodes are emerged before they are set, because the cases lie far below the
        // origin in places that may not be loaded yet.
        w->run("emerge 0 " + y + " 0 0 " + y1 + " 0\nset 0 " + y + " 0 default:stone_with_coal\nset 0 " + y1 + " 0 " +
               c.above);
        // The area reaches five nodes past the coal in height, so both the coal and the node above
        // it lie well inside and the depth alone decides the result.
        wildrove::grow_illumishrooms(w->server(), {-10, c.coal_y - 5, -10}, {10, c.coal_y + 5, 10});
        EXPECT_EQ(name_at(*w, {0, c.coal_y + 1, 0}), c.mushroom) << c.coal_y;
    }
    // Coal on a chunk's top layer looks above the chunk: not generated there, nothing grows.
    w->run("emerge 0 -353 0 0 -353 0\nset 0 -353 0 default:stone_with_coal");
    // Confirms the precondition. The chunk runs from -432 to -353, so y -352 belongs to the next
    // one up and reads "ignore" until that is generated. If it were loaded, the check after the
    // call would prove nothing.
    ASSERT_EQ(name_at(*w, {0, -352, 0}), "ignore");
    wildrove::grow_illumishrooms(w->server(), {-32, -432, -32}, {47, -353, 47});
    EXPECT_EQ(name_at(*w, {0, -352, 0}), "ignore");
}

TEST(Illumishrooms, GeneratedCavesGetThem) {
    auto w = world(wildrove::package(), kEnabled, {{"mg_name", "v7"}, {"seed", "5"}});
    w->run("emerge -32 -512 -32 47 -433 47");
    auto found = w->server().find_nodes_in_area({-32, -512, -32}, {47, -433, 47}, {"wildrove:illumishroom"});
    // The loop below would pass without checking anything if no mushroom had been found.
    ASSERT_FALSE(found.empty());
    for (Pos p : found) {
        EXPECT_EQ(name_at(*w, p - Pos{0, 1, 0}), "default:stone_with_coal");
        // The light is asked for at time 0.0, midnight, so daylight cannot account for the value.
        EXPECT_GE(*w->server().get_node_light(p, 0.0), 5) << "a mushroom glows in the dark";
    }
    // The same chunk again, node for node.
    auto again = world(wildrove::package(), kEnabled, {{"mg_name", "v7"}, {"seed", "5"}});
    again->run("emerge -32 -512 -32 47 -433 47");
    // The second world is built from the same seed, and the two position lists are compared whole,
    // so a mushroom that is added, missing or moved fails the test.
    EXPECT_EQ(again->server().find_nodes_in_area({-32, -512, -32}, {47, -433, 47}, {"wildrove:illumishroom"}), found);
    // This chunk spans -512 to -433, entirely within the first depth band, so neither of the
    // deeper kinds may appear.
    EXPECT_TRUE(w->server().find_nodes_in_area({-32, -512, -32}, {47, -433, 47},
                                               {"wildrove:illumishroom2", "wildrove:illumishroom3"}).empty());
}

TEST(Extra, RecipesGiveMoreOfTheBaseItems) {
    auto w = world();
    const auto& reg = w->server().registry();
    auto craft = [&](std::vector<std::string> cells) {
        std::vector<tv::ItemStack> grid;
        for (auto& c : cells) grid.push_back(c.empty() ? tv::ItemStack() : tv::ItemStack(c));
        return reg.get_craft_result(grid, 3).item.to_string();
    };
    const std::string S = "default:stick", W = "default:wood", C = "default:cobble", B = "wildrove:bamboo";
    EXPECT_EQ(craft({S, "", S, S, S, S, S, "", S}), "default:ladder 2");
    EXPECT_EQ(craft({W, W, W, W, W, W, "", S, ""}), "default:sign_wall 4");
    // Cobble to gravel and gravel to dirt use the same pattern of corners and centre. Five nodes
    // go in and five come out, so neither step loses or gains material.
    EXPECT_EQ(craft({C, "", C, "", C, "", C, "", C}), "default:gravel 5");
    EXPECT_EQ(craft({"default:gravel", "", "default:gravel", "", "default:gravel", "", "default:gravel", "", "default:gravel"}),
              "default:dirt 5");
    EXPECT_EQ(craft({C, "", C, C, C, C, C, "", C}), "wildrove:stone_ladder 4");
    EXPECT_EQ(craft({B, B, B, B, B, B, B, B, B}), "wildrove:bamboo_floor 2");
    EXPECT_EQ(craft({B, B, "", B, B, "", B, B, ""}), "default:paper 6");
    // Cell 3 begins the second row, which puts the stick directly below the charcoal lump.
    EXPECT_EQ(craft({"wildrove:charcoal_lump", "", "", S, "", "", "", "", ""}), "default:torch 4");
    EXPECT_EQ(craft({"wildrove:scorched_tree", "", "", "", "", "", "", "", ""}), "wildrove:charcoal_lump 2");
    EXPECT_EQ(craft({"default:torch", "default:stone", "dye:yellow", "", "", "", "", "", ""}), "wildrove:glostone");
    EXPECT_EQ(reg.get_fuel_result({tv::ItemStack("wildrove:charcoal_lump")}).time, 10);
    EXPECT_EQ(reg.resolve_alias("wildrove:obsidian_brick"), "default:obsidianbrick");
}

TEST(Extra, TrunksCookIntoCharcoalLumpsAfterTheFirePackage) {
    // The fire package cooks trunks into its charcoal; ours loads later and wins.
    auto enabled = kEnabled;
    for (const char* p : {"bucket", "emberwick"}) enabled.push_back(p);
    // The world is put together by hand because the fire package and the bucket package have to be
    // enabled next to the usual ones.
    auto w = std::make_unique<tv::testing::TestWorld>(catalogue_with(wildrove::package()), enabled);
    ASSERT_TRUE(w->started());
    const auto& order = w->server().package_names();
    // Compares positions in the load order. The recipe checks below rest on it: both packages give
    // a result for cooking a trunk, and the one registered later is used.
    EXPECT_LT(std::find(order.begin(), order.end(), "emberwick"), std::find(order.begin(), order.end(), "wildrove"));
    for (const char* trunk : {"default:tree", "wildrove:palm_trunk", "wildrove:mushroom_trunk"}) {
        auto r = w->server().registry().get_cooking_result(tv::ItemStack(trunk));
        EXPECT_EQ(r.item.to_string(), "wildrove:charcoal_lump 4") << trunk;
        EXPECT_EQ(r.time, 4);
    }
    // Without the biome package the same trunk gives the fire package's charcoal.
    tv::testing::TestWorld plain(terravox::catalogue(), {"default", "bucket", "emberwick"});
    ASSERT_TRUE(plain.started());
    EXPECT_EQ(plain.server().registry().get_cooking_result(tv::ItemStack("default:tree")).item.name, "emberwick:charcoal");
}

TEST(Extra, QuicksandStaysPutAndDropsSand) {
    auto w = world();
    // The quicksand gets a free neighbour at (1,1,0) with solid stone beneath it, just where a
    // spreading liquid would go within the ten seconds.
    w->run("join alice\ntp alice 20 1 20\nset 0 0 0 default:stone\nset 1 0 0 default:stone\nset 0 1 0 wildrove:quicksand2\nstep 10");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), "air");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "wildrove:quicksand2");
    w->run("dig alice 0 1 0");
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 default:sand"));
    EXPECT_EQ(w->server().registry().node("wildrove:quicksand")->drawtype, "normal");
}

TEST(Extra, GloStoneAndCandleGiveLight) {
    auto w = world();
    // Time 0 is midnight, so the two values come from the blocks and not the sky. The glostone is
    // measured one node away from it, the candle in its own node.
    w->run("time 0\nset 0 0 0 wildrove:glostone\nset 4 0 0 default:stone\nset 4 1 0 wildrove:candle");
    EXPECT_EQ(*w->server().get_node_light({1, 0, 0}), 12);
    EXPECT_EQ(*w->server().get_node_light({4, 1, 0}), 11);
}

}  // namespace
