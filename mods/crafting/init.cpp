/*
 * Describes the package to the server: its folder, its required and optional packages, and an init
 * callback that runs three module loaders.
 */
#include "mods/crafting/init.h"
#include "mods/crafting/modules.h"

namespace crafting {

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "crafting";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.optional_depends = {"gearmail"};
    def.init = [](tv::Server& server) {
        load_formspecs(server);
        load_creative(server);
        load_inventory(server);
    };
    return def;
}

}  // namespace crafting
