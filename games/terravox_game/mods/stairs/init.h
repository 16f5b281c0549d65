#pragma once
// The stairs service: a stair and a slab shape for any block.
#include <string>
#include <vector>
#include "engine/server/server.h"

namespace stairs {

tv::PackageDef package();

// Registers "stairs:stair_SUB" and "stairs:slab_SUB" with the given groups (plus stair=1 or
// slab=1), images and sounds, and their recipes from `recipeitem` (none when it is empty).
void register_stair(tv::Server&, const std::string& subname, const std::string& recipeitem, const tv::Groups& groups,
                    const std::vector<std::string>& images, const std::string& description, const tv::SoundSet& sounds);
void register_slab(tv::Server&, const std::string& subname, const std::string& recipeitem, const tv::Groups& groups,
                   const std::vector<std::string>& images, const std::string& description, const tv::SoundSet& sounds);
void register_stair_and_slab(tv::Server&, const std::string& subname, const std::string& recipeitem,
                             const tv::Groups& groups, const std::vector<std::string>& images,
                             const std::string& desc_stair, const std::string& desc_slab, const tv::SoundSet& sounds);

}  // namespace stairs
