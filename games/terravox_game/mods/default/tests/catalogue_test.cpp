// Tables of cases over the registered base catalogue.
#include <set>
#include "engine/players/player_area.h"
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using default_test::base_world;

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override { world = base_world(); }
    tv::Server& server() { return world->server(); }
    const tv::NodeDef& def(const std::string& name) {
        const tv::NodeDef* d = server().registry().node(name);
        if (!d) ADD_FAILURE() << "missing node " << name;
        static const tv::NodeDef none;
        return d ? *d : none;
    }
    std::vector<std::string> drops(const std::string& name, const std::string& tool = "") {
        std::vector<std::string> out;
        for (const tv::ItemStack& s : server().get_node_drops(tv::Node(name), tool)) out.push_back(s.to_string());
        return out;
    }
    std::unique_ptr<tv::testing::TestWorld> world;
};

TEST_F(Catalogue, EveryBaseNodeIsRegistered) {
    std::set<std::string> base;
    for (const std::string& n : server().registry().node_names())
        if (n.rfind("default:", 0) == 0) base.insert(n);
    base.erase("default:furnace");
    base.erase("default:furnace_active");
    EXPECT_EQ(base.size(), 78u);
    for (const char* n : {"default:stone", "default:obsidianbrick", "default:ice", "default:pine_needles",
                          "default:apple", "default:diamondblock", "default:grass_5", "default:lava_flowing",
                          "default:meselamp", "default:sign_wall", "default:nyancat_rainbow", "default:cloud"})
        EXPECT_TRUE(base.count(n)) << n;
}

TEST_F(Catalogue, Drops) {
    struct Case { const char* node; std::vector<std::string> drops; };
    const Case cases[] = {
        {"default:stone", {"default:cobble"}},
        {"default:desert_stone", {"default:desert_cobble"}},
        {"default:cobble", {"default:cobble"}},
        {"default:dirt", {"default:dirt"}},
        {"default:dirt_with_grass", {"default:dirt"}},
        {"default:dirt_with_grass_footsteps", {"default:dirt"}},
        {"default:dirt_with_snow", {"default:dirt"}},
        {"default:clay", {"default:clay_lump 4"}},
        {"default:snow", {"default:snow"}},
        {"default:gravel", {"default:gravel"}},
        {"default:stone_with_coal", {"default:coal_lump"}},
        {"default:stone_with_iron", {"default:iron_lump"}},
        {"default:stone_with_copper", {"default:copper_lump"}},
        {"default:stone_with_gold", {"default:gold_lump"}},
        {"default:stone_with_mese", {"default:mese_crystal"}},
        {"default:stone_with_diamond", {"default:diamond"}},
        {"default:grass_1", {"default:grass_1"}},
        {"default:grass_2", {"default:grass_1"}},
        {"default:grass_4", {"default:grass_1"}},
        {"default:grass_5", {"default:grass_1"}},
        {"default:water_source", {}},
        {"default:water_flowing", {}},
        {"default:river_water_source", {}},
        {"default:lava_source", {}},
        {"default:lava_flowing", {}},
        {"default:furnace_active", {"default:furnace"}},
        {"default:chest_locked", {"default:chest_locked"}},
        {"default:rail", {"default:rail"}},
    };
    for (const Case& c : cases) EXPECT_EQ(drops(c.node), c.drops) << c.node;
}

TEST_F(Catalogue, LeavesDropTheirSaplingOrThemselvesNeverBoth) {
    struct Case { const char* leaves; const char* sapling; };
    const Case cases[] = {
        {"default:leaves", "default:sapling"},
        {"default:jungleleaves", "default:junglesapling"},
        {"default:pine_needles", "default:pine_sapling"},
    };
    for (const Case& c : cases) {
        int saplings = 0;
        for (int i = 0; i < 2000; ++i) {
            auto d = drops(c.leaves);
            ASSERT_EQ(d.size(), 1u) << c.leaves;
            if (d[0] == c.sapling) ++saplings;
            else EXPECT_EQ(d[0], c.leaves);
        }
        // 1 in 20: about 100 of 2000.
        EXPECT_GT(saplings, 50) << c.leaves;
        EXPECT_LT(saplings, 170) << c.leaves;
    }
}

