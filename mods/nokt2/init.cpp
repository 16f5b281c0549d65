#include "mods/nokt2/init.h"

namespace nokt2 {

void load_overworld(tv::Server&);

void register_mob(tv::Server& s, const std::string& name, creatures::MobDef def) {
    creatures::register_mob(s, name, std::move(def));
}

void register_spawn(tv::Server& s, const std::string& name, std::vector<std::string> nodes, int max_light,
                    int min_light, int chance, int active_object_count, int max_height) {
    creatures::register_spawn(s, name, std::move(nodes), max_light, min_light, chance, active_object_count,
                              max_height);
}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "nokt2";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.init = [](tv::Server& s) { load_overworld(s); };
    return def;
}

}  // namespace nokt2
