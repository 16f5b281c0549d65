/*
 * Loads the flowers on top of the base game and checks the list of names and each node's groups.
 */
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "games/terravox_game/mods/flowers/init.h"

namespace {

TEST(Flowers, SixFlowersInGroupFlora) {
    tv::testing::TestWorld w(terravox::catalogue(), {"default", "flowers"});
    ASSERT_TRUE(w.started());
    const std::vector<std::string> expected = {"flowers:rose", "flowers:tulip", "flowers:dandelion_yellow",
                                               "flowers:geranium", "flowers:viola", "flowers:dandelion_white"};
    // Order counts here, not just content, as names() promises registration order.
    EXPECT_EQ(flowers::names(), expected);
    for (const auto& name : expected) {
        const tv::NodeDef* d = w.server().registry().node(name);
        // Stops the test before a missing node would be read through a null pointer.
        ASSERT_TRUE(d) << name;
        EXPECT_EQ(tv::get_group(d->groups, "flora"), 1) << name;
        EXPECT_EQ(tv::get_group(d->groups, "attached_node"), 1) << name;
        EXPECT_FALSE(d->walkable) << name;
    }
}

}  // namespace
