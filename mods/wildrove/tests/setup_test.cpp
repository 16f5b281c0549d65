// The package's frame: load order, tunables, the changes to base nodes, the clay fallback.
#include "games/terravox_game/mods/farming/init.h"
#include "mods/wildrove/tests/world.h"

namespace {

using namespace wildrove_test;

// Starts small worlds with different packages, tunables and settings, then reads the outcome from
// the node registry, the package order and a few script commands. All cases but the last take
// their world from world(), which by default enables kEnabled and generates the chunk at the
// origin, and pass it their own package, list or settings where they need other conditions. The
// first case also starts a world with only the default package, as the unchanged side of its
// comparison.
TEST(Setup, BaseDirtAndPapyrusChangeOnlyTheirFields) {
    auto base = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(),
                                                         std::vector<std::string>{"default"});
    auto w = world();
    const auto& before = base->server().registry();
    const auto& after = w->server().registry();
    const tv::NodeDef* dirt0 = before.node("default:dirt");
    const tv::NodeDef* dirt = after.node("default:dirt");
    ASSERT_TRUE(dirt0 && dirt);
    EXPECT_TRUE(dirt0->is_ground_content);
    EXPECT_FALSE(dirt->is_ground_content);
    EXPECT_EQ(dirt->description, dirt0->description);
    EXPECT_EQ(dirt->tiles, dirt0->tiles);
    EXPECT_EQ(dirt->groups, dirt0->groups);
    // Only the presence of a drop is compared, not its content.
    EXPECT_EQ(dirt->drop.has_value(), dirt0->drop.has_value());

    const tv::NodeDef* pap0 = before.node("default:papyrus");
    const tv::NodeDef* pap = after.node("default:papyrus");
    ASSERT_TRUE(pap0 && pap);
    EXPECT_FALSE(pap0->walkable);
    EXPECT_TRUE(pap->walkable);
    EXPECT_TRUE(pap->sunlight_propagates);
    EXPECT_EQ(pap->description, pap0->description);
    EXPECT_EQ(pap->tiles, pap0->tiles);
    EXPECT_EQ(pap->groups, pap0->groups);
    EXPECT_TRUE(pap->after_dig_node) << "digging papyrus still digs the papyrus above";

    // The dig-up hook is the base game's: a column of papyrus goes with its foot.
    w->run("join alice\nset 0 0 0 default:dirt\nset 0 1 0 default:papyrus\nset 0 2 0 default:papyrus\ndig alice 0 1 0");
    // The script digs only the foot at y = 1, so the stalk at y = 2 can be gone only through the
    // hook; both end up in alice's first slot as one stack of 2.
    EXPECT_EQ(name_at(*w, {0, 2, 0}), "air");
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 default:papyrus 2"));
}

TEST(Setup, LoadsAfterThePackagesItChanges) {
    auto w = world();
    const auto& order = w->server().package_names();
    // A name that isn't loaded gets order.size(), past every real index. The assert below has to
    // come first for that reason: a missing wildrove would rank last and pass every comparison,
    // while a missing dependency fails by itself.
    auto at = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    ASSERT_LT(at("wildrove"), long(order.size()));
    for (const char* dep : {"default", "stairs", "farming", "flowers"}) EXPECT_LT(at(dep), at("wildrove")) << dep;
}

TEST(Setup, LeafStyleDecidesHowLeavesAreDrawn) {
    const char* leaves[] = {"wildrove:acacia_leaves", "wildrove:redwood_leaves", "default:leaves",
                            "wildrove:orange_leaves", "default:jungleleaves", "wildrove:bananaleaves",
                            "wildrove:yellowleaves", "wildrove:palmleaves", "wildrove:pineleaves",
                            "wildrove:frost_leaves"};
    struct Case { int style; const char* drawtype; };
    for (Case c : {Case{0, "plantlike"}, Case{1, "allfaces_optional"}, Case{2, "allfaces_optional"}}) {
        wildrove::Tunables t;
        t.leaftype = c.style;
        auto w = world(wildrove::package(t));
        EXPECT_EQ(wildrove::leaftype(w->server()), c.drawtype);
        const auto& reg = w->server().registry();
        for (const char* l : leaves) EXPECT_EQ(reg.node(l)->drawtype, c.drawtype) << l << " style " << c.style;
        // The twig and the mushroom nodes don't follow the style and must keep their drawtype in
        // all three worlds.
        EXPECT_EQ(reg.node("wildrove:willow_twig")->drawtype, "plantlike");
        EXPECT_EQ(reg.node("wildrove:mushroom")->drawtype, "normal");
        EXPECT_EQ(reg.node("wildrove:mushroom_pore")->drawtype, "normal");
    }
}

