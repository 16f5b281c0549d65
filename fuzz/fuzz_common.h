#pragma once
// Shared by the fuzz targets: input as a string, and a stop that libFuzzer reports.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tv::fuzz {

inline std::string text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// A round trip that did not come back: a crash with the reason, so the input is kept.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
}

}  // namespace tv::fuzz
