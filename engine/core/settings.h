#pragma once
// "key = value" settings: terravox.conf, the world's world.mt and --set pairs.
#include <map>
#include <optional>
#include <string>
#include "engine/core/result.h"

namespace tv {

class Settings {
public:
    std::optional<std::string> get(const std::string& key) const;
    std::string get_or(const std::string& key, const std::string& fallback) const;
    // "true", "yes", "1", "on" are true; anything else set is false; unset gives fallback.
    bool get_bool(const std::string& key, bool fallback = false) const;
    std::optional<double> get_number(const std::string& key) const;
    void set(const std::string& key, const std::string& value);
    void remove(const std::string& key) { values_.erase(key); }
    bool has(const std::string& key) const { return values_.count(key) > 0; }
    const std::map<std::string, std::string>& all() const { return values_; }

    // Parses "key = value" lines; '#' starts a comment line. Bad lines are an error.
    static Result<Settings> parse(const std::string& text);
    std::string to_text() const;
    static Result<Settings> read_file(const std::string& path);  // missing file: empty settings
    bool write_file(const std::string& path) const;              // atomic: temp name, then rename
private:
    std::map<std::string, std::string> values_;
};

}  // namespace tv
