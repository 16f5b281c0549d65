#include "games/terravox_game/mods/beds/init.h"

namespace beds {

void on_rightclick(tv::Server&, tv::Pos, tv::Player*) {}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "beds";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.init = [](tv::Server&) {};
    return def;
}

}  // namespace beds
