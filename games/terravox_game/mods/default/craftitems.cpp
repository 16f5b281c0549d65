// Craft items: lumps, ingots, crystals and the things crafted from plants.
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

namespace {

// One row of the table below, with just the fields that differ between these items. The pointers
// refer to string literals, which last as long as the program.
struct Item {
    const char* name;
    const char* description;
    const char* image;
    // The default lets a row leave its groups out.
    tv::Groups groups = {};
};

// The groups are what other code matches on: recipes ask for group:stick, and the bookshelf checks
// for book. Dropping one here would break those uses without any error in this table.
const Item items[] = {
    {"default:stick", "Stick", "default_stick.png", {{"stick", 1}}},
    {"default:paper", "Paper", "default_paper.png"},
    {"default:book", "Book", "default_book.png", {{"book", 1}}},
    {"default:coal_lump", "Coal Lump", "default_coal_lump.png", {{"coal", 1}}},
    {"default:iron_lump", "Iron Lump", "default_iron_lump.png"},
    {"default:copper_lump", "Copper Lump", "default_copper_lump.png"},
    {"default:gold_lump", "Gold Lump", "default_gold_lump.png"},
    {"default:mese_crystal", "Mese Crystal", "default_mese_crystal.png"},
    {"default:mese_crystal_fragment", "Mese Crystal Fragment", "default_mese_crystal_fragment.png"},
    {"default:diamond", "Diamond", "default_diamond.png"},
    {"default:clay_lump", "Clay Lump", "default_clay_lump.png"},
    {"default:steel_ingot", "Steel Ingot", "default_steel_ingot.png"},
    {"default:copper_ingot", "Copper Ingot", "default_copper_ingot.png"},
    {"default:bronze_ingot", "Bronze Ingot", "default_bronze_ingot.png"},
    {"default:gold_ingot", "Gold Ingot", "default_gold_ingot.png"},
    {"default:clay_brick", "Clay Brick", "default_clay_brick.png"},
    {"default:obsidian_shard", "Obsidian Shard", "default_obsidian_shard.png"},
};

}  // namespace

// Copies each row into a full item definition; fields not set here keep the defaults of ItemDef.
void load_craftitems(tv::Server& server) {
    for (const Item& i : items) {
        tv::ItemDef d;
        d.name = i.name;
        d.description = i.description;
        d.inventory_image = i.image;
        d.groups = i.groups;
        // The definition may be moved away because every round starts with a fresh one.
        server.registry().register_craftitem(std::move(d));
    }
}

}  // namespace default_
