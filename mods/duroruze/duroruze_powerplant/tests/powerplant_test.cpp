// The power plant, and the recipes of the constant and sensing sources.
#include "mods/duroruze/duroruze_powerplant/tests/sources.h"

using namespace sourcetest;

// The lamp is placed and left to settle before the plant arrives, so its lighting can only come
// from the plant. Digging the plant must then darken it, since no other source is near.
TEST(PowerPlant, PoweredFromPlacementToDigging) {
    auto w = sources_world();
    place(*w, LAMP, {1, 1, 0});
    idle(*w);
    place(*w, "duroruze_powerplant:power_plant", {0, 1, 0});
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP_ON);
    w->run("dig sam 0 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP);
    const tv::NodeDef* d = w->server().registry().node("duroruze_powerplant:power_plant");
    EXPECT_EQ(d->light_source, 5);
    EXPECT_EQ(d->description, "Power Plant");
}

// The nine strings fill the crafting grid row by row, so the first recipe is the left column:
// wire, wire, sapling. A number after the name is the count made.
TEST(Sources, Recipes) {
    auto w = sources_world();
    const std::string g = "duroruze:wire_00000000_off", sap = "default:sapling", st = "default:stick";
    const std::string si = "duroruze_materials:silicon";
    EXPECT_EQ(craft(*w, {g, "", "", g, "", "", sap, "", ""}), "duroruze_powerplant:power_plant");
    EXPECT_EQ(craft(*w, {si, si, "", si, si, "", "", "", ""}), PANEL);
    EXPECT_EQ(craft(*w, {"", st, "", st, "default:steel_ingot", st, "", st, ""}), TURBINE + " 2");
    // PLANT is the blinky plant, not the power plant of the first recipe.
    EXPECT_EQ(craft(*w, {"", g, "", "", g, "", sap, sap, sap}), PLANT);
    EXPECT_EQ(craft(*w, {g, "", "", st, "", "", "", "", ""}), TORCH + " 4");
}
