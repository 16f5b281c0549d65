// The optional "armor.conf" files. Until the settings-file runner is part of the engine the
// defaults stand.
#include "mods/gearmail/init.h"

namespace armor {

void read_settings_files(tv::Server&) {}

}  // namespace armor
