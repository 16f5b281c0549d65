/*
 * Supplies a package whose init registers nothing, with operations that ignore their arguments.
 */
#include "mods/packbar/init.h"

namespace packbar {

// The form is dropped here, so a caller cannot count on it being shown.
void set_inventory_formspec(tv::Server&, tv::Player&, const std::string&) {}
void register_button(tv::Server&, tv::Player&, const std::string&, const std::string&) {}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "packbar";
    def.folder = TV_PACKAGE_DIR;
    def.init = [](tv::Server&) {};
    return def;
}

}  // namespace packbar
