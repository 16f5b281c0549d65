#include "mods/duroruze/duroruze/init.h"
#include "engine/server/server.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze/src/core.h"
#include "mods/duroruze/duroruze/src/wires.h"

namespace duroruze {

namespace {

// The core's modules, in load order: settings and presets are constants; the queue
// reads its file; the network and receptor entries register their queue functions; the
// wires' reshaping hook is registered before the services so that it runs first.
void init(tv::Server& s) {
    sparvel::core(s);
    sparvel::queue::init(s);
    sparvel::register_network_functions(s);
    sparvel::register_receptor_functions(s);
    s.console("[OK] Duroruze");
    sparvel::register_wires(s);
    sparvel::register_services(s);
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "duroruze";
    def.folder = TV_PACKAGE_DIR;
    def.init = init;
    // The wire recipes depend on whether the base game has the mese ore.
    def.optional_depends = {"default"};
    return def;
}

}  // namespace duroruze
