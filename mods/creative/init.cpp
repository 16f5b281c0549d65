/*
 * Defines a package whose form handler returns false for whatever fields arrive, next to a
 * set_creative_formspec with an empty body.
 */
#include "mods/creative/init.h"

namespace creative {

void set_creative_formspec(tv::Server&, tv::Player&, int, int) {}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "creative";
    def.folder = TV_PACKAGE_DIR;
    def.init = [](tv::Server& server) {
        server.register_on_player_receive_fields(
            [](tv::Server&, tv::Player&, const std::string&, const tv::Fields&) { return false; });
    };
    return def;
}

}  // namespace creative
