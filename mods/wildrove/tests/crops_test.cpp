// Wild onions, strawberries and farmed mushrooms: planting, growth by light and soil, drops.
#include <cmath>
#include <map>
#include "mods/wildrove/tests/world.h"

namespace {

using namespace wildrove_test;
using tv::Pos;

// Lamps of every strength, for exact light levels at night.
tv::PackageDef lamps() {
    // Registers lt:lamp1 to lt:lamp14, where the number in the name is the light given off, so a
    // test can build the name from the level it wants.
    return tv::testing::test_package("lt", [](tv::Server& s) {
        for (int l = 1; l <= 14; ++l) {
            tv::NodeDef d;
            d.name = "lt:lamp" + std::to_string(l);
            d.light_source = l;
            s.registry().register_node(d);
        }
    });
}

// Builds a world with the lamps added. The package has to be both supplied and named in the
// enabled list, so "lt" goes into a copy of kEnabled. Extra settings are handed over when the
// world is made, for tests where they decide what gets registered.
std::unique_ptr<tv::testing::TestWorld> crop_world(std::vector<std::pair<std::string, std::string>> settings = {}) {
    auto enabled = kEnabled;
    enabled.push_back("lt");
    auto w = world(wildrove::package(), enabled, std::move(settings), {lamps()});
    w->run("time 0");  // midnight: only the lamps light the crops
    return w;
}

// The growth cases share this one spot, with the ground below it and the lamp beside it at x 9.
const Pos kCrop{8, 8, 8};

// Calls grow_crop once per case and compares the stage. The cases stand in pairs around each
// limit: onions and strawberries grow at light 13 but not at 12, mushrooms at 5 but not at 4. The
// rest cover dry or plain ground and the last stages, which must stay as they are.
TEST(Crops, GrowthByLightAndSoil) {
    struct Case { const char* crop; const char* ground; int lamp; const char* after; };
    const Case cases[] = {
        {"wildrove:onion_2", "farming:soil_wet", 14, "wildrove:onion_3"},  // light 13
        {"wildrove:onion_2", "farming:soil_wet", 13, "wildrove:onion_2"},  // light 12
        {"wildrove:onion_4", "farming:soil_wet", 14, "wildrove:onion_5"},
        {"wildrove:strawberry_1", "farming:soil_wet", 14, "wildrove:strawberry_2"},
        {"wildrove:strawberry_7", "farming:soil_wet", 14, "wildrove:strawberry_8"},
        {"wildrove:strawberry_3", "farming:soil_wet", 13, "wildrove:strawberry_3"},
        {"wildrove:mushroom_1", "farming:soil_wet", 6, "wildrove:mushroom_2"},  // light 5
        {"wildrove:mushroom_3", "farming:soil_wet", 6, "wildrove:mushroom_4"},
        {"wildrove:mushroom_1", "farming:soil_wet", 5, "wildrove:mushroom_1"},  // light 4
        {"wildrove:onion_2", "farming:soil", 14, "wildrove:onion_2"},           // soil 2
        {"wildrove:onion_2", "default:dirt", 14, "wildrove:onion_2"},
        {"wildrove:mushroom_1", "wildrove:green_dirt", 14, "wildrove:mushroom_1"},
        {"wildrove:onion_5", "farming:soil_wet", 14, "wildrove:onion_5"},
        {"wildrove:strawberry_8", "farming:soil_wet", 14, "wildrove:strawberry_8"},
        {"wildrove:mushroom_4", "farming:soil_wet", 14, "wildrove:mushroom_4"},
    };
    auto w = crop_world();
    for (const Case& c : cases) {
        // Overwrites the same three nodes for each case, so nothing is carried over from the case
        // before.
        w->run(set_line(kCrop - Pos{0, 1, 0}, c.ground) + set_line(kCrop, c.crop) +
               set_line(kCrop + Pos{1, 0, 0}, "lt:lamp" + std::to_string(c.lamp)));
        // Light falls by one on the way to the neighbouring node, so lamp 14 gives 13. Checking
        // this first keeps a "does not grow" case from passing merely because the light was wrong.
        ASSERT_EQ(*w->server().get_node_light(kCrop), c.lamp - 1) << c.crop;
        // The direct call leaves out the rule's timing, chance and neighbour test, so one call
        // moves the crop on by one stage at most.
        wildrove::grow_crop(w->server(), kCrop);
        EXPECT_EQ(name_at(*w, kCrop), c.after) << c.crop << " on " << c.ground << " lamp " << c.lamp;
    }
    // By day the sun is enough.
    w->run("time 0.5" + std::string("\n") + set_line(kCrop + Pos{1, 0, 0}, "air") +
           set_line(kCrop - Pos{0, 1, 0}, "farming:soil_wet") + set_line(kCrop, "wildrove:strawberry_4"));
    wildrove::grow_crop(w->server(), kCrop);
    EXPECT_EQ(name_at(*w, kCrop), "wildrove:strawberry_5");
}

// Here the registered rules do the growing, not direct calls, so their neighbour condition and the
// check of the ground below are tested together.
TEST(Crops, RulesNeedWetSoilBesideAndStopAtTheLastStage) {
    auto w = crop_world({{"dedicated_server_step", "1"}});
    // Noon with the clock stopped, so the light stays enough for the whole run.
    w->run("time 0.5\nsetting time_speed 0");
    // Row one: wet soil below (and so beside). Row two: plain dirt below, wet soil beside.
    std::string lines;
    const char* crops[] = {"wildrove:onion_1", "wildrove:strawberry_1", "wildrove:mushroom_1"};
    // The three crops stand at x 0, 4 and 8, with row one at z 0 and row two at z 6. In row two
    // the wet soil lies at the crop's own height, which satisfies the neighbour condition while
    // the dirt below must still prevent growth.
    for (int i = 0; i < 3; ++i) {
        lines += set_line({4 * i, 0, 0}, "farming:soil_wet") + set_line({4 * i, 1, 0}, crops[i]);
        lines += set_line({4 * i, 0, 6}, "default:dirt") + set_line({4 * i + 1, 1, 6}, "farming:soil_wet") +
                 set_line({4 * i, 1, 6}, crops[i]);
    }
    w->run(lines + "step 3000");
    // The run is long enough for each crop to reach its last stage, 5, 8 and 4, and must not take
    // it any further.
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "wildrove:onion_5");
    EXPECT_EQ(name_at(*w, {4, 1, 0}), "wildrove:strawberry_8");
    EXPECT_EQ(name_at(*w, {8, 1, 0}), "wildrove:mushroom_4");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(name_at(*w, {4 * i, 1, 6}), crops[i]);
}

