// The base recipes: tools, storage blocks, building blocks, cooking and fuel.
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

namespace {

using Rows = std::vector<std::vector<std::string>>;
using tv::CraftRecipe;

// Rows run from top to bottom, and "" marks a cell that must stay empty. The output may carry a
// count after a space, as in "default:stick 4"; without one it is a single item.
CraftRecipe shaped(std::string output, Rows rows) {
    CraftRecipe r;
    r.type = CraftRecipe::Type::shaped;
    r.output = std::move(output);
    r.recipe = std::move(rows);
    return r;
}

// The input goes into items, because a cooking recipe has no grid and leaves recipe empty.
CraftRecipe cooking(std::string input, std::string output) {
    CraftRecipe r;
    r.type = CraftRecipe::Type::cooking;
    r.items = {std::move(input)};
    r.output = std::move(output);
    return r;  // the engine's default cooking time
}

// A fuel has no output. It only says how long one item burns.
CraftRecipe fuel(std::string item, double seconds) {
    CraftRecipe r;
    r.type = CraftRecipe::Type::fuel;
    r.items = {std::move(item)};
    r.burntime = seconds;
    return r;
}

// Five recipes for each of six materials, 30 in all: pick, shovel, two axes and sword.
std::vector<CraftRecipe> tool_recipes() {
    // Tool name suffix, then ingredient. The group entries accept any member of the group, while
    // the others ask for that exact item.
    const std::pair<const char*, const char*> materials[] = {
        {"wood", "group:wood"},
        {"stone", "group:stone"},
        {"steel", "default:steel_ingot"},
        {"bronze", "default:bronze_ingot"},
        {"mese", "default:mese_crystal"},
        {"diamond", "default:diamond"},
    };
    const std::string S = "group:stick";
    std::vector<CraftRecipe> out;
    for (auto [m, material] : materials) {
        // Turned into std::string so that the names can be joined with +, which two character
        // pointers do not allow. The row {"wood", "group:wood"} gives default:pick_wood and its
        // siblings.
        std::string M = material, n = m;
        out.push_back(shaped("default:pick_" + n, {{M, M, M}, {"", S, ""}, {"", S, ""}}));
        out.push_back(shaped("default:shovel_" + n, {{M}, {S}, {S}}));
        // The axe is registered twice, as mirror images, so that the head may point to either
        // side.
        out.push_back(shaped("default:axe_" + n, {{M, M}, {M, S}, {"", S}}));
        out.push_back(shaped("default:axe_" + n, {{M, M}, {S, M}, {S, ""}}));
        out.push_back(shaped("default:sword_" + n, {{M}, {M}, {S}}));
    }
    return out;
}

// Each row gives a pair of recipes that undo each other, so packing and unpacking loses nothing.
// Nine coal lumps make one coalblock, and one coalblock gives "default:coal_lump 9".
std::vector<CraftRecipe> storage_recipes() {
    const std::pair<const char*, const char*> blocks[] = {
        {"default:coalblock", "default:coal_lump"},
        {"default:steelblock", "default:steel_ingot"},
        {"default:copperblock", "default:copper_ingot"},
        {"default:bronzeblock", "default:bronze_ingot"},
        {"default:goldblock", "default:gold_ingot"},
        {"default:diamondblock", "default:diamond"},
        {"default:mese", "default:mese_crystal"},
        {"default:obsidian", "default:obsidian_shard"},
        {"default:snowblock", "default:snow"},
    };
    std::vector<CraftRecipe> out;
    for (auto [block, unit] : blocks) {
        std::string u = unit;
        out.push_back(shaped(block, {{u, u, u}, {u, u, u}, {u, u, u}}));
        out.push_back(shaped(u + " 9", {{block}}));
    }
    return out;
}

// Blocks and everyday items with fixed patterns. Some come with their reverse: four bricks make a
// brick block and the block gives four back, and four items of group:sand make a sandstone that
// returns four default:sand, whichever sand went in.
std::vector<CraftRecipe> block_recipes() {
    // W, S and ST are groups, so any wood, stick or stone fits, while steel is one particular
    // item.
    const std::string W = "group:wood", S = "group:stick", ST = "group:stone", steel = "default:steel_ingot";
    const std::string sand = "group:sand", ss = "default:sandstone", lump = "default:clay_lump";
    // Here brick is the clay_brick item, not the default:brick block made from four of them.
    const std::string brick = "default:clay_brick", paper = "default:paper", mese = "default:mese_crystal";
    const std::string obs = "default:obsidian", stone = "default:stone", dstone = "default:desert_stone";
    return {
        shaped("default:wood 4", {{"default:tree"}}),
        shaped("default:junglewood 4", {{"default:jungletree"}}),
        shaped("default:pinewood 4", {{"default:pinetree"}}),
        shaped("default:stick 4", {{W}}),
        shaped("default:fence_wood 2", {{S, S, S}, {S, S, S}}),
        shaped("default:sign_wall", {{W, W, W}, {W, W, W}, {"", S, ""}}),
        shaped("default:torch 4", {{"default:coal_lump"}, {S}}),
        shaped("default:rail 15", {{steel, "", steel}, {steel, S, steel}, {steel, "", steel}}),
        shaped("default:chest", {{W, W, W}, {W, "", W}, {W, W, W}}),
        shaped("default:chest_locked", {{W, W, W}, {W, steel, W}, {W, W, W}}),
        shaped("default:furnace", {{ST, ST, ST}, {ST, "", ST}, {ST, ST, ST}}),
        shaped("default:sandstone", {{sand, sand}, {sand, sand}}),
        shaped("default:sand 4", {{ss}}),
        shaped("default:sandstonebrick 4", {{ss, ss}, {ss, ss}}),
        shaped("default:clay", {{lump, lump}, {lump, lump}}),
        shaped("default:brick", {{brick, brick}, {brick, brick}}),
        shaped("default:clay_brick 4", {{"default:brick"}}),
        shaped("default:paper", {{"default:papyrus", "default:papyrus", "default:papyrus"}}),
        shaped("default:book", {{paper}, {paper}, {paper}}),
        shaped("default:bookshelf", {{W, W, W}, {"default:book", "default:book", "default:book"}, {W, W, W}}),
        shaped("default:ladder", {{S, "", S}, {S, S, S}, {S, "", S}}),
        shaped("default:mese_crystal_fragment 9", {{mese}}),
        shaped("default:meselamp 1", {{"", mese, ""}, {mese, "default:glass", mese}}),
        shaped("default:obsidianbrick 4", {{obs, obs}, {obs, obs}}),
        shaped("default:stonebrick 4", {{stone, stone}, {stone, stone}}),
        shaped("default:desert_stonebrick 4", {{dstone, dstone}, {dstone, dstone}}),
    };
}

// The recipes without a pattern. Cooking and fuel entries may name a group, which covers its
// members with one line.
std::vector<CraftRecipe> other_recipes() {
    CraftRecipe bronze;
    // Shapeless, so the ingredients are listed in items and their places in the grid do not
    // matter. One steel and one copper ingot give one bronze ingot.
    bronze.type = CraftRecipe::Type::shapeless;
    bronze.output = "default:bronze_ingot";
    bronze.items = {"default:steel_ingot", "default:copper_ingot"};

    CraftRecipe repair;
    // This entry names neither items nor output, as it stands for the repair of tools in general
    // and not for one particular tool.
    repair.type = CraftRecipe::Type::toolrepair;
    repair.additional_wear = -0.02;

    // Fuel values are burn times in seconds. A coalblock burns 370, slightly more than the 360 of
    // the nine lumps it is made from, so packing coal pays off.
    return {
        bronze,
        repair,
        cooking("group:sand", "default:glass"),
        cooking("default:obsidian_shard", "default:obsidian_glass"),
        cooking("default:cobble", "default:stone"),
        cooking("default:mossycobble", "default:stone"),
        cooking("default:desert_cobble", "default:desert_stone"),
        cooking("default:iron_lump", "default:steel_ingot"),
        cooking("default:copper_lump", "default:copper_ingot"),
        cooking("default:gold_lump", "default:gold_ingot"),
        cooking("default:clay_lump", "default:clay_brick"),
        fuel("group:tree", 30),
        fuel("default:junglegrass", 2),
        fuel("group:leaves", 1),
        fuel("default:cactus", 15),
        fuel("default:papyrus", 1),
        fuel("default:bookshelf", 30),
        fuel("default:fence_wood", 15),
        fuel("default:ladder", 5),
        fuel("group:wood", 7),
        fuel("default:lava_source", 60),
        fuel("default:torch", 4),
        fuel("default:sign_wall", 10),
        fuel("default:chest", 30),
        fuel("default:chest_locked", 30),
        fuel("default:nyancat", 1),
        fuel("default:nyancat_rainbow", 1),
        fuel("default:sapling", 10),
        fuel("default:apple", 3),
        fuel("default:coal_lump", 40),
        fuel("default:coalblock", 370),
        fuel("default:junglesapling", 10),
        fuel("default:pine_sapling", 10),
        fuel("default:grass_1", 2),
    };
}

}  // namespace

// Every recipe of the base game, in registration order.
std::vector<tv::CraftRecipe> base_recipes() {
    std::vector<CraftRecipe> all;
    // The parts are joined in the order tools, storage, blocks, others. The elements of a braced
    // list are const, so each part is copied.
    for (auto part : {tool_recipes(), storage_recipes(), block_recipes(), other_recipes()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void load_crafting(tv::Server& server) {
    // Every call to base_recipes builds a new vector, which lives until the loop ends. Moving the
    // recipes out of it therefore takes nothing from other callers.
    for (CraftRecipe& r : base_recipes()) server.registry().register_craft(std::move(r));
}

}  // namespace default_
