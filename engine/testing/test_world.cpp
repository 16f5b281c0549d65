/*
 * Runs a console on a throwaway world folder and gathers the lines it emits, so a test can type
 * commands and check the answers. The constructor prepares the folder and settings before starting
 * the console, whose sink appends to output_ for as long as the console lives. run and the line
 * searches all read that one list, and the destructor stops the console before deleting the
 * folder.
 */
#include "engine/testing/test_world.h"
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include "engine/map/storage.h"

namespace tv::testing {

namespace {
std::string make_temp_dir() {
    std::string templ = (std::filesystem::temp_directory_path() / "terravox-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so templ holds the real path afterwards.
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot make a temporary world folder");
    return templ;
}
}  // namespace

TestWorld::TestWorld(std::vector<PackageDef> packages, std::vector<std::string> enabled,
                     std::vector<std::pair<std::string, std::string>> settings)
    : dir_(make_temp_dir()) {
    ServerConfig config;
    config.world_dir = dir_;
    config.catalogue = std::move(packages);
    for (auto& [k, v] : settings) config.overrides.set(k, v);
    // Fixtures start on an empty world; a test that wants terrain names its generator.
    if (!config.overrides.has("mg_name")) config.overrides.set("mg_name", "singlenode");
    // The sink holds a pointer to this object, so the object must stay where it is, and output_
    // must outlive console_. Its earlier declaration in the class ensures that.
    config.sink = [this](const std::string& kind, const std::string& text) {
        output_.push_back(kind.empty() ? text : kind + ": " + text);
    };
    // Has to be on disk before start() below. The seed and generator are copied into it from the
    // overrides; a seed that is not a number becomes 0.
    if (!enabled.empty()) {
        // The world's own list of packages, as a world made by hand would have it.
        WorldMeta meta;
        meta.packages = enabled;
        if (auto s = config.overrides.get("seed")) meta.seed = std::strtoull(s->c_str(), nullptr, 10);
        if (auto g = config.overrides.get("mg_name")) meta.mg_name = *g;
        write_world_meta(dir_, meta);
    }
    console_ = std::make_unique<Console>(std::move(config));
    // A failed start does not throw; tests learn of it through started().
    started_ = console_->start();
}

TestWorld::~TestWorld() {
    console_->shutdown();
    console_.reset();
    // The error_code form reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::vector<std::string> TestWorld::run(const std::string& lines) {
    // An index, not an iterator, because output_ may reallocate while the lines run.
    size_t first = output_.size();
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        console_->run_line(line);
        // Lines after one that requests quitting are not run.
        if (console_->quit_requested()) break;
    }
    return std::vector<std::string>(output_.begin() + long(first), output_.end());
}

std::vector<std::string> TestWorld::lines_with(const std::string& prefix) const {
    std::vector<std::string> out;
    // A line shorter than the prefix does not match; an empty prefix matches every line.
    for (const auto& l : output_)
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

bool TestWorld::has_line(const std::string& line) const {
    for (const auto& l : output_)
        if (l == line) return true;
    return false;
}

PackageDef test_package(std::string name, std::function<void(Server&)> init, std::vector<std::string> depends) {
    PackageDef p;
    p.name = std::move(name);
    p.init = std::move(init);
    p.depends = std::move(depends);
    return p;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

}  // namespace tv::testing
