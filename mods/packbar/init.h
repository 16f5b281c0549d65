#pragma once
// The inventory-button package as far as this game has one: its two operations do nothing.
// Packages that find it present leave the player's inventory form to it.
#include <string>
#include "engine/server/package.h"
#include "engine/server/server.h"

namespace packbar {

tv::PackageDef package();

void set_inventory_formspec(tv::Server&, tv::Player&, const std::string& formspec);
void register_button(tv::Server&, tv::Player&, const std::string& name, const std::string& label);

}  // namespace packbar
