/*
 * Formats positions and converts between direction vectors, facing codes and yaw. Codes become
 * directions through fixed tables; the way back compares the sizes of the components, so a vector
 * need not have unit length or lie on an axis.
 */
#include "engine/core/pos.h"

#include <cmath>
#include <numbers>

#include "engine/core/serialize.h"

namespace tv {

std::string pos_to_string(Pos p) {
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
}

std::string pos_to_string(Vec3 v) {
    return "(" + format_number(v.x) + "," + format_number(v.y) + "," + format_number(v.z) + ")";
}

namespace {

// Facing per facedir value: the four turns about the axis the node's top points along.
constexpr Pos FACEDIR_DIRS[24] = {
    {0, 0, 1},  {1, 0, 0},  {0, 0, -1}, {-1, 0, 0},  // top y+
    {0, -1, 0}, {1, 0, 0},  {0, 1, 0},  {-1, 0, 0},  // top z+
    {0, 1, 0},  {1, 0, 0},  {0, -1, 0}, {-1, 0, 0},  // top z-
    {0, 0, 1},  {0, -1, 0}, {0, 0, -1}, {0, 1, 0},   // top x+
    {0, 0, 1},  {0, 1, 0},  {0, 0, -1}, {0, -1, 0},  // top x-
    {0, 0, 1},  {-1, 0, 0}, {0, 0, -1}, {1, 0, 0},   // top y-
};

// The order must match the codes returned by dir_to_wallmounted.
constexpr Pos WALLMOUNTED_DIRS[6] = {
    {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1},
};

}  // namespace

Pos facedir_to_dir(int facedir) {
    // Keeps only the horizontal turn of a value out of range: 25 becomes 1, facing +x.
    if (facedir < 0 || facedir >= 24) facedir &= 3;
    return FACEDIR_DIRS[facedir];
}

// Comparisons are strict, so a tie between x and z goes to z, and a zero vector gives 0.
int dir_to_facedir(Vec3 dir, bool is6d) {
    double ax = std::fabs(dir.x), ay = std::fabs(dir.y), az = std::fabs(dir.z);
    if (is6d && ay > ax && ay > az) return dir.y < 0 ? 4 : 8;  // 4 faces -y, 8 faces +y
    if (ax > az) return dir.x < 0 ? 3 : 1;
    return dir.z < 0 ? 2 : 0;
}

Pos wallmounted_to_dir(int wallmounted) {
    // A value out of range counts as mounted on the floor.
    if (wallmounted < 0 || wallmounted >= 6) wallmounted = 1;
    return WALLMOUNTED_DIRS[wallmounted];
}

int dir_to_wallmounted(Vec3 dir) {
    double ax = std::fabs(dir.x), ay = std::fabs(dir.y), az = std::fabs(dir.z);
    if (ay > ax && ay > az) return dir.y < 0 ? 1 : 0;
    if (ax > az) return dir.x < 0 ? 3 : 2;
    return dir.z < 0 ? 5 : 4;
}

Vec3 yaw_to_dir(double yaw) { return {-std::sin(yaw), 0.0, std::cos(yaw)}; }

double dir_to_yaw(Vec3 dir) {
    // A vertical or zero direction has no heading and gives 0.
    if (dir.x == 0 && dir.z == 0) return 0;
    double yaw = std::atan2(-dir.x, dir.z);
    // Shifts the result to start from 0: +x gives -pi/2, returned as 3pi/2.
    if (yaw < 0) yaw += 2 * std::numbers::pi;
    return yaw;
}

}  // namespace tv
