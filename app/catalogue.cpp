#include "app/catalogue.h"
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/stairs/init.h"
#include "games/terravox_game/mods/flowers/init.h"
#include "games/terravox_game/mods/dye/init.h"
#include "games/terravox_game/mods/wool/init.h"
#include "games/terravox_game/mods/farming/init.h"
#include "games/terravox_game/mods/bones/init.h"
#include "games/terravox_game/mods/beds/init.h"
#include "games/terravox_game/mods/fire/init.h"
#include "mods/duroruze/duroruze/init.h"
#include "mods/nokt/init.h"
#include "mods/nokt2/init.h"

namespace terravox {

std::vector<tv::PackageDef> catalogue() {
    return {
        default_::package(),
        stairs::package(),
        flowers::package(),
        dye::package(),
        wool::package(),
        farming::package(),
        bones::package(),
        beds::package(),
        fire::package(),
        duroruze::package(),
        nokt::package(),
        nokt2::package(),
    };
}

}  // namespace terravox
