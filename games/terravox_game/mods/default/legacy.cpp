// Names of nodes and items from older worlds, resolved to today's base nodes.
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

void load_legacy(tv::Server& server) {
    const std::pair<const char*, const char*> old_names[] = {
        {"default:steel_rail", "default:rail"},
        {"default:wooden_fence", "default:fence_wood"},
        {"default:lump_of_coal", "default:coal_lump"},
        {"default:lump_of_iron", "default:iron_lump"},
        {"default:lump_of_clay", "default:clay_lump"},
        {"default:scorched_stuff", "default:dry_shrub"},
    };
    for (auto [old_name, name] : old_names) server.registry().register_alias(old_name, name);
}

}  // namespace default_