TEST_F(Catalogue, Groups) {
    struct Case { const char* node; tv::Groups groups; };
    const Case cases[] = {
        {"default:stone", {{"cracky", 3}, {"stone", 1}}},
        {"default:cobble", {{"cracky", 3}, {"stone", 2}}},
        {"default:sandstone", {{"crumbly", 2}, {"cracky", 3}}},
        {"default:obsidian", {{"cracky", 1}, {"level", 2}}},
        {"default:dirt", {{"crumbly", 3}, {"soil", 1}}},
        {"default:dirt_with_grass_footsteps", {{"crumbly", 3}, {"soil", 1}, {"not_in_creative_inventory", 1}}},
        {"default:sand", {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}}},
        {"default:gravel", {{"crumbly", 2}, {"falling_node", 1}}},
        {"default:tree", {{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}}},
        {"default:pinewood", {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}}},
        {"default:jungleleaves", {{"snappy", 3}, {"leafdecay", 3}, {"flammable", 2}, {"leaves", 1}}},
        {"default:pine_sapling", {{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}, {"attached_node", 1}, {"sapling", 1}}},
        {"default:apple", {{"fleshy", 3}, {"dig_immediate", 3}, {"flammable", 2}, {"leafdecay", 3}, {"leafdecay_drop", 1}}},
        {"default:goldblock", {{"cracky", 1}}},
        {"default:steelblock", {{"cracky", 1}, {"level", 2}}},
        {"default:copperblock", {{"cracky", 1}, {"level", 2}}},
        {"default:bronzeblock", {{"cracky", 1}, {"level", 2}}},
        {"default:mese", {{"cracky", 1}, {"level", 2}}},
        {"default:diamondblock", {{"cracky", 1}, {"level", 3}}},
        {"default:cactus", {{"snappy", 1}, {"choppy", 3}, {"flammable", 2}}},
        {"default:junglegrass", {{"snappy", 3}, {"flammable", 2}, {"flora", 1}, {"attached_node", 1}}},
        {"default:grass_1", {{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}}},
        {"default:grass_3", {{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}, {"not_in_creative_inventory", 1}}},
        {"default:water_flowing", {{"water", 3}, {"liquid", 3}, {"puts_out_fire", 1}, {"not_in_creative_inventory", 1}}},
        {"default:lava_source", {{"lava", 3}, {"liquid", 2}, {"hot", 3}, {"igniter", 1}}},
        {"default:torch", {{"choppy", 2}, {"dig_immediate", 3}, {"flammable", 1}, {"attached_node", 1}}},
        {"default:sign_wall", {{"choppy", 2}, {"dig_immediate", 2}, {"attached_node", 1}}},
        {"default:bookshelf", {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}}},
        {"default:rail", {{"bendy", 2}, {"dig_immediate", 2}, {"attached_node", 1}}},
        {"default:cloud", {{"not_in_creative_inventory", 1}}},
        {"default:nyancat", {{"cracky", 2}}},
    };
    for (const Case& c : cases) EXPECT_EQ(def(c.node).groups, c.groups) << c.node;
}

