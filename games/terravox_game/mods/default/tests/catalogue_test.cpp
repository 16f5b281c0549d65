// Tables of cases over the registered base catalogue.
#include <set>
#include "engine/players/player_area.h"
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using default_test::base_world;

// Checks the nodes, tools and recipes of the base world against expected values written out by
// hand. SetUp fetches the world before each test, and the helpers read definitions and drops
// through its server. The table tests share one shape: a local Case struct, a constant array of
// rows, and a loop that compares field by field and prints the node name on failure. Their
// comparisons use EXPECT, so one wrong row does not hide the next; ASSERT is kept for places where
// going on would read something that is not there.
class Catalogue : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test and calls this before the test body, so
    // server() can dereference world without a check.
    void SetUp() override { world = base_world(); }
    tv::Server& server() { return world->server(); }
    // Looks a node up and gives back a usable reference in either case. A missing node records a
    // failure and yields a blank definition, so the caller's loop goes on to its other rows.
    const tv::NodeDef& def(const std::string& name) {
        const tv::NodeDef* d = server().registry().node(name);
        // The failure has to be recorded here: a row that expects a field's default value would
        // match the blank definition and pass. ADD_FAILURE marks the test as failed without
        // leaving the function.
        if (!d) ADD_FAILURE() << "missing node " << name;
        // Static because a reference to it is returned; an ordinary local would be gone by the
        // time the caller reads it.
        static const tv::NodeDef none;
        return d ? *d : none;
    }
    // Turns each dropped stack into its item string, so that tables can hold plain text. A single
    // item is just its name, while a larger stack carries its count, as in "default:clay_lump 4".
    // No drops give an empty vector.
    std::vector<std::string> drops(const std::string& name, const std::string& tool = "") {
        std::vector<std::string> out;
        for (const tv::ItemStack& s : server().get_node_drops(tv::Node(name), tool)) out.push_back(s.to_string());
        return out;
    }
    // Owned by the fixture and destroyed with it, so a reference taken from server() is good only
    // within the test that took it.
    std::unique_ptr<tv::testing::TestWorld> world;
};

// Gathers the registered names that start with default: into a set, takes out the furnace pair,
// and checks the size and then a sample of names. Adding or removing a base node means changing
// the 78.
TEST_F(Catalogue, EveryBaseNodeIsRegistered) {
    std::set<std::string> base;
    // Searching backwards from position 0 can match only at position 0, which makes this a prefix
    // test: "default:ice" passes, and a name with "default:" further along does not.
    for (const std::string& n : server().registry().node_names())
        if (n.rfind("default:", 0) == 0) base.insert(n);
    // The two furnace nodes do not count towards the 78. Erasing an absent name does nothing, so
    // these lines do not prove that the nodes exist.
    base.erase("default:furnace");
    base.erase("default:furnace_active");
    EXPECT_EQ(base.size(), 78u);
    // The size alone would stay right if one node were swapped for another, so some names are also
    // looked for one by one.
    for (const char* n : {"default:stone", "default:obsidianbrick", "default:ice", "default:pine_needles",
                          "default:apple", "default:diamondblock", "default:grass_5", "default:lava_flowing",
                          "default:meselamp", "default:sign_wall", "default:nyancat_rainbow", "default:cloud"})
        EXPECT_TRUE(base.count(n)) << n;
}

// Compares the whole list of drops in order, so an extra or missing stack fails just as a wrong
// name does. The rows mix nodes that give something else, nodes that give themselves, and liquids,
// whose list must be empty.
TEST_F(Catalogue, Drops) {
    struct Case { const char* node; std::vector<std::string> drops; };
    // Variants are expected to fall back to one item: grass_2, grass_4 and grass_5 give grass_1,
    // and furnace_active gives furnace. Clay is the one row with a count, 4 lumps.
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

// The drop is random, so each kind of leaves is dropped 2000 times. Two things are checked: each
// drop is exactly one stack, holding either the sapling or the leaves, and the number of saplings
// falls within a wide band.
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
            // An ASSERT because d[0] below would read outside an empty vector. It leaves the whole
            // test, so the remaining kinds of leaves are not tried after it fails.
            ASSERT_EQ(d.size(), 1u) << c.leaves;
            if (d[0] == c.sapling) ++saplings;
            else EXPECT_EQ(d[0], c.leaves);
        }
        // 1 in 20: about 100 of 2000.
        EXPECT_GT(saplings, 50) << c.leaves;
        // The standard deviation is the root of 2000 x 0.05 x 0.95, about 9.7. The accepted 51 to
        // 169 therefore reaches about five deviations below 100 and seven above, so chance alone
        // hardly ever fails the test, while a rate of 1 in 10, about 200 saplings, most likely
        // would.
        EXPECT_LT(saplings, 170) << c.leaves;
    }
}

