// The package's load: its copy of the framework, the beehive, the horse prototypes, the
// animals in order with their items, and the load notice.
#include "mods/herdkin/init.h"

namespace herdkin {

void register_beehive(tv::Server&);
void register_animals(tv::Server&);

void register_mob(tv::Server& s, const std::string& name, creatures::MobDef def) {
    creatures::register_mob(s, name, std::move(def));
}

void register_spawn(tv::Server& s, const std::string& name, std::vector<std::string> nodes, int max_light,
                    int min_light, int chance, int active_object_count, int max_height) {
    creatures::register_spawn(s, name, std::move(nodes), max_light, min_light, chance, active_object_count,
                              max_height);
}

void give_or_drop(tv::Server& s, tv::Player& p, const tv::ItemStack& stack) {
    tv::ItemStack left = p.inventory().add_item("main", stack);
    if (!left.empty()) s.add_item(p.pos(), left);
}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "herdkin";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.init = [](tv::Server& s) {
        register_beehive(s);
        register_animals(s);
        if (s.settings().has("log_mods")) s.log(tv::LogLevel::action, "herdkin loaded");
    };
    return def;
}

}  // namespace herdkin
