#pragma once
// A server on a fresh temporary world with chosen packages, driven by console lines.
#include <string>
#include <vector>
#include "engine/server/console.h"

namespace tv::testing {

class TestWorld {
public:
    // packages: the catalogue to choose from; enabled: names to enable (all when empty).
    // settings: --set pairs (seed, mg_name, ... and run settings). Without mg_name the
    // world is "singlenode": empty, so fixtures see only what they place.
    TestWorld(std::vector<PackageDef> packages, std::vector<std::string> enabled = {},
              std::vector<std::pair<std::string, std::string>> settings = {});
    ~TestWorld();  // shuts down and removes the folder
    bool started() const { return started_; }
    Server& server() { return console_->server(); }
    Console& console() { return *console_; }
    // Runs lines (split on '\n'); returns every output line they produced.
    std::vector<std::string> run(const std::string& lines);
    const std::vector<std::string>& output() const { return output_; }
    void clear_output() { output_.clear(); }
    // Output lines starting with prefix.
    std::vector<std::string> lines_with(const std::string& prefix) const;
    bool has_line(const std::string& line) const;
    const std::string& dir() const { return dir_; }
    bool restart() { return console_->restart(); }
private:
    std::string dir_;
    std::vector<std::string> output_;
    std::unique_ptr<Console> console_;
    bool started_ = false;
};

// Whether the lines hold exactly this line.
bool contains(const std::vector<std::string>& lines, const std::string& line);
// The lines that start with prefix.
std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix);

// A package made in a test: a name and an init.
PackageDef test_package(std::string name, std::function<void(Server&)> init, std::vector<std::string> depends = {});

}  // namespace tv::testing
