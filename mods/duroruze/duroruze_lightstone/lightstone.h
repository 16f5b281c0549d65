#pragma once
// Coloured blocks that glow while fed; never from the node above.
#include <string>

namespace tv { class Server; }

namespace sparvel {
// Registers "duroruze_lightstone:lightstone_" + name + "_off"/"_on" and the recipe.
void lightstone_add(tv::Server& s, const std::string& name, const std::string& base_item,
                    const std::string& texture_off, const std::string& texture_on);
}  // namespace sparvel
