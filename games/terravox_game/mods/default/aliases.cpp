// Short names for base items, as players type them.
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

// Registers the aliases with the server's item registry. A base item without a row here can be
// reached only by its full name as far as this function goes.
void load_aliases(tv::Server& server) {
    // Alias first, full item name second: "cobble" stands for "default:cobble". The loop below
    // passes them on in that order.
    const std::pair<const char*, const char*> aliases[] = {
        {"stone", "default:stone"}, {"cobble", "default:cobble"}, {"dirt", "default:dirt"},
        {"sand", "default:sand"}, {"gravel", "default:gravel"}, {"wood", "default:wood"},
        {"tree", "default:tree"}, {"leaves", "default:leaves"}, {"glass", "default:glass"},
        {"torch", "default:torch"}, {"chest", "default:chest"}, {"furnace", "default:furnace"},
        {"ladder", "default:ladder"}, {"sign_wall", "default:sign_wall"}, {"stick", "default:stick"},
        {"coal_lump", "default:coal_lump"}, {"steel_ingot", "default:steel_ingot"},
    };
    for (auto [alias, target] : aliases) server.registry().register_alias(alias, target);
}

}  // namespace default_
