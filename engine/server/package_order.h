#pragma once
// Which packages of the catalogue a world enables, and the order they load in.
#include <optional>
#include <string>
#include <vector>
#include "engine/core/result.h"
#include "engine/server/package.h"

namespace tv {

// enabled: the world's list; nullopt: every package of the catalogue that is not a world
// package, plus the world packages whose folder exists in <world_dir>/worldmods/.
// A name the catalogue does not know is refused.
Result<std::vector<const PackageDef*>> choose_packages(const std::vector<PackageDef>& catalogue,
                                                      const std::optional<std::vector<std::string>>& enabled,
                                                      const std::string& world_dir);

// Each package after its depends and its present optional_depends; otherwise catalogue
// order (the order of `chosen`). A missing hard dependency or a cycle is refused.
Result<std::vector<const PackageDef*>> order_packages(const std::vector<const PackageDef*>& chosen);

}  // namespace tv