// Compares all of a node's groups at once, so a group too many fails the row just as a wrong
// rating does. DigLevelsAndTheCloud works from these same ratings, and a change here can change
// its results.
TEST_F(Catalogue, Groups) {
    struct Case { const char* node; tv::Groups groups; };
    // Some rows differ in a detail that is easily lost: goldblock has no level, steelblock,
    // copperblock and bronzeblock have level 2, and diamondblock has level 3. grass_3 has the
    // ratings of grass_1 but is also kept out of the creative inventory.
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

// The rows with 0 count as much as the bright ones, since they catch a light value given to a node
// that should have none. Both forms of lava share the torch's 13.
TEST_F(Catalogue, LightSources) {
    struct Case { const char* node; int light; };
    const Case cases[] = {
        {"default:lava_source", 13}, {"default:lava_flowing", 13}, {"default:torch", 13},
        {"default:meselamp", 12},    {"default:mese", 3},          {"default:stone_with_mese", 1},
        {"default:stone", 0},        {"default:water_source", 0},  {"default:glass", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(def(c.node).light_source, c.light) << c.node;
    // Ties the 13 written in the table to the constant, and so holds LIGHT_MAX at 14. Whoever
    // changes the constant has to go through the rows above as well.
    EXPECT_EQ(default_::LIGHT_MAX - 1, 13);
}

// Checks what the liquids have in common and, from the table, where they differ. Each liquid has a
// source row and a flowing row, and both must name the same pair of nodes; the node itself is one
// of the two.
TEST_F(Catalogue, LiquidsCannotBePointedOrDugAndTakeBlocks) {
    struct Case { const char* node; const char* source; const char* flowing; bool renewable; int range; int viscosity; };
    // Range and viscosity vary separately: river water has water's viscosity of 1 but a range of 2
    // instead of 8, and lava has water's range of 8 but a viscosity of 7. Ordinary water is the
    // one renewable liquid here.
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
        // Fails if even one of the three flags is set. The message names the node but not the
        // flag, so look at all three.
        EXPECT_FALSE(d.walkable || d.pointable || d.diggable) << c.node;
        EXPECT_TRUE(d.buildable_to) << c.node;
        EXPECT_FALSE(d.is_ground_content) << c.node;
        EXPECT_EQ(d.drowning, 1) << c.node;
        EXPECT_EQ(d.liquid_alternative_source, c.source) << c.node;
        EXPECT_EQ(d.liquid_alternative_flowing, c.flowing) << c.node;
        EXPECT_EQ(d.liquid_renewable, c.renewable) << c.node;
        EXPECT_EQ(d.liquid_range, c.range) << c.node;
        EXPECT_EQ(d.liquid_viscosity, c.viscosity) << c.node;
        // Must equal a default-built set, the same value that rail is held to in
        // SoundSetsAndTheirOverrides.
        EXPECT_EQ(d.sounds, tv::SoundSet{}) << c.node;
    }
    EXPECT_EQ(def("default:lava_source").damage_per_second, 8);
}

// The flag cannot be worked out from the kind of node, so it is stated row by row: stone and
// stonebrick have it but brick does not, cactus has it but tree does not, and sapling and apple
// have it but leaves do not.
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

// Takes the capabilities of the tool, sets them against the node's groups, and compares only
// whether digging is possible at all, not how long it would take.
TEST_F(Catalogue, DigLevelsAndTheCloud) {
    // Which tools can dig which node at all: the level ratings keep weak picks off hard blocks.
    struct Case { const char* node; const char* tool; bool diggable; };
    // Read these with the ratings in Groups. Obsidian is cracky 1 at level 2: a stone pick fails
    // and a steel one works. Diamondblock is also cracky 1 but at level 3, so steel and bronze
    // fail and diamond works. Goldblock, cracky 1 with no level, gives way to steel. The cloud has
    // no group that a tool could act on, so diamond and mese tools fail on it too.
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
        // For "" the first character is the terminating zero, so those rows use a default-built,
        // empty stack, which stands for the bare hand.
        tv::ItemStack tool = c.tool[0] ? tv::ItemStack(c.tool) : tv::ItemStack();
        const tv::ToolCapabilities& caps = tv::capabilities_of(server(), tool);
        EXPECT_EQ(tv::get_dig_params(def(c.node).groups, caps).diggable, c.diggable) << c.node << " with " << c.tool;
    }
}

// Tools are checked as items, not as nodes, so this goes to the registry directly instead of
// through def().
TEST_F(Catalogue, TwentyFourTools) {
    int tools = 0;
    for (const char* kind : {"pick", "shovel", "axe", "sword"})
        for (const char* m : {"wood", "stone", "steel", "bronze", "mese", "diamond"}) {
            // Four kinds times six materials; "pick" and "wood" give "default:pick_wood".
            std::string name = std::string("default:") + kind + "_" + m;
            const tv::ItemDef* d = server().registry().item(name);
            // Ends the test at the first missing tool, because the next lines read through the
            // pointer.
            ASSERT_TRUE(d) << name;
            EXPECT_EQ(d->type, tv::ItemType::tool) << name;
            EXPECT_TRUE(d->tool_capabilities) << name;
            EXPECT_EQ(d->stack_max, 1) << name;
            ++tools;
        }
    // Reached only if no lookup above failed, so it really guards the two lists of words: dropping
    // a kind would leave 18, and dropping a material 20.
    EXPECT_EQ(tools, 24);
    // Book and stick are not tools. These lines check that each belongs to the group of its own
    // name.
    EXPECT_TRUE(server().registry().item_in_group("default:book", "book"));
    EXPECT_TRUE(server().registry().item_in_group("default:stick", "stick"));
}

// Goes through all registered recipes and checks that the output and the ingredients exist, so a
// misspelt name shows up here together with the recipe it stands in.
TEST_F(Catalogue, EveryRecipeNamesRegisteredItems) {
    const tv::Registry& reg = server().registry();
    // Takes an item string as recipes write it. The string may carry a count, so it is parsed
    // first and only the name is looked up: "default:clay_lump 4" is checked as
    // "default:clay_lump".
    auto known = [&](const std::string& item) {
        // An empty cell and a "group:" entry do not name one item, so both count as known. The
        // group's name itself is not looked up.
        if (item.empty() || item.rfind("group:", 0) == 0) return true;
        return reg.is_registered_item(tv::ItemStack::from_string(item).name);
    };
    for (const tv::CraftRecipe& r : reg.recipes()) {
        if (!r.output.empty()) {
            EXPECT_TRUE(known(r.output)) << r.output;
        }
        // The grid and the flat list are both walked for each recipe. An empty one simply runs no
        // iterations, so no branch on the recipe type is needed.
        for (const auto& row : r.recipe)
            for (const auto& cell : row) EXPECT_TRUE(known(cell)) << cell << " in the recipe for " << r.output;
        for (const auto& item : r.items) EXPECT_TRUE(known(item)) << item << " in the recipe for " << r.output;
    }
}

// Holds the number of recipes of each type, 108 over the five. Adding or removing a recipe means
// changing the number for its type.
TEST_F(Catalogue, RecipeKinds) {
    std::map<tv::CraftRecipe::Type, int> kinds;
    // Indexing a map creates a missing entry as zero, so the counts need no setup, and a type
    // without recipes reads as 0 below.
    for (const tv::CraftRecipe& r : server().registry().recipes()) ++kinds[r.type];
    EXPECT_EQ(kinds[tv::CraftRecipe::Type::shaped], 74);
    EXPECT_EQ(kinds[tv::CraftRecipe::Type::shapeless], 1);
    EXPECT_EQ(kinds[tv::CraftRecipe::Type::toolrepair], 1);
    EXPECT_EQ(kinds[tv::CraftRecipe::Type::cooking], 9);
    EXPECT_EQ(kinds[tv::CraftRecipe::Type::fuel], 23);
}

}  // namespace

