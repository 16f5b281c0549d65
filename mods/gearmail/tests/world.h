/*
 * Builds a running test server for the armor tests and reads single values out of its text output.
 * armor_world turns the test pieces into a package of their own, adds it to the game's catalogue,
 * starts a world with it and prepares the ground at the spawn point. The tests then drive that
 * world with commands, and player_field and invform pick what they need from the lines printed for
 * a player. Packages and settings are fixed when the world is made, so pieces must be handed over
 * at that point.
 */
#pragma once
// A small world with the base game, the death chest, the armor package and the inventory
// screens, plus test pieces whose groups the cases choose.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "mods/gearmail/init.h"

namespace gearmail_test {

// A tool to be registered for a test. Groups are doubles so that a case can also ask for
// fractions, and the description is the name shown in messages to the player.
struct TestPiece {
    std::string name;
    std::map<std::string, double> groups;
    std::string description = "Test Piece";
};

inline tv::PackageDef pieces_package(std::vector<TestPiece> pieces) {
    // The list is captured by value because the function runs when a server starts, again on each
    // restart, long after the caller's list is gone.
    return tv::testing::test_package("armortest", [pieces](tv::Server& s) {
        for (const TestPiece& p : pieces) {
            tv::ItemDef d;
            d.name = p.name;
            d.description = p.description;
            for (const auto& [g, v] : p.groups) {
                // Whole values and fractions are kept in separate maps: 10 goes into groups, 0.5
                // into group_numbers, where it isn't cut to 0. Values have to fit into an int.
                if (v == double(int(v))) d.groups[g] = int(v);
                else d.group_numbers[g] = v;
            }
            // Registered as tools because tools can carry wear.
            s.registry().register_tool(d);
        }
    });
}

inline std::vector<tv::PackageDef> catalogue_with(std::vector<tv::PackageDef> extra, const std::string& gearmail_folder = "") {
    auto c = terravox::catalogue();
    // An empty folder name keeps the package's own folder, with the settings it ships.
    if (!gearmail_folder.empty())
        for (auto& p : c)
            if (p.name == "gearmail") p.folder = gearmail_folder;
    for (auto& p : extra) c.push_back(std::move(p));
    return c;
}

inline std::unique_ptr<tv::testing::TestWorld> armor_world(std::vector<TestPiece> pieces = {},
                                                           std::vector<std::pair<std::string, std::string>> settings = {},
                                                           const std::string& gearmail_folder = "") {
    std::vector<std::string> enabled = {"default", "bones", "packbar", "gearmail", "crafting"};
    std::vector<tv::PackageDef> extra;
    // Without pieces the test package is neither added nor enabled.
    if (!pieces.empty()) {
        extra.push_back(pieces_package(std::move(pieces)));
        enabled.push_back("armortest");
    }
    auto w = std::make_unique<tv::testing::TestWorld>(catalogue_with(std::move(extra), gearmail_folder), enabled,
                                                      std::move(settings));
    // gtest's ASSERT macros need a void function, so a failed start is only recorded here and the
    // world is returned all the same.
    EXPECT_TRUE(w->started());
    // One stone below 0,0,0 gives players who spawn there something to stand on.
    w->run("load 0 0 0\nset 0 -1 0 default:stone\nsetting static_spawnpoint 0,0,0");
    return w;
}

using tv::testing::contains;

using tv::testing::starting;

// The `player NAME` line's part after "armor=" up to the next blank, and likewise physics.
inline std::string player_field(tv::testing::TestWorld& w, const std::string& name, const std::string& key) {
    for (const auto& l : w.run("player " + name)) {
        // rfind with position 0 looks only at the start of the line, so it works as a prefix test.
        // The blank after the name keeps "bob" from matching "bobby".
        if (l.rfind("player " + name + " ", 0) != 0) continue;
        // The blank before the key keeps a short key from matching the end of a longer one.
        size_t at = l.find(" " + key + "=");
        if (at == std::string::npos) return "";
        // Skips the blank, the key and the equals sign. If the value is the last on the line, find
        // gives npos and substr runs to the end.
        at += key.size() + 2;
        return l.substr(at, l.find(' ', at) - at);
    }
    return "";
}

inline std::string invform(tv::testing::TestWorld& w, const std::string& name) {
    for (const auto& l : w.run("player " + name))
        if (l.rfind("invform " + name + " ", 0) == 0) return l.substr(9 + name.size());
    return "";
}

}  // namespace gearmail_test