// With farming_mod set to redo, the growth rules of the three crops must be absent while planting
// goes on working.
TEST(Crops, RedoMarkerLeavesNoGrowthRule) {
    auto w = crop_world({{"farming_mod", "redo"}});
    auto rules = w->run("registered rules");
    for (const char* crop : {"mushroom", "onion", "strawberry"})
        EXPECT_FALSE(contains(rules, std::string("registered rules wildrove ") + crop + " growth")) << crop;
    // Planting, eating and drops work unchanged.
    w->run("join alice\ntp alice 9 1 9\nset 0 0 0 farming:soil_wet\ngive alice wildrove:strawberry 2\nplace alice 0 0 0 +y");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "wildrove:strawberry_1");
    // The counterpart: the same labels must be listed without the setting, otherwise a misspelt
    // label would let the check above pass.
    auto normal = crop_world();
    auto listed = normal->run("registered rules");
    for (const char* crop : {"mushroom", "onion", "strawberry"})
        EXPECT_TRUE(contains(listed, std::string("registered rules wildrove ") + crop + " growth")) << crop;
}

// Plants each seed by hand on farm soil, wet or dry, then tries plain dirt, and ends with eating
// what is left.
TEST(Crops, SeedsPlantTheirFirstStageOnFarmSoil) {
    auto w = crop_world();
    // The order of the gifts fixes the slots used below: onions in 1, mushroom spores in 2 and the
    // strawberry in 3.
    w->run("join alice\ntp alice 9 1 9\ngive alice wildrove:wild_onion_plant 2\ngive alice wildrove:mushroom_craftingitem\n"
           "give alice wildrove:strawberry\nset 0 0 0 farming:soil_wet\nset 2 0 0 farming:soil\nset 4 0 0 farming:soil_wet\n"
           "set 6 0 0 default:dirt");
    w->run("wield alice 1\nplace alice 0 0 0 +y\nwield alice 2\nplace alice 2 0 0 +y\nwield alice 3\nplace alice 4 0 0 +y\n"
           "wield alice 1\nplace alice 6 0 0 +y");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "wildrove:onion_1");
    EXPECT_EQ(name_at(*w, {2, 1, 0}), "wildrove:mushroom_1");
    EXPECT_EQ(name_at(*w, {4, 1, 0}), "wildrove:strawberry_1");
    EXPECT_EQ(name_at(*w, {6, 1, 0}), "air") << "not on plain dirt";
    auto inv = w->run("pinv alice main");
    // Of two onions one was planted and the failed try on dirt used none, so one is left. Slot 2
    // is empty because its only item was planted.
    EXPECT_TRUE(contains(inv, "pinv alice main 1 wildrove:wild_onion_plant"));
    EXPECT_TRUE(starting(inv, "pinv alice main 2").empty());
    // Eating raw produce.
    w->run("give alice wildrove:strawberry\nhurt alice 4\nwield alice 2\nuse alice");
    EXPECT_NE(starting(w->run("player alice"), "player alice")[0].find("hp=17"), std::string::npos);
    w->run("wield alice 1\nuse alice");
    EXPECT_NE(starting(w->run("player alice"), "player alice")[0].find("hp=19"), std::string::npos);
}