namespace {

// The table has 78 rows, the number that EveryBaseNodeIsRegistered expects, and leaves out the
// furnace pair as that test does. A new base node needs a row here as well as the higher count
// there; the loop cannot notice a row that was never added.
TEST_F(Catalogue, Descriptions) {
    // Every base node, as players read it.
    struct Case { const char* node; const char* description; };
    // The text does not follow from the node name, so it is spelled out: stone_with_coal reads
    // "Coal Ore", default:mese reads "Mese Block" while stone_with_mese is the ore, and the five
    // grass nodes all read "Grass".
    const Case cases[] = {
        {"default:stone", "Stone"},
        {"default:cobble", "Cobblestone"},
        {"default:stonebrick", "Stone Brick"},
        {"default:mossycobble", "Mossy Cobblestone"},
        {"default:desert_stone", "Desert Stone"},
        {"default:desert_cobble", "Desert Cobblestone"},
        {"default:desert_stonebrick", "Desert Stone Brick"},
        {"default:sandstone", "Sandstone"},
        {"default:sandstonebrick", "Sandstone Brick"},
        {"default:obsidian", "Obsidian"},
        {"default:obsidianbrick", "Obsidian Brick"},
        {"default:dirt", "Dirt"},
        {"default:dirt_with_grass", "Dirt with Grass"},
        {"default:dirt_with_grass_footsteps", "Dirt with Grass and Footsteps"},
        {"default:dirt_with_snow", "Dirt with Snow"},
        {"default:sand", "Sand"},
        {"default:desert_sand", "Desert Sand"},
        {"default:gravel", "Gravel"},
        {"default:clay", "Clay"},
        {"default:snow", "Snow"},
        {"default:snowblock", "Snow Block"},
        {"default:ice", "Ice"},
        {"default:tree", "Tree"},
        {"default:jungletree", "Jungle Tree"},
        {"default:pinetree", "Pine Tree"},
        {"default:wood", "Wooden Planks"},
        {"default:junglewood", "Junglewood Planks"},
        {"default:pinewood", "Pinewood Planks"},
        {"default:leaves", "Leaves"},
        {"default:jungleleaves", "Jungle Leaves"},
        {"default:pine_needles", "Pine Needles"},
        {"default:sapling", "Sapling"},
        {"default:junglesapling", "Jungle Sapling"},
        {"default:pine_sapling", "Pine Sapling"},
        {"default:apple", "Apple"},
        {"default:stone_with_coal", "Coal Ore"},
        {"default:coalblock", "Coal Block"},
        {"default:stone_with_iron", "Iron Ore"},
        {"default:steelblock", "Steel Block"},
        {"default:stone_with_copper", "Copper Ore"},
        {"default:copperblock", "Copper Block"},
        {"default:bronzeblock", "Bronze Block"},
        {"default:stone_with_mese", "Mese Ore"},
        {"default:mese", "Mese Block"},
        {"default:stone_with_gold", "Gold Ore"},
        {"default:goldblock", "Gold Block"},
        {"default:stone_with_diamond", "Diamond Ore"},
        {"default:diamondblock", "Diamond Block"},
        {"default:cactus", "Cactus"},
        {"default:papyrus", "Papyrus"},
        {"default:dry_shrub", "Dry Shrub"},
        {"default:junglegrass", "Jungle Grass"},
        {"default:grass_1", "Grass"},
        {"default:grass_2", "Grass"},
        {"default:grass_3", "Grass"},
        {"default:grass_4", "Grass"},
        {"default:grass_5", "Grass"},
        {"default:water_source", "Water Source"},
        {"default:water_flowing", "Flowing Water"},
        {"default:river_water_source", "River Water Source"},
        {"default:river_water_flowing", "Flowing River Water"},
        {"default:lava_source", "Lava Source"},
        {"default:lava_flowing", "Flowing Lava"},
        {"default:torch", "Torch"},
        {"default:chest", "Chest"},
        {"default:chest_locked", "Locked Chest"},
        {"default:bookshelf", "Bookshelf"},
        {"default:sign_wall", "Sign"},
        {"default:ladder", "Ladder"},
        {"default:fence_wood", "Wooden Fence"},
        {"default:glass", "Glass"},
        {"default:obsidian_glass", "Obsidian Glass"},
        {"default:rail", "Rail"},
        {"default:brick", "Brick Block"},
        {"default:meselamp", "Mese Lamp"},
        {"default:cloud", "Cloud"},
        {"default:nyancat", "Nyan Cat"},
        {"default:nyancat_rainbow", "Nyan Cat Rainbow"},

    };
    for (const Case& c : cases) EXPECT_EQ(def(c.node).description, c.description) << c.node;
}

// Lists are compared entry by entry and by length, so one image and the same image repeated three
// times are not equal here, even if they would look alike on the node.
TEST_F(Catalogue, TilesBuiltFromTheirParts) {
    // Nodes whose images are put together from a wood or mineral name, and those with
    // three or six faces.
    using Tiles = std::vector<std::string>;
    struct Case { const char* node; Tiles tiles; };
    // The ore images join default_stone.png, a ^ and default_mineral_ with the mineral's name, so
    // coal gives "default_stone.png^default_mineral_coal.png". In lists of three the first two are
    // top and bottom: the same for a tree, grass and dirt for dirt_with_grass. The two chests
    // differ only in the sixth image, front against lock.
    const Case cases[] = {
        {"default:tree", {"default_tree_top.png", "default_tree_top.png", "default_tree.png"}},
        {"default:jungletree", {"default_jungletree_top.png", "default_jungletree_top.png", "default_jungletree.png"}},
        {"default:pinetree", {"default_pinetree_top.png", "default_pinetree_top.png", "default_pinetree.png"}},
        {"default:wood", {"default_wood.png"}},
        {"default:junglewood", {"default_junglewood.png"}},
        {"default:pinewood", {"default_pinewood.png"}},
        {"default:leaves", {"default_leaves.png"}},
        {"default:jungleleaves", {"default_jungleleaves.png"}},
        {"default:pine_needles", {"default_pine_needles.png"}},
        {"default:sapling", {"default_sapling.png"}},
        {"default:junglesapling", {"default_junglesapling.png"}},
        {"default:pine_sapling", {"default_pine_sapling.png"}},
        {"default:stone_with_coal", {"default_stone.png^default_mineral_coal.png"}},
        {"default:stone_with_iron", {"default_stone.png^default_mineral_iron.png"}},
        {"default:stone_with_copper", {"default_stone.png^default_mineral_copper.png"}},
        {"default:stone_with_mese", {"default_stone.png^default_mineral_mese.png"}},
        {"default:stone_with_gold", {"default_stone.png^default_mineral_gold.png"}},
        {"default:stone_with_diamond", {"default_stone.png^default_mineral_diamond.png"}},
        {"default:dirt_with_grass", {"default_grass.png", "default_dirt.png", "default_dirt.png^default_grass_side.png"}},
        {"default:dirt_with_grass_footsteps",
         {"default_grass_footsteps.png", "default_dirt.png", "default_dirt.png^default_grass_side.png"}},
        {"default:dirt_with_snow", {"default_snow.png", "default_dirt.png", "default_dirt.png^default_snow_side.png"}},
        {"default:cactus", {"default_cactus_top.png", "default_cactus_top.png", "default_cactus_side.png"}},
        {"default:grass_1", {"default_grass_1.png"}},
        {"default:grass_4", {"default_grass_4.png"}},
        {"default:bookshelf", {"default_wood.png", "default_wood.png", "default_bookshelf.png"}},
        {"default:chest", {"default_chest_top.png", "default_chest_top.png", "default_chest_side.png",
                           "default_chest_side.png", "default_chest_side.png", "default_chest_front.png"}},
        {"default:chest_locked", {"default_chest_top.png", "default_chest_top.png", "default_chest_side.png",
                                  "default_chest_side.png", "default_chest_side.png", "default_chest_lock.png"}},
        {"default:nyancat", {"default_nc_side.png", "default_nc_side.png", "default_nc_side.png",
                             "default_nc_side.png", "default_nc_back.png", "default_nc_front.png"}},
        {"default:nyancat_rainbow", {"default_nc_rb.png^[transformR90", "default_nc_rb.png^[transformR90",
                                     "default_nc_rb.png", "default_nc_rb.png", "default_nc_rb.png", "default_nc_rb.png"}},
        {"default:glass", {"default_glass.png", "default_glass_detail.png"}},
        {"default:torch", {"default_torch_on_floor_animated.png", "default_torch_on_ceiling_animated.png",
                           "default_torch_animated.png"}},
        {"default:water_flowing", {"default_water.png"}},
        {"default:lava_source", {"default_lava_source_animated.png"}},
    };
    for (const Case& c : cases) EXPECT_EQ(def(c.node).tiles, c.tiles) << c.node;
}

// The inventory and wield images are separate fields and are compared separately, because a node
// may set one without the other, as the apple does.
TEST_F(Catalogue, InventoryImages) {
    struct Case { const char* node; const char* inventory; const char* wield; };
    // The image need not be the node's own: grass_1 shows default_grass_3.png while grass_5 shows
    // default_grass_5.png, and snow shows a snowball. For stone both fields are expected to be
    // empty.
    const Case cases[] = {
        {"default:snow", "default_snowball.png", "default_snowball.png"},
        {"default:grass_1", "default_grass_3.png", "default_grass_3.png"},
        {"default:grass_5", "default_grass_5.png", "default_grass_5.png"},
        {"default:sapling", "default_sapling.png", "default_sapling.png"},
        {"default:apple", "default_apple.png", ""},
        {"default:papyrus", "default_papyrus.png", "default_papyrus.png"},
        {"default:torch", "default_torch_on_floor.png", "default_torch_on_floor.png"},
        {"default:sign_wall", "default_sign_wall.png", "default_sign_wall.png"},
        {"default:ladder", "default_ladder.png", "default_ladder.png"},
        {"default:rail", "default_rail.png", "default_rail.png"},
        {"default:fence_wood", "default_fence_overlay.png^default_wood.png^default_fence_overlay.png^[makealpha:255,126,126",
         "default_fence_overlay.png^default_wood.png^default_fence_overlay.png^[makealpha:255,126,126"},
        {"default:stone", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(def(c.node).inventory_image, c.inventory) << c.node;
        EXPECT_EQ(def(c.node).wield_image, c.wield) << c.node;
    }
}

// Each row names the function that should have built the node's sounds and the overrides it was
// given. The test calls that function again and compares the results, so it checks the choice of
// builder and overrides. A change inside a builder moves both sides together and does not fail
// here.
TEST_F(Catalogue, SoundSetsAndTheirOverrides) {
    using S = std::optional<tv::SimpleSound>;
    // The builder is a plain function pointer, so its signature must stay the same for all the
    // sound functions in the table. An empty S means that this sound is not overridden.
    struct Case { const char* node; tv::SoundSet (*builder)(const tv::SoundSet&); S footstep; S dug; };
    // Gravel overrides both sounds, with 0.5 for the footstep and 1.0 for dug; snow and snowblock
    // do so with 0.25 and 0.75. The grass nodes and dirt_with_snow override only the footstep and
    // leave dug to the builder.
    const Case cases[] = {
        {"default:stone", default_::node_sound_stone_defaults, {}, {}},
        {"default:dirt", default_::node_sound_dirt_defaults, {}, {}},
        {"default:dirt_with_grass", default_::node_sound_dirt_defaults, tv::SimpleSound{"default_grass_footstep", 0.25}, {}},
        {"default:dirt_with_grass_footsteps", default_::node_sound_dirt_defaults,
         tv::SimpleSound{"default_grass_footstep", 0.25}, {}},
        {"default:dirt_with_snow", default_::node_sound_dirt_defaults, tv::SimpleSound{"default_snow_footstep", 0.25}, {}},
        {"default:gravel", default_::node_sound_dirt_defaults, tv::SimpleSound{"default_gravel_footstep", 0.5},
         tv::SimpleSound{"default_gravel_footstep", 1.0}},
        {"default:snow", default_::node_sound_dirt_defaults, tv::SimpleSound{"default_snow_footstep", 0.25},
         tv::SimpleSound{"default_snow_footstep", 0.75}},
        {"default:snowblock", default_::node_sound_dirt_defaults, tv::SimpleSound{"default_snow_footstep", 0.25},
         tv::SimpleSound{"default_snow_footstep", 0.75}},
        {"default:clay", default_::node_sound_dirt_defaults, {}, {}},
        {"default:sand", default_::node_sound_sand_defaults, {}, {}},
        {"default:ice", default_::node_sound_glass_defaults, {}, {}},
        {"default:tree", default_::node_sound_wood_defaults, {}, {}},
        {"default:cactus", default_::node_sound_wood_defaults, {}, {}},
        {"default:leaves", default_::node_sound_leaves_defaults, {}, {}},
        {"default:papyrus", default_::node_sound_leaves_defaults, {}, {}},
        {"default:grass_2", default_::node_sound_leaves_defaults, {}, {}},
        {"default:brick", default_::node_sound_stone_defaults, {}, {}},
        {"default:meselamp", default_::node_sound_glass_defaults, {}, {}},
        {"default:torch", default_::node_sound_defaults, {}, {}},
        {"default:cloud", default_::node_sound_defaults, {}, {}},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so the overrides of one node cannot carry over to the next.
        // Fields other than the two set below stay as a default-built set has them.
        tv::SoundSet overrides;
        overrides.footstep = c.footstep;
        overrides.dug = c.dug;
        EXPECT_EQ(def(c.node).sounds, c.builder(overrides)) << c.node;
    }
    // Rail stands outside the table because it is compared with a default-built set and not with
    // the result of a builder.
    EXPECT_EQ(def("default:rail").sounds, tv::SoundSet{});
}

}  // namespace

namespace {

// Six booleans are folded into one string, so a row also states which flags must be off: "ws" for
// glass means walkable and sunlight_propagates, and none of the other four.
TEST_F(Catalogue, DrawtypesAndFlags) {
    // w walkable, b buildable_to, s sunlight_propagates, c climbable, m legacy_wallmounted,
    // f legacy_facedir_simple.
    struct Case { const char* node; const char* drawtype; const char* paramtype; const char* paramtype2; std::string flags;
                  int waving; double scale; };
    // Similar nodes part ways in a single letter: nyancat is "wf" and nyancat_rainbow only "w".
    // Ladder is "cm", climbable but not walkable, and snow is "wb", solid yet replaced when
    // something is built there.
    const Case cases[] = {
        {"default:stone", "normal", "none", "none", "w", 0, 1.0},
        {"default:snow", "nodebox", "light", "none", "wb", 0, 1.0},
        {"default:ice", "normal", "light", "none", "w", 0, 1.0},
        {"default:tree", "normal", "none", "facedir", "w", 0, 1.0},
        {"default:leaves", "allfaces_optional", "light", "none", "w", 1, 1.3},
        {"default:sapling", "plantlike", "light", "none", "", 0, 1.0},
        {"default:apple", "plantlike", "light", "none", "s", 0, 1.0},
        {"default:stone_with_mese", "normal", "light", "none", "w", 0, 1.0},
        {"default:cactus", "normal", "none", "facedir", "w", 0, 1.0},
        {"default:papyrus", "plantlike", "light", "none", "", 0, 1.0},
        {"default:dry_shrub", "plantlike", "light", "none", "b", 1, 1.0},
        {"default:junglegrass", "plantlike", "light", "none", "b", 1, 1.3},
        {"default:grass_3", "plantlike", "light", "none", "b", 1, 1.0},
        {"default:water_source", "liquid", "light", "none", "b", 0, 1.0},
        {"default:lava_flowing", "flowingliquid", "light", "flowingliquid", "b", 0, 1.0},
        {"default:torch", "torchlike", "light", "wallmounted", "sm", 0, 1.0},
        {"default:chest", "normal", "none", "facedir", "wf", 0, 1.0},
        {"default:chest_locked", "normal", "none", "facedir", "wf", 0, 1.0},
        {"default:bookshelf", "normal", "none", "none", "w", 0, 1.0},
        {"default:sign_wall", "nodebox", "light", "wallmounted", "sm", 0, 1.0},
        {"default:ladder", "signlike", "light", "wallmounted", "cm", 0, 1.0},
        {"default:fence_wood", "fencelike", "light", "none", "w", 0, 1.0},
        {"default:glass", "glasslike_framed_optional", "light", "none", "ws", 0, 1.0},
        {"default:obsidian_glass", "glasslike", "light", "none", "ws", 0, 1.0},
        {"default:rail", "raillike", "light", "none", "", 0, 1.0},
        {"default:meselamp", "glasslike", "light", "none", "ws", 0, 1.0},
        {"default:nyancat", "normal", "none", "facedir", "wf", 0, 1.0},
        {"default:nyancat_rainbow", "normal", "none", "facedir", "w", 0, 1.0},
    };
    for (const Case& c : cases) {
        const tv::NodeDef& d = def(c.node);
        EXPECT_EQ(d.drawtype, c.drawtype) << c.node;
        EXPECT_EQ(d.paramtype, c.paramtype) << c.node;
        EXPECT_EQ(d.paramtype2, c.paramtype2) << c.node;
        // The letters are added in the fixed order w, b, s, c, m, f and the strings are compared
        // whole, so a row has to keep that order: the sign is "sm", and "ms" would fail with the
        // same flags.
        std::string flags;
        if (d.walkable) flags += 'w';
        if (d.buildable_to) flags += 'b';
        if (d.sunlight_propagates) flags += 's';
        if (d.climbable) flags += 'c';
        if (d.legacy_wallmounted) flags += 'm';
        if (d.legacy_facedir_simple) flags += 'f';
        EXPECT_EQ(flags, c.flags) << c.node;
        EXPECT_EQ(d.waving, c.waving) << c.node;
        // Compared exactly, with no tolerance, so the definition must hold the very value written
        // in the row, such as 1.3.
        EXPECT_EQ(d.visual_scale, c.scale) << c.node;
    }
}

// Checks either the node_box or the selection_box of a node, as the row's bool says. Snow and the
// sign use node_box, and they are also the two rows with drawtype nodebox in DrawtypesAndFlags.
TEST_F(Catalogue, Boxes) {
    using tv::Box;
    // The wall boxes are optional, so a row can also demand that one is unset; ladder does this
    // for all three.
    struct Case { const char* node; bool node_box; std::string type; std::vector<Box> fixed;
                  std::optional<Box> top, bottom, side; };
    // A box is two corners, x y z and x y z, with the node reaching from -0.5 to 0.5. Snow goes
    // from -0.5 to -0.375 in y, one eighth of a node high; rail ends at -7/16, one sixteenth high.
    // The fence fractions are written 1.0 / 7 because 1 / 7 in integers is 0.
    const Case cases[] = {
        {"default:snow", true, "fixed", {{-0.5, -0.5, -0.5, 0.5, -0.375, 0.5}}, {}, {}, {}},
        {"default:sapling", false, "fixed", {{-0.3, -0.5, -0.3, 0.3, 0.35, 0.3}}, {}, {}, {}},
        {"default:apple", false, "fixed", {{-0.2, -0.5, -0.2, 0.2, 0, 0.2}}, {}, {}, {}},
        {"default:papyrus", false, "fixed", {{-0.3, -0.5, -0.3, 0.3, 0.5, 0.3}}, {}, {}, {}},
        {"default:grass_2", false, "fixed", {{-0.5, -0.5, -0.5, 0.5, -0.3125, 0.5}}, {}, {}, {}},
        {"default:junglegrass", false, "fixed", {{-0.5, -0.5, -0.5, 0.5, -0.3125, 0.5}}, {}, {}, {}},
        {"default:fence_wood", false, "fixed", {{-1.0 / 7, -0.5, -1.0 / 7, 1.0 / 7, 0.5, 1.0 / 7}}, {}, {}, {}},
        {"default:rail", false, "fixed", {{-0.5, -0.5, -0.5, 0.5, -7.0 / 16, 0.5}}, {}, {}, {}},
        {"default:torch", false, "wallmounted", {}, Box{-0.1, -0.1, -0.1, 0.1, 0.5, 0.1},
         Box{-0.1, -0.5, -0.1, 0.1, 0.1, 0.1}, Box{-0.5, -0.3, -0.1, -0.2, 0.3, 0.1}},
        {"default:sign_wall", true, "wallmounted", {}, Box{-0.4375, 0.4375, -0.3125, 0.4375, 0.5, 0.3125},
         Box{-0.4375, -0.5, -0.3125, 0.4375, -0.4375, 0.3125}, Box{-0.5, -0.3125, -0.4375, -0.4375, 0.3125, 0.4375}},
        {"default:ladder", false, "wallmounted", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // Only the chosen branch calls def(), so a missing node is reported once. The reference is
        // to a member of the definition, or of the static blank one, and nothing is copied.
        const tv::NodeBox& b = c.node_box ? def(c.node).node_box : def(c.node).selection_box;
        EXPECT_EQ(b.type, c.type) << c.node;
        // The numbers in the boxes are compared without tolerance, and the list by length too, so
        // a second box on a node would fail the row.
        EXPECT_EQ(b.fixed, c.fixed) << c.node;
        EXPECT_EQ(b.wall_top, c.top) << c.node;
        EXPECT_EQ(b.wall_bottom, c.bottom) << c.node;
        EXPECT_EQ(b.wall_side, c.side) << c.node;
    }
}

}  // namespace
