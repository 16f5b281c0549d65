/*
 * Turns integer seeds into repeatable number streams and maps raw 64-bit outputs onto inclusive
 * integer ranges. Both range methods take the same path: order the ends, compute the span in
 * unsigned arithmetic, let bounded draw an offset, and add it to the low end. They differ only in
 * the source, splitmix64 over state_ or the engine eng_. Each draw advances that state, so the
 * order of calls is part of the result.
 */
#include "engine/core/random.h"

#include <charconv>
#include <limits>

namespace tv {

bool parse_seed(const std::string& text, uint64_t* out) {
    if (text.empty()) return false;
    const char* b = text.data();
    const char* e = b + text.size();
    if (*b == '-') {  // a negative seed stands for its 64-bit pattern
        int64_t v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec != std::errc() || r.ptr != e) return false;
        *out = uint64_t(v);
        return true;
    }
    // The unsigned overload accepts no minus sign, hence the branch above. For "12x" the digits
    // are stored before the end check fails, so *out has meaning only after true.
    auto r = std::from_chars(b, e, *out);
    return r.ec == std::errc() && r.ptr == e;
}

namespace {

uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Uniform in 0..span inclusive, by rejection so that no value is favoured.
template <class Next>
uint64_t bounded(uint64_t span, Next next) {
    // The full span is handled first because span + 1 would wrap to 0 and the modulo would divide
    // by zero.
    if (span == std::numeric_limits<uint64_t>::max()) return next();
    uint64_t n = span + 1;
    // The largest usable multiple of n. For span 9, n is 10 and the maximum ends in 5, so the
    // limit ends in 0 and the last six raw values are drawn again.
    uint64_t limit = std::numeric_limits<uint64_t>::max() - (std::numeric_limits<uint64_t>::max() % n);
    uint64_t r;
    do r = next(); while (r >= limit);
    return r % n;
}

int64_t in_range(int64_t a, int64_t b, uint64_t r_offset) {
    // Unsigned addition wraps where signed addition could overflow: a = -5 with offset 7 gives 2.
    return int64_t(uint64_t(a) + r_offset);
}

}  // namespace

PseudoRandom::PseudoRandom(int64_t seed) : state_(uint64_t(seed)) {}

// Shifting by 49 keeps the top 15 bits, hence 0..32767.
int64_t PseudoRandom::next() { return int64_t(splitmix64(state_) >> 49); }

int64_t PseudoRandom::next(int64_t a, int64_t b) {
    if (a > b) std::swap(a, b);
    uint64_t span = uint64_t(b) - uint64_t(a);
    return in_range(a, b, bounded(span, [this] { return splitmix64(state_); }));
}

int64_t Rng::range(int64_t a, int64_t b) {
    if (a > b) std::swap(a, b);
    uint64_t span = uint64_t(b) - uint64_t(a);
    return in_range(a, b, bounded(span, [this] { return uint64_t(eng_()); }));
}

// Keeps 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53 and
// rounding cannot reach 1.
double Rng::unit() { return double(eng_() >> 11) * 0x1.0p-53; }

}  // namespace tv
