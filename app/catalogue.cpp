/*
 * Builds the list of packages compiled into the program: the base game's mods, the duroruze family
 * and the other mods. Each included init.h belongs to one mod, and catalogue() calls that mod's
 * package() function and puts the result in a vector. The program's main hands the vector to the
 * server configuration as it stands, while benchmarks take it as a starting list, to which they
 * may add a package of their own and from which they name the ones they want. A new mod therefore
 * needs two edits here, its include and its entry in the list.
 */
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
#include "games/terravox_game/mods/bucket/init.h"
#include "games/terravox_game/mods/doors/init.h"
#include "games/terravox_game/mods/vessels/init.h"
#include "mods/duroruze/duroruze/init.h"
#include "mods/duroruze/duroruze_materials/init.h"
#include "mods/duroruze/duroruze_switch/init.h"
#include "mods/duroruze/duroruze_walllever/init.h"
#include "mods/duroruze/duroruze_button/init.h"
#include "mods/duroruze/duroruze_receiver/init.h"
#include "mods/duroruze/duroruze_lamp/init.h"
#include "mods/duroruze/duroruze_lightstone/init.h"
#include "mods/duroruze/duroruze_noteblock/init.h"
#include "mods/duroruze/duroruze_powerplant/init.h"
#include "mods/duroruze/duroruze_solarpanel/init.h"
#include "mods/duroruze/duroruze_hydroturbine/init.h"
#include "mods/duroruze/duroruze_blinkyplant/init.h"
#include "mods/duroruze/duroruze_torch/init.h"
#include "mods/duroruze/duroruze_gates/init.h"
#include "mods/duroruze/duroruze_delayer/init.h"
#include "mods/duroruze/duroruze_insulated/init.h"
#include "mods/duroruze/duroruze_random/init.h"
#include "mods/duroruze/duroruze_extrawires/init.h"
#include "mods/duroruze/duroruze_doridovadadez/init.h"
#include "mods/duroruze/duroruze_mvps/init.h"
#include "mods/duroruze/duroruze_movestones/init.h"
#include "mods/duroruze/duroruze_commandblock/init.h"
#include "mods/duroruze/duroruze_pressureplates/init.h"
#include "mods/duroruze/duroruze_detector/init.h"
#include "mods/duroruze/duroruze_microcontroller/init.h"
#include "mods/emberwick/init.h"
#include "worlds/world/worldmods/terrakiln/init.h"
#include "mods/nokt/init.h"
#include "mods/nokt2/init.h"
#include "mods/herdkin/init.h"
#include "mods/wildrove/init.h"
#include "mods/packbar/init.h"
#include "mods/creative/init.h"
#include "mods/gearmail/init.h"
#include "mods/crafting/init.h"

namespace terravox {

// Builds a fresh vector on each call and keeps no state, so a caller owns its copy and may append
// to it, as the animal benchmark does with its plain package. The list is fixed when the program
// is built: choosing another world directory on the command line does not change it.
std::vector<tv::PackageDef> catalogue() {
    // The calls run from top to bottom, as the language orders the elements of a braced list.
    // Those elements are const, so the vector copies them and PackageDef has to stay copyable. The
    // underscore in default_ is needed because default is a C++ keyword.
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
        bucket::package(),
        doors::package(),
        vessels::package(),
        duroruze::package(),
        duroruze_materials::package(),
        duroruze_switch::package(),
        duroruze_walllever::package(),
        duroruze_button::package(),
        duroruze_receiver::package(),
        duroruze_lamp::package(),
        duroruze_lightstone::package(),
        duroruze_noteblock::package(),
        duroruze_powerplant::package(),
        duroruze_solarpanel::package(),
        duroruze_hydroturbine::package(),
        duroruze_blinkyplant::package(),
        duroruze_torch::package(),
        duroruze_gates::package(),
        duroruze_delayer::package(),
        duroruze_insulated::package(),
        duroruze_random::package(),
        duroruze_extrawires::package(),
        duroruze_doridovadadez::package(),
        duroruze_mvps::package(),
        duroruze_movestones::package(),
        duroruze_commandblock::package(),
        duroruze_pressureplates::package(),
        duroruze_detector::package(),
        duroruze_microcontroller::package(),
        emberwick::package(),
        terrakiln::package(),
        nokt::package(),
        nokt2::package(),
        herdkin::package(),
        wildrove::package(),
        packbar::package(),
        creative::package(),
        gearmail::package(),
        crafting::package(),
    };
}

}  // namespace terravox
