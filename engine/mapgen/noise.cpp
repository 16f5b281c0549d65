/*
 * Turns a position and a seed into smooth pseudo-random values, without tables or mutable shared
 * state. A sample is placed in a unit lattice cell, the cell's corners are hashed to gradients,
 * and the gradients' dot products with the offsets from those corners are blended by eased
 * weights. Noise sums this over octaves: at() handles one point, while grid() prepares each axis
 * once per octave and reuses corner hashes along a row. Both paths spell out the same blend, seeds
 * and scaling separately, so a change to one must be made in the other or their values diverge.
 */
#include "engine/mapgen/noise.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tv {

namespace {

// Each xor-shift and each multiply by an odd constant is reversible, so distinct inputs give
// distinct outputs and 0 stays 0. The shifts bring high bits down, which matters because gradients
// are picked from the lowest bits.
inline uint64_t fmix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// Casting through uint32_t makes negative cells wrap instead of sign-extending: -1 becomes
// 4294967295. Each axis needs its own multiplier, otherwise cells with swapped coordinates such as
// (1, 2) and (2, 1) would hash alike. A y of 0 adds nothing to the mix; the 2D noise passes that.
inline uint32_t lattice_hash(int x, int y, int z, uint64_t seed) {
    uint64_t h = seed ^ (uint64_t(uint32_t(x)) * 0x9E3779B97F4A7C15ull) ^
                 (uint64_t(uint32_t(y)) * 0xC2B2AE3D27D4EB4Full) ^
                 (uint64_t(uint32_t(z)) * 0x165667B19E3779F9ull);
    return uint32_t(fmix(h));
}

// The slope and curvature are zero at t = 0 and t = 1, so neighbouring cells join without visible
// creases. For t = 0.5 it gives 0.125 * (0.5 * -12 + 10) = 0.5.
inline double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
inline double lerp(double a, double b, double t) { return a + t * (b - a); }

// One over the square root of 2: it gives the diagonal gradients the same unit length as the axis
// ones.
constexpr double kDiag = 0.70710678118654752;

// Dot product of the corner's gradient, one of eight directions chosen by the low three bits, with
// the offset from that corner to the sample.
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

// The arguments are not interchangeable: b is hashed before it is added to the multiplied a. The
// constant added to b keeps a pair of zeros from hashing to 0.
uint64_t mix_seed(uint64_t a, uint64_t b) {
    return fmix(a * 0x9E3779B97F4A7C15ull + fmix(b + 0x632BE59BD9B4E019ull));
}

// floor, not truncation, picks the cell, so x = -0.25 lies in cell -1 at offset 0.75. The floored
// coordinates must fit an int. At a lattice point both weights and the near corner's offset are 0,
// so the result is 0.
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

// Blends the eight corners along x, then y, then z. The edge gradients have length sqrt(2), so no
// scale factor follows as in 2D; the clamp enforces the range.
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
    // A spread of 0 yields a factor of 0 instead of a division by zero, so the noise is constant
    // along that axis.
    auto inv = [](double s) { return s != 0 ? 1.0 / s : 0.0; };
    inv_spread_x_ = inv(np.spread.x);
    inv_spread_y_ = inv(np.spread.y);
    inv_spread_z_ = inv(np.spread.z);
    absvalue_ = np.flags.find("absvalue") != std::string::npos;
    // Lattice points always give 0; a fractional shift keeps the origin from being special.
    uint64_t h = mix_seed(seed_, 0x51ED270B);
    // Twenty bits divided by 4096 give shifts from 0 to just under 256. Each axis takes its own
    // bits of h.
    off_x_ = double(h & 0xFFFFF) / 4096.0;
    off_y_ = double((h >> 20) & 0xFFFFF) / 4096.0;
    off_z_ = double((h >> 40) & 0xFFFFF) / 4096.0;
    double a = 1;
    // Magnitudes are summed so that a negative persist still gives an upper bound. With 3 octaves
    // and persist 0.6: 1 + 0.6 + 0.36 = 1.96.
    for (int i = 0; i < np.octaves; ++i, a *= np.persist) amplitude_ += std::fabs(a);
}

// With spread 250 and lacunarity 2, successive octaves have lattice spacings of 250, 125 and 62.5.
// The shift is added after the frequency, so octaves share it, and the seed raised by i is what
// gives each its own gradients. Zero octaves return the offset alone.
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

namespace {

// One axis of a grid at one octave: the lattice cell, the offset in it and its fade, per point.
struct Axis {
    std::vector<int> cell;
    std::vector<double> d, f;
    // Example: origin 0, step 1, inv_spread 0.25, freq 1 and off 0.5 give point 3 the value 1.25,
    // so cell 1, offset 0.25 and fade about 0.104.
    void fill(double origin, double step, int n, double inv_spread, double freq, double off) {
        cell.resize(size_t(n));
        d.resize(size_t(n));
        f.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            // The same arithmetic as Noise::at, so the values match it exactly.
            double v = (origin + i * step) * inv_spread * freq + off;
            double fl = std::floor(v);
            cell[size_t(i)] = int(fl);
            d[size_t(i)] = v - fl;
            f[size_t(i)] = fade(v - fl);
        }
    }
};

}  // namespace

