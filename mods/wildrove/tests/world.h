#pragma once
// Worlds with the biome package and the packages it needs.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "mods/wildrove/init.h"

namespace wildrove_test {

inline const std::vector<std::string> kEnabled = {"default", "stairs", "farming", "flowers", "wildrove"};

// The catalogue with the biome package replaced by `pkg`, and the extra packages added.
inline std::vector<tv::PackageDef> catalogue_with(tv::PackageDef pkg, std::vector<tv::PackageDef> extra = {}) {
    auto cat = terravox::catalogue();
    for (auto& p : cat)
        if (p.name == "wildrove") p = pkg;
    // An extra package of a name the catalogue already has stands in for that one.
    for (auto& e : extra) {
        auto same = std::find_if(cat.begin(), cat.end(), [&](const tv::PackageDef& p) { return p.name == e.name; });
        if (same != cat.end()) *same = std::move(e);
        else cat.push_back(std::move(e));
    }
    return cat;
}

// A fresh empty world with one chunk of air generated around the origin (-32..47).
inline std::unique_ptr<tv::testing::TestWorld> world(tv::PackageDef pkg = wildrove::package(),
                                                       std::vector<std::string> enabled = kEnabled,
                                                       std::vector<std::pair<std::string, std::string>> settings = {},
                                                       std::vector<tv::PackageDef> extra = {}) {
    settings.push_back({"random_seed", "11"});
    // Players here stand aside from the nodes they work on.
    settings.push_back({"reach_margin", "100"});
    auto w = std::make_unique<tv::testing::TestWorld>(catalogue_with(std::move(pkg), std::move(extra)),
                                                      std::move(enabled), std::move(settings));
    EXPECT_TRUE(w->started());
    w->run("emerge 0 0 0 0 0 0");
    return w;
}

inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// Fills the player's "main" with cobble until nothing more fits.
inline void fill_main(tv::testing::TestWorld& w, const std::string& player) {
    for (int i = 0; i < 200; ++i)
        if (!starting(w.run("give " + player + " default:cobble 99"), "error:").empty()) break;
}

inline std::string name_at(tv::testing::TestWorld& w, tv::Pos p) { return w.server().get_node(p).name; }

inline std::string set_line(tv::Pos p, const std::string& name) {
    return "set " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " " + name + "\n";
}

}  // namespace wildrove_test
