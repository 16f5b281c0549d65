/*
 * Helpers for device packages that swap a node's type, switch a source's outputs through the
 * network and fill in sound, recipe and package definitions.
 */
#include "mods/duroruze/duroruze/src/devices.h"
#include "mods/duroruze/duroruze/src/network.h"

namespace sparvel {

tv::SoundParams sound_at(tv::Pos pos) {
    tv::SoundParams sp;
    sp.pos = pos;
    return sp;
}

// The swap comes first, so the new type is already in place when the network is told. Working on a
// copy of the node keeps its state byte.
void switch_source(tv::Server& s, tv::Pos pos, const tv::Node& node, const std::string& name, bool on,
                   const RuleSet* rules) {
    tv::Node swapped = node;
    swapped.name = name;
    s.swap_node(pos, swapped);
    if (on) receptor_on(s, pos, rules);
    else receptor_off(s, pos, rules);
}

// The returned action owns its copy of the name, so it may outlive the caller's string.
EffectorAction swap_action(std::string name) {
    return [name = std::move(name)](tv::Server& s, tv::Pos pos, const tv::Node& node, const RuleName&) {
        tv::Node n = node;
        n.name = name;
        s.swap_node(pos, n);
    };
}

void register_shaped(tv::Server& s, std::string output, std::vector<std::vector<std::string>> rows) {
    tv::CraftRecipe r;
    r.output = std::move(output);
    r.recipe = std::move(rows);
    s.registry().register_craft(r);
}

tv::PackageDef device_package(std::string name, std::string folder, void (*init)(tv::Server&)) {
    tv::PackageDef def;
    def.name = std::move(name);
    def.folder = std::move(folder);
    def.depends = {"duroruze", "default"};
    def.init = init;
    return def;
}

}  // namespace sparvel
