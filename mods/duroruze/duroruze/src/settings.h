#pragma once
// Tunables of the circuit subsystem.

namespace sparvel {

constexpr double BLINKY_PLANT_INTERVAL = 3;     // seconds
constexpr double PRESSURE_PLATE_INTERVAL = 0.1; // seconds
constexpr int OBJECT_DETECTOR_RADIUS = 6;       // nodes
constexpr int PISTON_MAXIMUM_PUSH = 15;         // nodes
constexpr int MOVESTONE_MAXIMUM_PUSH = 100;     // nodes
constexpr double DURORUZE_RESUMETIME = 4;       // seconds before the queue runner works
constexpr int OVERHEAT_MAX = 20;                // heat units
constexpr int STACK_SIZE = 3000;                // hops: the largest circuit depth

}  // namespace sparvel
