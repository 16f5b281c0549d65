/*
 * Names log levels and escapes text for one-line printing. The escaper walks the bytes once; in
 * UTF-8 mode it asks for the sequence length at each byte from 0x80 up, then copies the whole
 * sequence or escapes that byte alone.
 */
#include "engine/core/log.h"

namespace tv {

const char* log_level_name(LogLevel l) {
    switch (l) {
        case LogLevel::error: return "error";
        case LogLevel::warning: return "warning";
        case LogLevel::action: return "action";
        case LogLevel::info: return "info";
        case LogLevel::verbose: return "verbose";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "unknown";
}

namespace {

// The length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8_length(const std::string& s, size_t i) {
    // Reads past the end give 0, which is no continuation byte, so a cut-off sequence fails
    // without further bounds checks.
    auto c = [&](size_t k) { return k < s.size() ? (unsigned char)s[k] : 0u; };
    auto cont = [&](size_t k) { return (c(k) & 0xc0) == 0x80; };
    unsigned b = c(i);
    if (b < 0x80) return 1;
    // Lead bytes 0xc0 and 0xc1 could only start overlong forms, so the range begins at 0xc2.
    if (b >= 0xc2 && b <= 0xdf) return cont(i + 1) ? 2 : 0;
    if (b >= 0xe0 && b <= 0xef) {
        unsigned b1 = c(i + 1);
        if ((b == 0xe0 && b1 < 0xa0) || (b == 0xed && b1 > 0x9f)) return 0;  // overlong, surrogate
        return cont(i + 1) && cont(i + 2) ? 3 : 0;
    }
    if (b >= 0xf0 && b <= 0xf4) {
        unsigned b1 = c(i + 1);
        if ((b == 0xf0 && b1 < 0x90) || (b == 0xf4 && b1 > 0x8f)) return 0;  // overlong, past U+10FFFF
        return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string one_line(const std::string& text, bool utf8) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    auto hex = [&](unsigned char b) {
        out += "\\x";
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    // Each branch advances i by what it consumed. A bad byte skips only itself, so bytes ff c3 a9
    // give "\xff" followed by the intact two-byte character.
    while (i < text.size()) {
        unsigned char b = (unsigned char)text[i];
        if (b == '\n') out += "\\n", ++i;
        else if (b == '\r') out += "\\r", ++i;
        else if ((b < 0x20 && b != '\t') || b == 0x7f) hex(b), ++i;
        else if (b < 0x80 || !utf8) out += char(b), ++i;
        else if (size_t n = utf8_length(text, i)) out.append(text, i, n), i += n;
        else hex(b), ++i;
    }
    return out;
}

}  // namespace tv
