/*
 * Describes the second package by giving the shared builder its own name, folder and loader.
 */
#include "mods/nokt2/init.h"
#include "mods/nokt/themed.h"

namespace nokt2 {

void load_overworld(tv::Server&);

tv::PackageDef package() { return nokt::themed_package("nokt2", TV_PACKAGE_DIR, load_overworld); }

}  // namespace nokt2
