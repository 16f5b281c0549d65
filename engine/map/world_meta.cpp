// world.mt: read and written through Settings, atomically.
#include <charconv>
#include <cmath>
#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/random.h"
#include "engine/map/storage.h"

namespace tv {

namespace {

// The keys that have a field of their own in WorldMeta. The reader puts every other key into
// extra, so a new field's key belongs here too, or it would turn up in both places.
const char* const OWN_KEYS[] = {"world_name", "seed", "mg_name", "packages", "gametime", "timeofday"};

// Shortest text that reads back as the same double.
std::string exact_number(double d) {
    // The shortest form of a double needs at most 24 characters, so the conversion fits. to_chars
    // writes no terminating zero, hence the string is built from r.ptr.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::string world_file(const std::string& world_dir) { return (std::filesystem::path(world_dir) / "world.mt").string(); }

}  // namespace

// Three outcomes: an empty optional when there is no file, a failure naming the path when it
// cannot be read or understood, otherwise the settings. Nothing is written on any path.
Result<std::optional<WorldMeta>> read_world_meta(const std::string& world_dir) {
    using R = Result<std::optional<WorldMeta>>;
    std::string path = world_file(world_dir);
    if (!file_exists(path)) return std::optional<WorldMeta>();
    auto text = read_file(path);
    if (!text) return R::failure("cannot read " + path);
    auto parsed = Settings::parse(*text);
    if (!parsed) return R::failure(path + ": " + parsed.error());
    const Settings& s = *parsed;

    WorldMeta m;
    m.name = s.get_or("world_name", m.name);
    // Every world.mt this program writes holds both: a file without one is damaged, and
    // defaults would silently make another world of it.
    for (const char* key : {"seed", "mg_name"})
        if (!s.has(key)) return R::failure(path + ": has no " + key + " line (damaged?)");
    m.mg_name = *s.get("mg_name");
    if (!known_mapgen(m.mg_name)) return R::failure(path + ": unknown map generator '" + m.mg_name + "'");
    if (auto seed = s.get("seed"); seed && !parse_seed(*seed, &m.seed))
        return R::failure(path + ": seed is not a whole number: '" + *seed + "'");
    // Both lines may be absent, and the field then keeps its WorldMeta default; a line that is
    // present must hold a number.
    for (const char* key : {"gametime", "timeofday"}) {
        if (!s.has(key)) continue;
        auto n = s.get_number(key);
        if (!n) return R::failure(path + ": " + key + " is not a number: '" + *s.get(key) + "'");
        (std::string(key) == "gametime" ? m.gametime : m.timeofday) = *n;
    }
    m.timeofday = std::fmod(m.timeofday, 1.0);  // a hand-edited 1.25 is a quarter past midnight
    // fmod keeps the sign of its argument: -0.25 stays -0.25 and becomes 0.75 here.
    if (m.timeofday < 0) m.timeofday += 1.0;
    // Without the key, packages stays unset; with an empty value it becomes an empty list. "a,
    // b,," gives a and b.
    if (auto list = s.get("packages")) {
        std::vector<std::string> names;
        size_t at = 0;
        // The <= lets the piece after the last comma be read too; substr accepts a start equal to
        // the size.
        while (at <= list->size()) {
            size_t comma = list->find(',', at);
            if (comma == std::string::npos) comma = list->size();
            std::string name = trim(list->substr(at, comma - at));
            if (!name.empty()) names.push_back(name);
            at = comma + 1;
        }
        m.packages = std::move(names);
    }
    for (const auto& [k, v] : s.all()) {
        bool own = false;
        for (const char* key : OWN_KEYS) own = own || k == key;
        if (!own) m.extra.set(k, v);
    }
    return std::optional<WorldMeta>(std::move(m));
}

// The comparison is exact, including case. A generator missing from this list makes
// read_world_meta refuse its worlds.
bool known_mapgen(const std::string& name) {
    for (const char* g : {"v7", "v5", "v6", "flat", "singlenode"})
        if (name == g) return true;
    return false;
}

bool write_world_meta(const std::string& world_dir, const WorldMeta& meta, std::string* why) {
    // Starts from the unknown keys and sets the known ones over them, so a known key that strayed
    // into extra cannot win.
    Settings s = meta.extra;
    s.set("world_name", meta.name);
    s.set("seed", std::to_string(meta.seed));
    s.set("mg_name", meta.mg_name);
    if (meta.packages) {
        std::string list;
        for (const auto& p : *meta.packages) list += (list.empty() ? "" : ",") + p;
        s.set("packages", list);
    } else {
        // Extra might hold this key; left in, it would turn an unset list into a set one at the
        // next read.
        s.remove("packages");
    }
    // Infinity and NaN are replaced, since to_chars would write them as words instead of digits.
    s.set("gametime", exact_number(std::isfinite(meta.gametime) ? meta.gametime : 0));
    s.set("timeofday", exact_number(std::isfinite(meta.timeofday) ? meta.timeofday : 0.25));
    return write_file_atomic(world_file(world_dir), s.to_text(), why);
}

}  // namespace tv
