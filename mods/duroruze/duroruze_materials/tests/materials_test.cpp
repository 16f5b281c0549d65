// The circuit materials and their recipes.
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;

TEST(Materials, ItemsAndRecipes) {
    // Loads just the base game, which supplies sand, saplings and ingots, and the package under
    // test, so no circuit package can add to the results.
    auto w = world({"default", "duroruze_materials"});
    tv::Registry& reg = w->server().registry();
    struct Item { std::string name, description, image; };
    for (const Item& i : {Item{"duroruze_materials:glue", "Glue", "kervo_glue.png"},
                          Item{"duroruze_materials:fiber", "Fiber", "kervo_fiber.png"},
                          Item{"duroruze_materials:silicon", "Silicon", "kervo_silicon.png"}}) {
        const tv::ItemDef* d = reg.item(i.name);
        ASSERT_TRUE(d) << i.name;
        EXPECT_EQ(d->type, tv::ItemType::craft);
        EXPECT_EQ(d->description, i.description);
        EXPECT_EQ(d->inventory_image, i.image);
        // No groups and the default stack size: these are plain ingredients that recipes name
        // directly.
        EXPECT_TRUE(d->groups.empty());
        EXPECT_EQ(d->stack_max, tv::DEFAULT_STACK_MAX);
    }
    struct Cook { std::string input, output; double time; };
    // The number in the output string is the amount that one input item cooks into, and the last
    // field is the cooking time.
    for (const Cook& c : {Cook{"default:sapling", "duroruze_materials:glue 2", 2},
                          Cook{"duroruze_materials:glue", "duroruze_materials:fiber 6", 4}}) {
        auto r = reg.get_cooking_result(tv::ItemStack(c.input));
        EXPECT_EQ(r.item.to_string(), c.output);
        EXPECT_DOUBLE_EQ(r.time, c.time);
    }
    const std::string S = "default:sand", I = "default:steel_ingot";
    struct Grid { const char* what; std::vector<std::string> cells; std::string result; };
    // Cells run row by row through a three by three grid. The silicon shape may be moved within
    // the grid but not turned: with the ingot at the upper left it yields nothing. Four sand have
    // to keep giving the base game's sandstone.
    const Grid grids[] = {
        {"ingot lower right", {S, S, "", S, I, "", "", "", ""}, "duroruze_materials:silicon 4"},
        {"moved down a row", {"", "", "", S, S, "", S, I, ""}, "duroruze_materials:silicon 4"},
        {"ingot upper left", {I, S, "", S, S, "", "", "", ""}, ""},
        {"four sand are the base sandstone", {S, S, "", S, S, "", "", "", ""}, "default:sandstone"},
    };
    for (const Grid& g : grids) EXPECT_EQ(craft(*w, g.cells), g.result) << g.what;
}
