/*
 * Checks that for each dye colour a wool node exists and that its dye recolours wool, using the
 * registry of a freshly started world.
 */
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "games/terravox_game/mods/dye/init.h"

namespace {

TEST(Wool, EveryColourDyesAnyWool) {
    tv::testing::TestWorld w(terravox::catalogue(), {"default", "dye", "wool"});
    ASSERT_TRUE(w.started());
    const tv::Registry& reg = w.server().registry();
    for (const dye::Colour& c : dye::colours()) {
        ASSERT_TRUE(reg.node("wool:" + c.name)) << c.name;
        EXPECT_TRUE(reg.item_in_group("dye:" + c.name, "dye"));
        EXPECT_TRUE(reg.item_in_group("dye:" + c.name, c.group));
        // Two different starting wools show that the old colour does not matter; cells 0 and 4 lie
        // diagonally, which a shapeless recipe must accept.
        for (const char* from : {"wool:white", "wool:dark_green"}) {
            std::vector<tv::ItemStack> grid(9);
            grid[0] = tv::ItemStack(from);
            grid[4] = tv::ItemStack("dye:" + c.name);
            EXPECT_EQ(reg.get_craft_result(grid, 3).item.to_string(), "wool:" + c.name) << from << " + " << c.name;
        }
    }
}

}  // namespace