TEST_F(Catalogue, LightSources) {
    struct Case { const char* node; int light; };
    const Case cases[] = {
        {"default:lava_source", 13}, {"default:lava_flowing", 13}, {"default:torch", 13},
        {"default:meselamp", 12},    {"default:mese", 3},          {"default:stone_with_mese", 1},
        {"default:stone", 0},        {"default:water_source", 0},  {"default:glass", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(def(c.node).light_source, c.light) << c.node;
    EXPECT_EQ(default_::LIGHT_MAX - 1, 13);
}

TEST_F(Catalogue, LiquidsCannotBePointedOrDugAndTakeBlocks) {
    struct Case { const char* node; const char* source; const char* flowing; bool renewable; int range; int viscosity; };
    const Case cases[] = {
        {"default:water_source", "default:water_source", "default:water_flowing", true, 8, 1},
        {"default:water_flowing", "default:water_source", "default:water_flowing", true, 8, 1},
        {"default:river_water_source", "default:river_water_source", "default:river_water_flowing", false, 2, 1},
        {"default:river_water_flowing", "default:river_water_source", "default:river_water_flowing", false, 2, 1},
        {"default:lava_source", "default:lava_source", "default:lava_flowing", false, 8, 7},
        {"default:lava_flowing", "default:lava_source", "default:lava_flowing", false, 8, 7},
    };
    for (const Case& c : cases) {
        const tv::NodeDef& d = def(c.node);
        EXPECT_FALSE(d.walkable || d.pointable || d.diggable) << c.node;
        EXPECT_TRUE(d.buildable_to) << c.node;
        EXPECT_FALSE(d.is_ground_content) << c.node;
        EXPECT_EQ(d.drowning, 1) << c.node;
        EXPECT_EQ(d.liquid_alternative_source, c.source) << c.node;
        EXPECT_EQ(d.liquid_alternative_flowing, c.flowing) << c.node;
        EXPECT_EQ(d.liquid_renewable, c.renewable) << c.node;
        EXPECT_EQ(d.liquid_range, c.range) << c.node;
        EXPECT_EQ(d.liquid_viscosity, c.viscosity) << c.node;
        EXPECT_EQ(d.sounds, tv::SoundSet{}) << c.node;
    }
    EXPECT_EQ(def("default:lava_source").damage_per_second, 8);
}

TEST_F(Catalogue, GroundContent) {
    struct Case { const char* node; bool ground; };
    const Case cases[] = {
        {"default:stone", true}, {"default:stonebrick", true}, {"default:dirt", true}, {"default:ice", false},
        {"default:tree", false}, {"default:leaves", false}, {"default:sapling", true}, {"default:apple", true},
        {"default:torch", false}, {"default:chest", false}, {"default:glass", false}, {"default:brick", false},
        {"default:nyancat", false}, {"default:water_source", false}, {"default:cactus", true},
        {"default:stone_with_coal", true},
    };
    for (const Case& c : cases) EXPECT_EQ(def(c.node).is_ground_content, c.ground) << c.node;
}

TEST_F(Catalogue, DigLevelsAndTheCloud) {
    // Which tools can dig which node at all: the level ratings keep weak picks off hard blocks.
    struct Case { const char* node; const char* tool; bool diggable; };
    const Case cases[] = {
        {"default:cloud", "", false},
        {"default:cloud", "default:pick_diamond", false},
        {"default:cloud", "default:axe_mese", false},
        {"default:cloud", "default:shovel_diamond", false},
        {"default:cloud", "default:sword_diamond", false},
        {"default:stone", "", false},
        {"default:stone", "default:pick_wood", true},
        {"default:obsidian", "default:pick_stone", false},
        {"default:obsidian", "default:pick_steel", true},
        {"default:obsidian", "default:pick_mese", true},
        {"default:steelblock", "default:pick_stone", false},
        {"default:steelblock", "default:pick_steel", true},
        {"default:diamondblock", "default:pick_steel", false},
        {"default:diamondblock", "default:pick_bronze", false},
        {"default:cactus", "", false},
        {"default:cactus", "default:axe_wood", true},
        {"default:furnace", "default:pick_wood", false},
        {"default:furnace", "default:pick_stone", true},
        {"default:goldblock", "default:pick_steel", true},
        {"default:diamondblock", "default:pick_diamond", true},
        {"default:dirt", "", true},
        {"default:tree", "", true},
        {"default:torch", "", true},
        {"default:leaves", "", true},
    };
    for (const Case& c : cases) {
        tv::ItemStack tool = c.tool[0] ? tv::ItemStack(c.tool) : tv::ItemStack();
        const tv::ToolCapabilities& caps = tv::capabilities_of(server(), tool);
        EXPECT_EQ(tv::get_dig_params(def(c.node).groups, caps).diggable, c.diggable) << c.node << " with " << c.tool;
    }
}

TEST_F(Catalogue, TwentyFourTools) {
    int tools = 0;
    for (const char* kind : {"pick", "shovel", "axe", "sword"})
        for (const char* m : {"wood", "stone", "steel", "bronze", "mese", "diamond"}) {
            std::string name = std::string("default:") + kind + "_" + m;
            const tv::ItemDef* d = server().registry().item(name);
            ASSERT_TRUE(d) << name;
            EXPECT_EQ(d->type, tv::ItemType::tool) << name;
            EXPECT_TRUE(d->tool_capabilities) << name;
            EXPECT_EQ(d->stack_max, 1) << name;
            ++tools;
        }
    EXPECT_EQ(tools, 24);
    EXPECT_TRUE(server().registry().item_in_group("default:book", "book"));
    EXPECT_TRUE(server().registry().item_in_group("default:stick", "stick"));
}

TEST_F(Catalogue, EveryRecipeNamesRegisteredItems) {
    const tv::Registry& reg = server().registry();
    auto known = [&](const std::string& item) {
        if (item.empty() || item.rfind("group:", 0) == 0) return true;
        return reg.is_registered_item(tv::ItemStack::from_string(item).name);
    };
    for (const tv::CraftRecipe& r : reg.recipes()) {
        if (!r.output.empty()) {
            EXPECT_TRUE(known(r.output)) << r.output;
        }
        for (const auto& row : r.recipe)
            for (const auto& cell : row) EXPECT_TRUE(known(cell)) << cell << " in the recipe for " << r.output;
        for (const auto& item : r.items) EXPECT_TRUE(known(item)) << item << " in the recipe for " << r.output;
    }
}

TEST_F(Catalogue, RecipeKinds) {
    std::map<tv::CraftRecipe::Type, int> kinds;
    for (const tv::CraftRecipe& r : server().registry().recipes()) ++kinds[r.type];
    EXPECT_EQ(kinds[tv::CraftRecipe::Type::shaped], 74);
    EXPECT_EQ(kinds[tv::CraftRecipe::Type::shapeless], 1);
    EXPECT_EQ(kinds[tv::CraftRecipe::Type::toolrepair], 1);
    EXPECT_EQ(kinds[tv::CraftRecipe::Type::cooking], 9);
    EXPECT_EQ(kinds[tv::CraftRecipe::Type::fuel], 23);
}

}  // namespace