TEST(Setup, BiomeSwitchesDefaultToOne) {
    wildrove::Tunables t;
    // Only mesa is given. The other 21 switches stay unset here, and the table must still list all
    // 22, with 1 for each of those.
    t.switches["mesa"] = 0;
    auto w = world(wildrove::package(t));
    const wildrove::Table& table = wildrove::table(w->server());
    EXPECT_EQ(table.switches.size(), 22u);
    for (const auto& name : wildrove::biome_switch_names)
        EXPECT_EQ(table.biome_switch(name), name == "mesa" ? 0 : 1) << name;
    EXPECT_EQ(table.leaftype, 1);
}

TEST(Setup, ClayFallbackOnlyWithoutTheBakedClayPackage) {
    {
        auto w = world();
        const auto& reg = w->server().registry();
        struct Row { const char* node; const char* desc; const char* stair; const char* stair_desc; const char* slab_desc; };
        for (Row r : {Row{"terrakiln:red", "Red Baked Clay", "stairs:stair_terrakiln_red", "Baked Clay Red Stair", "Baked Clay Red Slab"},
                      Row{"terrakiln:orange", "Orange Baked Clay", "stairs:stair_terrakiln_orange", "Baked Clay Orange Stair", "Baked Clay Orange Slab"}}) {
            const tv::NodeDef* d = reg.node(r.node);
            ASSERT_TRUE(d) << r.node;
            EXPECT_EQ(d->description, r.desc);
            EXPECT_EQ(d->groups, (tv::Groups{{"cracky", 3}}));
            EXPECT_FALSE(d->is_ground_content);
            const tv::NodeDef* stair = reg.node(r.stair);
            ASSERT_TRUE(stair) << r.stair;
            EXPECT_EQ(stair->description, r.stair_desc);
            // Turns the stair name into the slab name: "stairs:" takes 7 characters and "stair"
            // the next 5, so stairs:stair_terrakiln_red becomes stairs:slab_terrakiln_red.
            std::string slab = std::string(r.stair).replace(7, 5, "slab");
            ASSERT_TRUE(reg.node(slab)) << slab;
            EXPECT_EQ(reg.node(slab)->description, r.slab_desc);
            EXPECT_EQ(tv::get_group(stair->groups, "not_in_craft_guide"), 1);
        }
    }
    {
        // Registers red alone, with a description unlike the fallback's. The checks can then tell
        // whose red node it is, and that neither the orange clay nor the red stair is filled in
        // once a package of this name is enabled.
        auto clay = tv::testing::test_package("terrakiln", [](tv::Server& s) {
            tv::NodeDef d;
            d.name = "terrakiln:red";
            d.description = "Red Clay Of Its Own";
            d.groups = {{"cracky", 3}, {"terrakiln", 1}};
            s.registry().register_node(d);
        });
        auto enabled = kEnabled;
        enabled.push_back("terrakiln");
        auto w = world(wildrove::package(), enabled, {}, {clay});
        const auto& reg = w->server().registry();
        ASSERT_TRUE(reg.node("terrakiln:red"));
        EXPECT_EQ(reg.node("terrakiln:red")->description, "Red Clay Of Its Own");
        EXPECT_FALSE(reg.node("terrakiln:orange"));
        EXPECT_FALSE(reg.node("stairs:stair_terrakiln_red"));
    }
}

TEST(Setup, FarmingMarkerComesFromTheWorldSetting) {
    {
        auto w = world();
        EXPECT_FALSE(farming::marker(w->server()).mod.has_value());
    }
    {
        // The setting is the only difference from the world above, where the marker stays empty.
        auto w = world(wildrove::package(), kEnabled, {{"farming_mod", "redo"}});
        ASSERT_TRUE(farming::marker(w->server()).mod.has_value());
        EXPECT_EQ(*farming::marker(w->server()).mod, "redo");
    }
}

}  // namespace

namespace {

using namespace wildrove_test;

TEST(Setup, WithTheWorldsBakedClayPackageItsClayIsUsed) {
    auto enabled = kEnabled;
    enabled.push_back("terrakiln");
    // Built without world(), so the catalogue goes in unchanged with its own terrakiln package;
    // the start check and the emerge that world() would do have to be done here.
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), enabled);
    ASSERT_TRUE(w->started());
    const auto& order = w->server().package_names();
    auto at = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    ASSERT_LT(at("terrakiln"), long(order.size()));
    EXPECT_LT(at("terrakiln"), at("wildrove"));
    const tv::NodeDef* red = w->server().registry().node("terrakiln:red");
    ASSERT_TRUE(red);
    // The fallback clay has cracky as its only group, so a terrakiln rating above 0 can't come
    // from it.
    EXPECT_GT(tv::get_group(red->groups, "terrakiln"), 0) << "the package's own node, not the fallback";
    w->run("emerge 0 0 0 0 0 0\nset 8 0 8 terrakiln:red\nset 8 1 8 wildrove:redwood_sapling");
    // Called directly, so the test doesn't wait for the sapling to grow in its own time. A trunk
    // in the sapling's place shows that the redwood accepts the package's clay as ground.
    wildrove::grow_sapling(w->server(), {8, 1, 8});
    EXPECT_EQ(w->server().get_node({8, 1, 8}).name, "wildrove:redwood_trunk");
}

}  // namespace
