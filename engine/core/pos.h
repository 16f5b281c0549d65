#pragma once
// Node positions, object positions and the facing conventions used everywhere.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace tv {

struct Pos {
    int x = 0, y = 0, z = 0;
    friend bool operator==(const Pos&, const Pos&) = default;
    friend auto operator<=>(const Pos&, const Pos&) = default;
    Pos operator+(const Pos& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Pos operator-(const Pos& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Pos operator-() const { return {-x, -y, -z}; }
};

struct PosHash {
    size_t operator()(const Pos& p) const noexcept {
        uint64_t h = (uint64_t)(uint32_t)p.x * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t)(uint32_t)p.y * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= (uint64_t)(uint32_t)p.z * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return (size_t)h;
    }
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double f) const { return {x * f, y * f, z * f}; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline Vec3 to_vec(Pos p) { return {double(p.x), double(p.y), double(p.z)}; }
// A point belongs to the node whose centre is nearest: floor(v + 0.5) per axis. Beyond the
// int range (or not a number) the result saturates (NaN gives 0) rather than overflow;
// callers check the world's edge on what comes in, this only keeps a missed case defined.
inline int round_coordinate(double v) {
    double r = std::floor(v + 0.5);
    if (!(r == r)) return 0;
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return int(r);
}
inline Pos round_to_node(Vec3 v) { return {round_coordinate(v.x), round_coordinate(v.y), round_coordinate(v.z)}; }
inline double distance(Vec3 a, Vec3 b) { return (a - b).length(); }

// "(x,y,z)": the text form of positions in log lines.
std::string pos_to_string(Pos p);
std::string pos_to_string(Vec3 v);  // numbers in their shortest form

constexpr int BLOCK_SIZE = 16;
// Rounds toward minus infinity for every int a (no negation, so no overflow); b > 0.
inline int floor_div(int a, int b) {
    int q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline Pos block_of(Pos p) { return {floor_div(p.x, BLOCK_SIZE), floor_div(p.y, BLOCK_SIZE), floor_div(p.z, BLOCK_SIZE)}; }
inline Pos block_origin(Pos blockpos) { return {blockpos.x * BLOCK_SIZE, blockpos.y * BLOCK_SIZE, blockpos.z * BLOCK_SIZE}; }

// Facing conventions.
// facedir (low 2 bits): 0 +z, 1 +x, 2 -z, 3 -x; values 4..23 add an axis (param2 / 4:
// 0 y+, 1 z+, 2 z-, 3 x+, 4 x-, 5 y-) and facedir_to_dir handles all 24.
// wallmounted: 0 y+ (ceiling), 1 y- (floor), 2 x+, 3 x-, 4 z+, 5 z-: the direction from the
// node to the wall it hangs on.
// yaw: radians, 0 looks along +z, growing counter-clockwise seen from above (pi/2 looks -x).
Pos facedir_to_dir(int facedir);
int dir_to_facedir(Vec3 dir, bool is6d = false);
Pos wallmounted_to_dir(int wallmounted);
int dir_to_wallmounted(Vec3 dir);
Vec3 yaw_to_dir(double yaw);
double dir_to_yaw(Vec3 dir);

}  // namespace tv

template <> struct std::hash<tv::Pos> : tv::PosHash {};