// Average count of each item over n digs.
std::map<std::string, double> mean_drops(tv::testing::TestWorld& w, const std::string& node, int n,
                                         int* min_total = nullptr, int* max_total = nullptr) {
    std::map<std::string, double> sum;
    // lo starts far above any real total, so the first dig replaces it.
    int lo = 1 << 30, hi = 0;
    for (int i = 0; i < n; ++i) {
        int total = 0;
        // A dig that drops nothing adds no item to the map but still counts as a total of 0, which
        // is how the early strawberry stages give an empty map with a minimum of 0.
        for (const auto& st : w.server().get_node_drops(tv::Node(node), "")) {
            sum[st.name] += st.count;
            total += st.count;
        }
        lo = std::min(lo, total);
        hi = std::max(hi, total);
    }
    // Divides by all n digs, including those in which the item didn't appear, so the mean includes
    // the drop's rarity.
    for (auto& [k, v] : sum) v /= n;
    if (min_total) *min_total = lo;
    if (max_total) *max_total = hi;
    return sum;
}

// Compares measured drops with the averages worked out from the drop tables, along with the
// smallest and largest total of a single dig.
TEST(Crops, DropTables) {
    auto w = crop_world();
    const std::string spores = "wildrove:mushroom_craftingitem", wild = "wildrove:mushroom_plant",
                      onion = "wildrove:wild_onion_plant", berry = "wildrove:strawberry";
    // min and max count all items of one dig together. For strawberry_6, one berry in one dig of
    // two and two more in one of three give 0.5 + 2/3 on average, with totals from 0 to 3.
    struct Case { std::string node; std::map<std::string, double> mean; int min, max; };
    const Case cases[] = {
        {"wildrove:mushroom_1", {{spores, 1}, {wild, 1.0 / 14}}, 1, 2},
        {"wildrove:mushroom_2", {{spores, 1}, {wild, 1.0 / 7}}, 1, 2},
        {"wildrove:mushroom_3", {{spores, 1}, {wild, 1.0}}, 1, 4},
        {"wildrove:mushroom_4", {{spores, 1}, {wild, 3 + 3.0 / 7}}, 4, 7},
        {"wildrove:onion_1", {{onion, 1}}, 1, 1},
        {"wildrove:onion_3", {{onion, 1 + 2.0 / 3}}, 1, 3},
        {"wildrove:onion_4", {{onion, 2}}, 1, 4},
        {"wildrove:onion_5", {{onion, 3.5}}, 2, 5},
        {"wildrove:strawberry_1", {}, 0, 0},
        {"wildrove:strawberry_5", {}, 0, 0},
        {"wildrove:strawberry_6", {{berry, 0.5 + 2.0 / 3}}, 0, 3},
        {"wildrove:strawberry_7", {{berry, 1 + 2.0 / 3}}, 1, 3},
        {"wildrove:strawberry_8", {{berry, 3}}, 2, 5},
    };
    for (const Case& c : cases) {
        int lo, hi;
        auto mean = mean_drops(*w, c.node, 6000, &lo, &hi);
        // Comes before the means are read, because mean[item] would add a missing item with 0. It
        // also proves that a rare item turns up at all: for the 1 in 14 mushroom the tolerance of
        // 0.08 is wider than the mean itself.
        EXPECT_EQ(mean.size(), c.mean.size()) << c.node;
        // The tolerance is 0.08 for means up to 1 and grows in proportion above that, so a mean of
        // 3 may be off by 0.24.
        for (auto& [item, m] : c.mean) EXPECT_NEAR(mean[item], m, 0.08 * std::max(1.0, m)) << c.node << " " << item;
        // The totals must match exactly, so 6000 digs have to include both the poorest and the
        // richest outcome.
        EXPECT_EQ(lo, c.min) << c.node;
        EXPECT_EQ(hi, c.max) << c.node;
    }
    // The cap block crafts into spores.
    std::vector<tv::ItemStack> grid(9);
    grid[0] = tv::ItemStack("wildrove:mushroom");
    auto r = w->server().registry().get_craft_result(grid, 3);
    EXPECT_EQ(r.item.to_string(), "wildrove:mushroom_craftingitem 4");
}

