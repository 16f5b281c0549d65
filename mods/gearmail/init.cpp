/*
 * Describes the package to the server; its init registers the items before load_armor reads the
 * settings files, so recipes are built from the default ARMOR_MATERIALS.
 */
#include "mods/gearmail/init.h"

namespace armor {
void load_armor(tv::Server&);
}

namespace gearmail {

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = ARMOR_MOD_NAME;
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.optional_depends = {"bones", "packbar"};
    def.init = [](tv::Server& server) {
        armor::table(server).tunables = armor::Tunables{};
        armor::register_items(server);
        armor::load_armor(server);
    };
    return def;
}

}  // namespace gearmail
