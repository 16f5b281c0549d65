#include "engine/mapgen/noise.h"

#include <algorithm>
#include <cmath>

namespace tv {

namespace {

inline uint64_t fmix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

inline uint32_t lattice_hash(int x, int y, int z, uint64_t seed) {
    uint64_t h = seed ^ (uint64_t(uint32_t(x)) * 0x9E3779B97F4A7C15ull) ^
                 (uint64_t(uint32_t(y)) * 0xC2B2AE3D27D4EB4Full) ^
                 (uint64_t(uint32_t(z)) * 0x165667B19E3779F9ull);
    return uint32_t(fmix(h));
}

inline double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
inline double lerp(double a, double b, double t) { return a + t * (b - a); }

constexpr double kDiag = 0.70710678118654752;

inline double grad2(uint32_t h, double x, double z) {
    switch (h & 7) {
        case 0: return x;
        case 1: return -x;
        case 2: return z;
        case 3: return -z;
        case 4: return kDiag * (x + z);
        case 5: return kDiag * (-x + z);
        case 6: return kDiag * (x - z);
        default: return kDiag * (-x - z);
    }
}

// The twelve cube edges; four repeated so that a nibble picks one evenly enough.
inline double grad3(uint32_t h, double x, double y, double z) {
    switch (h & 15) {
        case 0: case 12: return x + y;
        case 1: case 13: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x + z;
        case 5: return -x + z;
        case 6: return x - z;
        case 7: return -x - z;
        case 8: return y + z;
        case 9: case 14: return -y + z;
        case 10: return y - z;
        default: return -y - z;
    }
}

}  // namespace

uint64_t mix_seed(uint64_t a, uint64_t b) {
    return fmix(a * 0x9E3779B97F4A7C15ull + fmix(b + 0x632BE59BD9B4E019ull));
}

double gradient_noise_2d(double x, double z, uint64_t seed) {
    double fx = std::floor(x), fz = std::floor(z);
    int ix = int(fx), iz = int(fz);
    double dx = x - fx, dz = z - fz;
    double u = fade(dx), v = fade(dz);
    double n00 = grad2(lattice_hash(ix, 0, iz, seed), dx, dz);
    double n10 = grad2(lattice_hash(ix + 1, 0, iz, seed), dx - 1, dz);
    double n01 = grad2(lattice_hash(ix, 0, iz + 1, seed), dx, dz - 1);
    double n11 = grad2(lattice_hash(ix + 1, 0, iz + 1, seed), dx - 1, dz - 1);
    // Unit gradients reach at most sqrt(2)/2; scale to -1..1.
    double n = lerp(lerp(n00, n10, u), lerp(n01, n11, u), v) * 1.4142135623730951;
    return std::clamp(n, -1.0, 1.0);
}

double gradient_noise_3d(double x, double y, double z, uint64_t seed) {
    double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int ix = int(fx), iy = int(fy), iz = int(fz);
    double dx = x - fx, dy = y - fy, dz = z - fz;
    double u = fade(dx), v = fade(dy), w = fade(dz);
    double n000 = grad3(lattice_hash(ix, iy, iz, seed), dx, dy, dz);
    double n100 = grad3(lattice_hash(ix + 1, iy, iz, seed), dx - 1, dy, dz);
    double n010 = grad3(lattice_hash(ix, iy + 1, iz, seed), dx, dy - 1, dz);
    double n110 = grad3(lattice_hash(ix + 1, iy + 1, iz, seed), dx - 1, dy - 1, dz);
    double n001 = grad3(lattice_hash(ix, iy, iz + 1, seed), dx, dy, dz - 1);
    double n101 = grad3(lattice_hash(ix + 1, iy, iz + 1, seed), dx - 1, dy, dz - 1);
    double n011 = grad3(lattice_hash(ix, iy + 1, iz + 1, seed), dx, dy - 1, dz - 1);
    double n111 = grad3(lattice_hash(ix + 1, iy + 1, iz + 1, seed), dx - 1, dy - 1, dz - 1);
    double n = lerp(lerp(lerp(n000, n100, u), lerp(n010, n110, u), v),
                    lerp(lerp(n001, n101, u), lerp(n011, n111, u), v), w);
    return std::clamp(n, -1.0, 1.0);
}

Noise::Noise(const NoiseParams& np, uint64_t world_seed)
    : np_(np), seed_(mix_seed(uint64_t(np.seed), world_seed)) {
    auto inv = [](double s) { return s != 0 ? 1.0 / s : 0.0; };
    inv_spread_x_ = inv(np.spread.x);
    inv_spread_y_ = inv(np.spread.y);
    inv_spread_z_ = inv(np.spread.z);
    absvalue_ = np.flags.find("absvalue") != std::string::npos;
    // Lattice points always give 0; a fractional shift keeps the origin from being special.
    uint64_t h = mix_seed(seed_, 0x51ED270B);
    off_x_ = double(h & 0xFFFFF) / 4096.0;
    off_y_ = double((h >> 20) & 0xFFFFF) / 4096.0;
    off_z_ = double((h >> 40) & 0xFFFFF) / 4096.0;
    double a = 1;
    for (int i = 0; i < np.octaves; ++i, a *= np.persist) amplitude_ += std::fabs(a);
}

double Noise::at(double x, double z) const {
    double sum = 0, amp = 1, freq = 1;
    for (int i = 0; i < np_.octaves; ++i) {
        double n = gradient_noise_2d(x * inv_spread_x_ * freq + off_x_, z * inv_spread_z_ * freq + off_z_, seed_ + uint64_t(i));
        sum += amp * (absvalue_ ? std::fabs(n) : n);
        amp *= np_.persist;
        freq *= np_.lacunarity;
    }
    return np_.offset + np_.scale * sum;
}

double Noise::at(double x, double y, double z) const {
    double sum = 0, amp = 1, freq = 1;
    for (int i = 0; i < np_.octaves; ++i) {
        double n = gradient_noise_3d(x * inv_spread_x_ * freq + off_x_, y * inv_spread_y_ * freq + off_y_,
                                     z * inv_spread_z_ * freq + off_z_, seed_ + uint64_t(i));
        sum += amp * (absvalue_ ? std::fabs(n) : n);
        amp *= np_.persist;
        freq *= np_.lacunarity;
    }
    return np_.offset + np_.scale * sum;
}

}  // namespace tv
