/*
 * Builds a small started world for the inventory screen tests and reads results back from it.
 * screens_world enables the packages, loads the area at the origin and puts a stone under the
 * spawn point. The caller owns the returned world and passes it to the other helpers, which query
 * it.
 */
#pragma once
// A small world with the base game, the armor package and the inventory screens.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"

namespace crafting_test {

inline std::unique_ptr<tv::testing::TestWorld> screens_world(std::vector<std::pair<std::string, std::string>> settings = {},
                                                             std::vector<std::string> enabled = {"default", "bones", "packbar",
                                                                                                 "gearmail", "crafting"}) {
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), enabled, std::move(settings));
    EXPECT_TRUE(w->started());
    w->run("load 0 0 0\nset 0 -1 0 default:stone\nsetting static_spawnpoint 0,0,0");
    return w;
}

using tv::testing::contains;

using tv::testing::starting;

// The prefix "invform alice " is 9 + 5 = 14 characters long and is cut off. The result is empty
// when no line matches, so a missing form reads like an empty one.
inline std::string invform(tv::testing::TestWorld& w, const std::string& name) {
    for (const auto& l : w.run("player " + name))
        if (l.rfind("invform " + name + " ", 0) == 0) return l.substr(9 + name.size());
    return "";
}

// Item objects within r of a point, as item strings.
inline std::vector<std::string> items_near(tv::testing::TestWorld& w, tv::Vec3 p, double r) {
    std::vector<std::string> out;
    for (tv::Object* o : w.server().objects_inside_radius(p, r))
        if (tv::Entity* e = o->as_entity(); e && e->name() == "__builtin:item") out.push_back(e->name());
    return out;
}

}  // namespace crafting_test
