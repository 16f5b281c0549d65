/*
 * Builds the package definition whose init step runs load_overworld on the server. The two
 * register functions only forward to the creatures package, and load_overworld passes them on as
 * function pointers.
 */
#include "mods/nokt/init.h"
#include "mods/nokt/themed.h"

namespace nokt {

void load_overworld(tv::Server&);

void register_mob(tv::Server& s, const std::string& name, creatures::MobDef def) {
    creatures::register_mob(s, name, std::move(def));
}

void register_spawn(tv::Server& s, const std::string& name, std::vector<std::string> nodes, int max_light,
                    int min_light, int chance, int active_object_count, int max_height) {
    creatures::register_spawn(s, name, std::move(nodes), max_light, min_light, chance, active_object_count,
                              max_height);
}

// The parameter hides the namespace's function of the same name, so the lambda captures the loader
// the caller passed.
tv::PackageDef themed_package(const char* name, const char* folder, void (*load_overworld)(tv::Server&)) {
    tv::PackageDef def;
    def.name = name;
    def.folder = folder;
    def.depends = {"default"};
    def.init = [load_overworld](tv::Server& s) { load_overworld(s); };
    return def;
}

tv::PackageDef package() { return themed_package("nokt", TV_PACKAGE_DIR, load_overworld); }

}  // namespace nokt
