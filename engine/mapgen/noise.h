#pragma once
// Gradient noise (Perlin's, on a hashed lattice) and its fractal sums. Pure functions of
// position and seed: the same seed gives the same values on every machine.
#include <cstdint>
#include <string>
#include "engine/core/pos.h"

namespace tv {

// The noise parameters packages give: value = offset + scale * sum over octaves i of
// persist^i * noise(p * lacunarity^i / spread). Two-dimensional noise runs over the
// world's x and z and uses spread.x and spread.z. flags: "absvalue" sums the magnitude of
// each octave (ridges); other words are accepted and change nothing.
struct NoiseParams {
    double offset = 0;
    double scale = 1;
    Vec3 spread{250, 250, 250};
    int64_t seed = 0;
    int octaves = 3;
    double persist = 0.6;
    double lacunarity = 2.0;
    std::string flags;
};

// One octave, lattice spacing 1, in -1..1.
double gradient_noise_2d(double x, double z, uint64_t seed);
double gradient_noise_3d(double x, double y, double z, uint64_t seed);

// A 64-bit hash of two words: seeds combine through it.
uint64_t mix_seed(uint64_t a, uint64_t b);

// Noise parameters bound to a world: the package's seed is mixed with the world seed so
// that every world gets its own patterns.
class Noise {
public:
    Noise() = default;
    Noise(const NoiseParams& np, uint64_t world_seed);
    double at(double x, double z) const;
    double at(double x, double y, double z) const;
    // The values at every point of a grid, x fastest, then y (or z), then z: out[i] is what
    // at() gives at that point, to the bit, computed with each lattice cell's hashes once.
    void grid(Vec3 origin, Vec3 step, int nx, int ny, int nz, double* out) const;
    void grid(double x0, double z0, double step, int nx, int nz, double* out) const;
    // Largest magnitude the octave sum can reach (before offset and scale).
    double amplitude() const { return amplitude_; }
    const NoiseParams& params() const { return np_; }

private:
    NoiseParams np_;
    uint64_t seed_ = 0;
    double inv_spread_x_ = 0, inv_spread_y_ = 0, inv_spread_z_ = 0;
    double off_x_ = 0, off_y_ = 0, off_z_ = 0;
    double amplitude_ = 0;
    bool absvalue_ = false;
};

}  // namespace tv
