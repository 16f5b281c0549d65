#pragma once
// A fresh world with the base game loaded, driven by console lines.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "games/terravox_game/mods/default/init.h"

namespace default_test {

// The blocks the tests build in: x 0 to 31, y and z 0 to 15.
inline void load_test_area(tv::testing::TestWorld& w) { w.run("load 0 0 0\nload 16 0 0"); }

inline std::unique_ptr<tv::testing::TestWorld> base_world(std::vector<std::string> enabled = {"default"},
                                                            std::vector<std::pair<std::string, std::string>> settings = {}) {
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), std::move(enabled), std::move(settings));
    EXPECT_TRUE(w->started());
    load_test_area(*w);
    return w;
}

using tv::testing::contains;

using tv::testing::starting;

}  // namespace default_test

namespace default_test {

// Name and state byte of a node (the light byte depends on the time of day).
inline std::string node_at(tv::testing::TestWorld& w, tv::Pos p) {
    tv::Node n = w.server().get_node(p);
    return n.name + " " + std::to_string(int(n.param2));
}

}  // namespace default_test
