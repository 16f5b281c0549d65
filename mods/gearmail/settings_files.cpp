// The optional "armor.conf" files: the package folder's, then the world folder's, so the
// world's values win. They may only assign the tunables; a file that fails changes nothing.
#include <cmath>
#include "engine/script/sandbox.h"
#include "mods/gearmail/init.h"

namespace armor {

namespace {

using tv::script::ValueType;

// One numeric tunable: its name in the file, the member it sets, and the limits, both of which are
// allowed values.
struct Number {
    const char* name;
    double Tunables::*field;
    double min, max;
};

// Delays may be 0 but not negative, while the multipliers may be negative. ARMOR_INIT_TIMES is
// handled apart because its field is an int.
const Number numbers[] = {
    {"ARMOR_INIT_DELAY", &Tunables::ARMOR_INIT_DELAY, 0, 1e6},
    {"ARMOR_BONES_DELAY", &Tunables::ARMOR_BONES_DELAY, 0, 1e6},
    {"ARMOR_UPDATE_TIME", &Tunables::ARMOR_UPDATE_TIME, 0, 1e6},
    {"ARMOR_LEVEL_MULTIPLIER", &Tunables::ARMOR_LEVEL_MULTIPLIER, -1e6, 1e6},
    {"ARMOR_HEAL_MULTIPLIER", &Tunables::ARMOR_HEAL_MULTIPLIER, -1e6, 1e6},
};
// Each join schedules this many computations: a bound keeps a typo from flooding the server.
constexpr double MAX_INIT_TIMES = 100;

}  // namespace

// Expects the tunables to hold their defaults already, since a name absent from both files is left
// untouched.
void read_settings_files(tv::Server& s) {
    Tunables& t = table(s).tunables;
    std::vector<tv::script::SettingWanted> wanted;
    for (const Number& n : numbers) wanted.push_back({n.name, ValueType::number});
    wanted.push_back({"ARMOR_INIT_TIMES", ValueType::number});
    wanted.push_back({"ARMOR_DROP", ValueType::boolean});
    wanted.push_back({"ARMOR_DESTROY", ValueType::boolean});

    for (const std::string& path : {s.package_path(gearmail::ARMOR_MOD_NAME) + "/armor.conf", s.world_path() + "/armor.conf"}) {
        tv::script::SettingsRead r = tv::script::run_settings_file(path, wanted);
        if (!r.error.empty()) {
            s.log(tv::LogLevel::error, r.error);
            // A failed file is skipped whole, and the next one is still read.
            continue;
        }
        auto bad = [&](const std::string& name) {
            s.log(tv::LogLevel::error, "gearmail: " + name + " out of range in " + path + ", left as it was");
        };
        for (const Number& n : numbers) {
            auto it = r.values.find(n.name);
            if (it == r.values.end()) continue;
            // Relies on the type asked for in wanted: std::get throws if the value holds another
            // type.
            double v = std::get<double>(it->second);
            // A refused value leaves what was there, which for the world's file may be the package
            // file's value.
            if (std::isfinite(v) && v >= n.min && v <= n.max) t.*n.field = v;
            else bad(n.name);
        }
        if (auto it = r.values.find("ARMOR_INIT_TIMES"); it != r.values.end()) {
            double v = std::get<double>(it->second);
            // Fractions are cut off: 2.7 gives 2, and 0.5 gives 0, which means no computation is
            // scheduled at join. The limit is tested first, so 100.5 is refused.
            if (std::isfinite(v) && v >= 0 && v <= MAX_INIT_TIMES) t.ARMOR_INIT_TIMES = int(std::floor(v));
            else bad("ARMOR_INIT_TIMES");
        }
        // Replaces the default taken from the presence of "bones", so armor can be kept at death
        // despite that package, or dropped without it.
        if (auto it = r.values.find("ARMOR_DROP"); it != r.values.end()) t.ARMOR_DROP = std::get<bool>(it->second);
        if (auto it = r.values.find("ARMOR_DESTROY"); it != r.values.end()) t.ARMOR_DESTROY = std::get<bool>(it->second);
    }
}

}  // namespace armor
