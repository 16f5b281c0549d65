/*
 * Turns the package catalogue into a load list in two steps. choose_packages picks entries in
 * catalogue order, and order_packages takes that choice and delays a package only until its
 * dependencies are placed. Both pass pointers to the catalogue's own entries, so the catalogue
 * must outlive the result and stay unchanged meanwhile. A problem ends either step with a message
 * instead of a partial list.
 */
#include "engine/server/package_order.h"
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace tv {

Result<std::vector<const PackageDef*>> choose_packages(const std::vector<PackageDef>& catalogue,
                                                      const std::optional<std::vector<std::string>>& enabled,
                                                      const std::string& world_dir) {
    using Out = Result<std::vector<const PackageDef*>>;
    std::vector<const PackageDef*> out;
    if (!enabled) {
        for (const auto& p : catalogue) {
            if (p.world_package) {
                // With an error code the test does not throw; a folder that cannot be examined
                // counts as absent.
                std::error_code ec;
                if (!std::filesystem::is_directory(std::filesystem::path(world_dir) / "worldmods" / p.name, ec)) continue;
            }
            out.push_back(&p);
        }
        return out;
    }
    std::set<std::string> wanted;
    for (const auto& name : *enabled) {
        if (name.empty()) continue;
        auto it = std::find_if(catalogue.begin(), catalogue.end(), [&](const PackageDef& p) { return p.name == name; });
        if (it == catalogue.end()) return Out::failure("the world enables package '" + name + "', which this server does not have");
        wanted.insert(name);
    }
    // Walks the catalogue rather than the world's list, so the order and repeats of that list have
    // no effect.
    for (const auto& p : catalogue)
        if (wanted.count(p.name)) out.push_back(&p);
    return out;
}

Result<std::vector<const PackageDef*>> order_packages(const std::vector<const PackageDef*>& chosen) {
    using Out = Result<std::vector<const PackageDef*>>;
    std::map<std::string, const PackageDef*> by_name;
    for (auto* p : chosen) by_name[p->name] = p;
    // Edges: what must load before each package.
    std::map<std::string, std::vector<std::string>> before;
    for (auto* p : chosen) {
        for (const auto& d : p->depends) {
            if (!by_name.count(d)) return Out::failure("package '" + p->name + "' depends on '" + d + "', which is missing");
            before[p->name].push_back(d);
        }
        // An optional package that was not chosen adds no edge, so it cannot hold anything up.
        for (const auto& d : p->optional_depends)
            if (by_name.count(d)) before[p->name].push_back(d);
    }
    std::vector<const PackageDef*> out;
    std::set<std::string> done;
    std::vector<const PackageDef*> left = chosen;
    // Each pass starts again at the front. With A, B, C chosen and A depending on C, the passes
    // take B, then C, then A.
    while (!left.empty()) {
        // The first package in catalogue order whose predecessors are all loaded.
        auto ready = std::find_if(left.begin(), left.end(), [&](const PackageDef* p) {
            for (const auto& d : before[p->name])
                if (!done.count(d)) return false;
            return true;
        });
        // The names listed may include packages that only wait for the cycle. One that depends on
        // itself ends here too.
        if (ready == left.end()) {
            std::string names;
            for (auto* p : left) names += (names.empty() ? "" : ", ") + p->name;
            return Out::failure("packages depend on each other in a cycle: " + names);
        }
        done.insert((*ready)->name);
        out.push_back(*ready);
        left.erase(ready);
    }
    return out;
}

}  // namespace tv
