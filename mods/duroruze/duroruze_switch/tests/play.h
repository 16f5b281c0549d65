#pragma once
// A world of air with the base game and the circuit packages, played through the console.
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/server/server.h"
#include "engine/testing/test_world.h"

namespace circuitplay {

inline const std::vector<std::string> CIRCUIT_PACKAGES = {
    "default",         "duroruze",          "duroruze_materials", "duroruze_switch",   "duroruze_walllever",
    "duroruze_button", "duroruze_receiver", "duroruze_lamp",      "duroruze_lightstone", "duroruze_noteblock"};

// The blocks of x and z from -16 to 15 and y from -16 to 15 are loaded (empty).
inline std::unique_ptr<tv::testing::TestWorld> world(std::vector<std::string> packages = CIRCUIT_PACKAGES) {
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(), std::move(packages),
                                                      std::vector<std::pair<std::string, std::string>>{{"mg_name", "singlenode"}});
    EXPECT_TRUE(w->started());
    for (int x : {-16, 0})
        for (int y : {-16, 0})
            for (int z : {-16, 0}) w->run("load " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    return w;
}

inline std::string pos_text(tv::Pos p) { return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z); }

inline std::string name_at(tv::testing::TestWorld& w, tv::Pos p) { return w.server().get_node(p).name; }
inline int param2_at(tv::testing::TestWorld& w, tv::Pos p) { return w.server().get_node(p).param2; }

// Sets stone in the box (corners inclusive), without any hooks.
inline void stone(tv::testing::TestWorld& w, tv::Pos a, tv::Pos b) {
    std::string lines;
    for (int x = a.x; x <= b.x; ++x)
        for (int y = a.y; y <= b.y; ++y)
            for (int z = a.z; z <= b.z; ++z) lines += "set " + pos_text({x, y, z}) + " default:stone\n";
    w.run(lines);
}

// Joins `player` (once) wielding `count` of item in slot 1, looking along yaw.
inline void wield(tv::testing::TestWorld& w, const std::string& player, const std::string& item, int yaw = 0) {
    if (!w.server().get_player(player)) w.run("join " + player);
    tv::Player* p = w.server().get_player(player);
    p->inventory().set_stack("main", 1, tv::ItemStack::from_string(item + " 99"));
    w.run("wield " + player + " 1\nlook " + player + " " + std::to_string(yaw) + " 0");
}

// The player places the wielded item on the node below p (pointing at its top face).
inline void place_on_floor(tv::testing::TestWorld& w, const std::string& player, tv::Pos p) {
    w.run("place " + player + " " + pos_text(p + tv::Pos{0, -1, 0}) + " +y");
}

// Lines of the output that start with prefix, from the lines produced since `from`.
inline std::vector<std::string> lines_since(tv::testing::TestWorld& w, size_t from, const std::string& prefix) {
    std::vector<std::string> out;
    for (size_t i = from; i < w.output().size(); ++i)
        if (w.output()[i].rfind(prefix, 0) == 0) out.push_back(w.output()[i]);
    return out;
}

// Steps of 0.1 s until the node at p is no longer `name`; the count, or -1 after `max`.
inline int steps_until_not(tv::testing::TestWorld& w, tv::Pos p, const std::string& name, int max = 30) {
    for (int i = 1; i <= max; ++i) {
        w.run("step 0.1");
        if (name_at(w, p) != name) return i;
    }
    return -1;
}

// Lets the circuit queue's first seconds after start pass.
inline void idle(tv::testing::TestWorld& w) { w.run("step 5"); }

}  // namespace circuitplay

namespace circuitplay {

inline std::string sound_line(const std::string& name, tv::Pos p) {
    return "sound: " + name + " gain=1 pitch=1 pos=(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
           std::to_string(p.z) + ") max_hear_distance=32";
}

// The circuit sounds (names starting "duroruze_") since output line `from`.
inline std::vector<std::string> circuit_sounds(tv::testing::TestWorld& w, size_t from) {
    return lines_since(w, from, "sound: duroruze_");
}

inline std::string drop_of(tv::testing::TestWorld& w, const std::string& node) {
    std::string out;
    for (const auto& st : w.server().get_node_drops(tv::Node(node), "")) out += (out.empty() ? "" : ", ") + st.to_string();
    return out;
}

// The craft result of a 3x3 grid, row by row ("" empty).
inline std::string craft(tv::testing::TestWorld& w, const std::vector<std::string>& cells) {
    std::vector<tv::ItemStack> grid;
    for (const auto& c : cells) grid.push_back(c.empty() ? tv::ItemStack() : tv::ItemStack::from_string(c));
    return w.server().registry().get_craft_result(grid, 3).item.to_string();
}

}  // namespace circuitplay
