/*
 * Gives the tests of sources their node names, a prepared world and a way to place things in it.
 * sources_world loads the source packages on top of the common circuit ones, lays a stone floor
 * and lets sam join. place then acts through sam, so it needs a world in which sam has already
 * joined.
 */
#pragma once
// A world for the constant and sensing sources, each feeding a lamp through the network.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

namespace sourcetest {

using namespace circuitplay;
using tv::Pos;

inline const std::string LAMP = "duroruze_lamp:lamp_off", LAMP_ON = "duroruze_lamp:lamp_on";
inline const std::string PANEL = "duroruze_solarpanel:solar_panel_off", PANEL_ON = "duroruze_solarpanel:solar_panel_on";
inline const std::string TURBINE = "duroruze_hydroturbine:hydro_turbine_off", TURBINE_ON = "duroruze_hydroturbine:hydro_turbine_on";
inline const std::string PLANT = "duroruze_blinkyplant:blinky_plant_off", PLANT_ON = "duroruze_blinkyplant:blinky_plant_on";
inline const std::string PLANT_DEACTIVATED = "duroruze_blinkyplant:blinky_plant";
inline const std::string TORCH = "duroruze_torch:sparvel_torch_on", TORCH_OFF = "duroruze_torch:sparvel_torch_off";
inline const std::string SWITCH = "duroruze_switch:sparvel_switch_off";

inline std::unique_ptr<tv::testing::TestWorld> sources_world() {
    // A copy, so the added packages stay out of the list that other tests use.
    auto p = CIRCUIT_PACKAGES;
    for (const char* extra : {"duroruze_powerplant", "duroruze_solarpanel", "duroruze_hydroturbine", "duroruze_blinkyplant",
                              "duroruze_torch"})
        p.push_back(extra);
    auto w = world(p);
    // The floor lies at height 0, so devices go at height 1, with x and z from -3 to 3.
    stone(*w, {-3, 0, -3}, {3, 0, 3});
    w->run("join sam");
    return w;
}

inline void place(tv::testing::TestWorld& w, const std::string& item, Pos p) {
    wield(w, "sam", item);
    place_on_floor(w, "sam", p);
}

}  // namespace sourcetest
