// Papyrus: it can be stood on and lets sunlight through; the rest stays the base game's.
#include "mods/wildrove/modules.h"

namespace wildrove {

void load_papyrus(tv::Server& server) {
    server.registry().override_node("default:papyrus", [](tv::NodeDef& d) {
        d.walkable = true;
        d.sunlight_propagates = true;
    });
}

}  // namespace wildrove
