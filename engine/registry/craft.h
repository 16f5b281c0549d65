#pragma once
// Craft recipes and the queries over them. Where two recipes match, the one registered
// later wins. Recipes are never mirrored.
#include <optional>
#include <string>
#include <vector>
#include "engine/core/item.h"

namespace tv {

struct CraftReplacement { std::string from, to; };

struct CraftRecipe {
    enum class Type { shaped, shapeless, cooking, fuel, toolrepair } type = Type::shaped;
    std::string output;                             // item string
    std::vector<std::vector<std::string>> recipe;   // shaped: rows of names, "group:a", "group:a,b" or ""
    std::vector<std::string> items;                 // shapeless; cooking and fuel: items[0] is the input
    std::vector<CraftReplacement> replacements;
    double cooktime = 3.0;                          // cooking
    double burntime = 1.0;                          // fuel
    double additional_wear = 0.0;                   // toolrepair: fraction of 65535 (may be negative)
};

// A cooking recipe: input cooks to output in cooktime seconds.
inline CraftRecipe cooking_recipe(std::string input, std::string output, double cooktime = CraftRecipe{}.cooktime) {
    CraftRecipe r;
    r.type = CraftRecipe::Type::cooking;
    r.items = {std::move(input)};
    r.output = std::move(output);
    r.cooktime = cooktime;
    return r;
}

struct CraftResult {
    ItemStack item;                         // empty when nothing matches (and for fuel)
    double time = 0;                        // cook or burn time; a fuel was found when > 0
    std::vector<ItemStack> decremented;     // the grid after taking the result
    std::vector<ItemStack> replacements;    // left items that did not fit back in the grid
};

}  // namespace tv
