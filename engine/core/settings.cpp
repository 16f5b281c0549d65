/*
 * Keeps settings as trimmed text in one map and converts them to booleans or numbers only when
 * asked. parse fills the map from lines and to_text writes it out again, with set shaping new
 * entries so that they survive that round trip. The file functions add path handling around those
 * two.
 */
#include "engine/core/settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/core/files.h"

namespace tv {

namespace {

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a])) ++a;
    while (b > a && std::isspace((unsigned char)s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

}  // namespace

std::optional<std::string> Settings::get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Settings::get_or(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool Settings::get_bool(const std::string& key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    std::string v = lower(trim(it->second));
    return v == "true" || v == "yes" || v == "1" || v == "on";
}

// The whole trimmed text must be a finite number. "12px" gives nothing because strtod stops before
// p, and an overflowing value gives nothing because it becomes infinite.
std::optional<double> Settings::get_number(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    std::string v = trim(it->second);
    if (v.empty()) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    if (end != v.c_str() + v.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

void Settings::set(const std::string& key, const std::string& value) {
    // A key or value that would not read back from the text form is not stored as given.
    std::string k = trim(key);
    // Such a key is dropped silently: a leading # would read back as a comment, and an = would
    // split the key early.
    if (k.empty() || k[0] == '#' || k.find_first_of("=\n\r") != std::string::npos) return;
    std::string v = value;
    // Only a line break would not read back; a carriage return inside the value does.
    std::replace(v.begin(), v.end(), '\n', ' ');
    // Trimmed because parse trims too; otherwise the value would change after a save and load.
    values_[k] = trim(v);
}

Result<Settings> Settings::parse(const std::string& text) {
    Settings s;
    size_t pos = 0;
    int line_no = 0;
    // Using <= lets the last line be read without a newline. At the end of the text nl becomes the
    // size, pos moves past it and the loop stops.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string line = trim(text.substr(pos, nl - pos));
        ++line_no;
        pos = nl + 1;
        if (line.empty() || line[0] == '#') continue;
        // Splits at the first =, so "k = a=b" gives the value "a=b". When a key repeats, the later
        // line wins.
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            return Result<Settings>::failure("line " + std::to_string(line_no) + ": expected \"key = value\"");
        std::string key = trim(line.substr(0, eq));
        if (key.empty()) return Result<Settings>::failure("line " + std::to_string(line_no) + ": empty key");
        s.values_[key] = trim(line.substr(eq + 1));
    }
    return s;
}

std::string Settings::to_text() const {
    std::string out;
    for (const auto& [k, v] : values_) out += k + " = " + v + "\n";
    return out;
}

Result<Settings> Settings::read_file(const std::string& path) {
    if (!file_exists(path)) return Settings{};
    // The qualifier is needed because inside this class the plain name finds Settings::read_file.
    auto text = tv::read_file(path);
    if (!text) return Result<Settings>::failure("cannot read " + path);
    auto r = parse(*text);
    if (!r) return Result<Settings>::failure(path + ": " + r.error());
    return r;
}

bool Settings::write_file(const std::string& path) const { return write_file_atomic(path, to_text()); }

}  // namespace tv
