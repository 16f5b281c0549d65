/*
 * Describes the package to the engine and, when its init runs, fills the per-server table and then
 * loads the modules one after another. The table holds the leaf style and the biome switches, and
 * modules read it through table() and leaftype(). It has to be filled before the first module
 * loads.
 */
#include "mods/wildrove/init.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

Table& table(tv::Server& server) { return server.state<Table>(); }

// Set by the leaves module, so it is empty until load_leaves has run.
const std::string& leaftype(tv::Server& server) { return table(server).leaftype_drawtype; }

std::string schematic_path(tv::Server& server, const std::string& name) {
    return server.package_path("wildrove") + "/schematics/" + name + ".mts";
}

tv::PackageDef package(Tunables tunables) {
    tv::PackageDef def;
    def.name = "wildrove";
    def.folder = TV_PACKAGE_DIR;
    // It changes base nodes and clears the biomes and decorations of the packages before it.
    def.depends = {"default", "stairs", "farming", "flowers"};
    // After the fire package, whose trunk-to-charcoal cooking recipe ours replaces.
    def.optional_depends = {"fire", "emberwick", "terrakiln"};
    // Tunables are captured by value, as init can run after package() has returned.
    def.init = [tunables](tv::Server& server) {
        Table& t = table(server);
        // Starts from a fresh table, so nothing from an earlier fill stays behind.
        t = Table{};
        t.leaftype = tunables.leaftype;
        for (const auto& name : biome_switch_names) {
            auto it = tunables.switches.find(name);
            // A switch not given counts as 1, so the biome is on. Only names from
            // biome_switch_names are copied; another name in the tunables is dropped.
            t.switches[name] = it == tunables.switches.end() ? 1 : it->second;
        }
        load_plantlife(server);
        load_mushroom(server);
        load_onion(server);
        load_crystal(server);
        load_papyrus(server);
        load_flowers(server);
        load_water(server);
        load_dirt(server);
        load_leaves(server);
        load_wood(server);
        load_sapling(server);
        load_strawberry(server);
        load_fishing(server);
        load_extra(server);
        load_sealife(server);
        load_fences(server);
        load_gates(server);
        load_stairs(server);
        load_mapgen_v7n(server);
    };
    return def;
}

}  // namespace wildrove
