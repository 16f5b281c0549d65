#pragma once
// Random numbers. Rng is the server's one seedable source; PseudoRandom is the seeded
// generator packages make from an integer seed (same seed, same sequence).
#include <cstdint>
#include <random>
#include <string>

namespace tv {

// A seed as written in settings: a whole number; a negative one stands for its 64-bit
// pattern. False for anything else.
bool parse_seed(const std::string& text, uint64_t* out);

class PseudoRandom {
public:
    explicit PseudoRandom(int64_t seed);
    // A whole number from a to b inclusive (a > b swaps them); safe on any seed and range.
    int64_t next(int64_t a, int64_t b);
    int64_t next();  // 0..32767
private:
    uint64_t state_;
};

class Rng {
public:
    explicit Rng(uint64_t seed = 0) : eng_(seed) {}
    void seed(uint64_t s) { eng_.seed(s); }
    int64_t range(int64_t a, int64_t b);  // inclusive
    double unit();                         // [0, 1)
    std::mt19937_64& engine() { return eng_; }
private:
    std::mt19937_64 eng_;
};

}  // namespace tv
