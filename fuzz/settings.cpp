// Settings files and world.mt: refused or read; what is read writes back to a text that
// reads the same; world.mt as the server reads it, from a file.
#include <unistd.h>

#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/settings.h"
#include "engine/map/storage.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in = tv::fuzz::text(data, size);
    if (auto s = tv::Settings::parse(in)) {
        auto back = tv::Settings::parse(s->to_text());
        if (!back || back->all() != s->all()) tv::fuzz::broken("settings do not read back");
    }
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / ("tv-fuzz-world-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(d);
        return d;
    }();
    if (!tv::write_file_atomic(dir + "/world.mt", in)) return 0;
    auto meta = tv::read_world_meta(dir);
    if (!meta || !meta->has_value()) return 0;
    if (!tv::write_world_meta(dir, **meta)) return 0;
    auto back = tv::read_world_meta(dir);
    if (!back || !back->has_value()) tv::fuzz::broken("world.mt written does not read back");
    const tv::WorldMeta &a = **meta, &b = **back;
    if (a.seed != b.seed || a.mg_name != b.mg_name || a.name != b.name || a.packages != b.packages ||
        a.extra.all() != b.extra.all())
        tv::fuzz::broken("world.mt changes on a round");
    return 0;
}