// Places nodes under their old names and reads them back after a restart, so that the new names
// are checked on a reloaded world.
TEST(Crops, OldNamesAndAliasWrites) {
    auto w = crop_world();
    struct Case { const char* old_name; const char* now; };
    const Case cases[] = {
        {"wildrove:strawberry_bush", "wildrove:strawberry_7"}, {"wildrove:mushroom_7", "wildrove:mushroom_3"},
        {"wildrove:mushroom_8", "wildrove:mushroom_4"},        {"wildrove:wild_onion_8", "wildrove:onion_5"},
        {"wildrove:onion_7", "wildrove:onion_4"},              {"wildrove:mushroom_garden_2", "wildrove:mushroom_2"},
        {"wildrove:wild_onion_3", "wildrove:onion_3"},
    };
    int x = 0;
    for (const Case& c : cases) {
        w->run(set_line({x, 0, 0}, c.old_name));
        // Both loops go through the cases in the same order with the same step of 2, from x 0 to
        // 12, so a node is found again by its position alone.
        x += 2;
    }
    ASSERT_TRUE(w->restart());
    w->run("load 0 0 0");
    x = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(name_at(*w, {x, 0, 0}), c.now) << c.old_name;
        x += 2;
    }
    const auto& reg = w->server().registry();
    // These two are items rather than placed nodes, so their aliases are asked of the registry
    // directly.
    EXPECT_EQ(reg.resolve_alias("wildrove:wild_onion_craftingitem"), "wildrove:wild_onion_plant");
    EXPECT_EQ(reg.resolve_alias("wildrove:seed_strawberry"), "wildrove:strawberry");
}

}  // namespace
