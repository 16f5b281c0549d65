#pragma once
// The base game's modules, run by init in this order.
#include "engine/server/server.h"

namespace default_ {

void load_functions(tv::Server&);
void load_nodes(tv::Server&);
void load_furnace(tv::Server&);
void load_tools(tv::Server&);
void load_craftitems(tv::Server&);
void load_crafting(tv::Server&);
void load_mapgen(tv::Server&);
void load_player(tv::Server&);
void load_trees(tv::Server&);
void load_aliases(tv::Server&);
void load_legacy(tv::Server&);

// Nodes that keep state in their metadata, one file each, registered by load_nodes.
void register_chest(tv::Server&);
void register_chest_locked(tv::Server&);
void register_bookshelf(tv::Server&);
void register_sign(tv::Server&);

// The forms of the chest and bookshelf, the same text for every node.
std::string chest_form();
std::string locked_chest_form(tv::Pos);
std::string bookshelf_form();

}  // namespace default_

namespace default_ {
std::vector<tv::CraftRecipe> base_recipes();
}
