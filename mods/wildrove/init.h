#pragma once
// The biome package: coloured grass, trees grown from saplings, plant life and the biomes
// that replace the base ones. Other packages reach it through the names below.
#include <map>
#include <string>
#include <vector>
#include "engine/server/server.h"

namespace wildrove {

// The biome switches, in the order the package table lists them.
inline const std::vector<std::string> biome_switch_names = {
    "bamboo", "mesa",  "alpine",   "healing", "snowy",  "frost",       "grassy",    "caves",
    "grayness", "grassytwo", "prairie", "jumble", "junglee", "desert", "grove",   "mushroom",
    "desertstone", "quicksand", "lake", "plains", "fiery", "sandclay",
};

// The package's tunables: the leaf style (0 flat crossed images, anything else leaf cubes)
// and one switch per biome (registered only when exactly 1).
struct Tunables {
    int leaftype = 1;
    std::map<std::string, int> switches;  // missing names take 1
};

// The package table of a running server, filled when the package loads.
struct Table {
    int leaftype = 1;
    std::map<std::string, int> switches;
    std::string leaftype_drawtype;  // set by the leaves module from leaftype
    int biome_switch(const std::string& name) const {
        auto it = switches.find(name);
        return it == switches.end() ? 0 : it->second;
    }
};
Table& table(tv::Server&);

tv::PackageDef package(Tunables tunables = {});

// Draw type of the package's leaves: "plantlike" for leaf style 0, else "allfaces_optional".
const std::string& leaftype(tv::Server&);

// Registers a sapling under node_name unless a node of that name exists already.
void register_sapling(tv::Server&, const std::string& node_name, const std::string& description,
                      const std::string& texture);
// Clears the sapling at pos, moves pos by -ofx on x and -ofz on z, and places the package's
// schematic `schem` there unforced. A schematic that cannot be loaded leaves everything as
// it was (logged once per file).
void place_tree(tv::Server&, tv::Pos& pos, int ofx, int ofz, const std::string& schem);
// One run of the sapling growth rule on the sapling at pos.
void grow_sapling(tv::Server&, tv::Pos pos);

// One sapling: the ground it grows on and the tree it grows into.
struct SaplingRow {
    std::string sapling, description, texture, ground, schematic;
    int offset;
};
const std::vector<SaplingRow>& sapling_rows();

// One run of each grass rule at pos.
void recolour_grass(tv::Server&, tv::Pos pos);
void cover_grass(tv::Server&, tv::Pos pos);

// Registers "wildrove:<kind>_moss", crafted from dirt and the recipe item.
void add_moss(tv::Server&, const std::string& kind, const std::string& word, const std::string& texture,
              const std::string& recipe_item);

// One growth firing on the crop stage node at pos (whichever crop it is).
void grow_crop(tv::Server&, tv::Pos pos);

// The glowing cave mushrooms a generated chunk gets above its coal ore.
void grow_illumishrooms(tv::Server&, tv::Pos minp, tv::Pos maxp);

// Path of a schematic file of the package.
std::string schematic_path(tv::Server&, const std::string& name);

}  // namespace wildrove