// out must have room for nx * ny * nz values; its old contents are overwritten. It holds the raw
// octave sum until the last loop.
void Noise::grid(Vec3 origin, Vec3 step, int nx, int ny, int nz, double* out) const {
    const size_t count = size_t(nx) * size_t(ny) * size_t(nz);
    std::fill(out, out + count, 0.0);
    Axis X, Y, Z;
    double amp = 1, freq = 1;
    for (int oct = 0; oct < np_.octaves; ++oct) {
        const uint64_t seed = seed_ + uint64_t(oct);
        X.fill(origin.x, step.x, nx, inv_spread_x_, freq, off_x_);
        Y.fill(origin.y, step.y, ny, inv_spread_y_, freq, off_y_);
        Z.fill(origin.z, step.z, nz, inv_spread_z_, freq, off_z_);
        size_t i = 0;
        for (int k = 0; k < nz; ++k) {
            const int iz = Z.cell[size_t(k)];
            const double dz = Z.d[size_t(k)], w = Z.f[size_t(k)];
            for (int j = 0; j < ny; ++j) {
                const int iy = Y.cell[size_t(j)];
                const double dy = Y.d[size_t(j)], v = Y.f[size_t(j)];
                // Reset for each row, because the hashes also depend on iy and iz; the sentinel
                // makes the row's first point compute them.
                int cached = INT32_MIN;
                uint32_t h[8] = {};
                for (int x = 0; x < nx; ++x, ++i) {
                    const int ix = X.cell[size_t(x)];
                    if (ix != cached) {
                        // Bit 0 of the index selects the far corner in x, bit 1 in y and bit 2 in
                        // z. With step 1 and spread 250, a row of 80 points touches at most two
                        // cells in the first octave, so it hashes at most twice.
                        h[0] = lattice_hash(ix, iy, iz, seed);
                        h[1] = lattice_hash(ix + 1, iy, iz, seed);
                        h[2] = lattice_hash(ix, iy + 1, iz, seed);
                        h[3] = lattice_hash(ix + 1, iy + 1, iz, seed);
                        h[4] = lattice_hash(ix, iy, iz + 1, seed);
                        h[5] = lattice_hash(ix + 1, iy, iz + 1, seed);
                        h[6] = lattice_hash(ix, iy + 1, iz + 1, seed);
                        h[7] = lattice_hash(ix + 1, iy + 1, iz + 1, seed);
                        cached = ix;
                    }
                    const double dx = X.d[size_t(x)], u = X.f[size_t(x)];
                    double n = lerp(lerp(lerp(grad3(h[0], dx, dy, dz), grad3(h[1], dx - 1, dy, dz), u),
                                         lerp(grad3(h[2], dx, dy - 1, dz), grad3(h[3], dx - 1, dy - 1, dz), u), v),
                                    lerp(lerp(grad3(h[4], dx, dy, dz - 1), grad3(h[5], dx - 1, dy, dz - 1), u),
                                         lerp(grad3(h[6], dx, dy - 1, dz - 1), grad3(h[7], dx - 1, dy - 1, dz - 1), u), v),
                                    w);
                    n = std::clamp(n, -1.0, 1.0);
                    out[i] += amp * (absvalue_ ? std::fabs(n) : n);
                }
            }
        }
        amp *= np_.persist;
        freq *= np_.lacunarity;
    }
    // Offset and scale are applied after the whole sum, in the same order as at(), so rounding
    // agrees.
    for (size_t p = 0; p < count; ++p) out[p] = np_.offset + np_.scale * out[p];
}

// One step serves both axes, and out needs nx * nz values. The hashes use y = 0 and the 2D
// gradients, so this matches the two-coordinate at(), not a slice of the 3D noise.
void Noise::grid(double x0, double z0, double step, int nx, int nz, double* out) const {
    const size_t count = size_t(nx) * size_t(nz);
    std::fill(out, out + count, 0.0);
    Axis X, Z;
    double amp = 1, freq = 1;
    for (int oct = 0; oct < np_.octaves; ++oct) {
        const uint64_t seed = seed_ + uint64_t(oct);
        X.fill(x0, step, nx, inv_spread_x_, freq, off_x_);
        Z.fill(z0, step, nz, inv_spread_z_, freq, off_z_);
        size_t i = 0;
        for (int k = 0; k < nz; ++k) {
            const int iz = Z.cell[size_t(k)];
            const double dz = Z.d[size_t(k)], v = Z.f[size_t(k)];
            int cached = INT32_MIN;
            uint32_t h[4] = {};
            for (int x = 0; x < nx; ++x, ++i) {
                const int ix = X.cell[size_t(x)];
                // Only the x cell can change within a row, so comparing ix alone is enough to know
                // whether the four corners still apply.
                if (ix != cached) {
                    h[0] = lattice_hash(ix, 0, iz, seed);
                    h[1] = lattice_hash(ix + 1, 0, iz, seed);
                    h[2] = lattice_hash(ix, 0, iz + 1, seed);
                    h[3] = lattice_hash(ix + 1, 0, iz + 1, seed);
                    cached = ix;
                }
                const double dx = X.d[size_t(x)], u = X.f[size_t(x)];
                double n = lerp(lerp(grad2(h[0], dx, dz), grad2(h[1], dx - 1, dz), u),
                                lerp(grad2(h[2], dx, dz - 1), grad2(h[3], dx - 1, dz - 1), u), v) *
                           1.4142135623730951;
                n = std::clamp(n, -1.0, 1.0);
                out[i] += amp * (absvalue_ ? std::fabs(n) : n);
            }
        }
        amp *= np_.persist;
        freq *= np_.lacunarity;
    }
    for (size_t p = 0; p < count; ++p) out[p] = np_.offset + np_.scale * out[p];
}

}  // namespace tv
