/*
 * Supplies rule sets from two places: fixed presets, built on first use and then shared by
 * reference, and a named store held in the server's Core, which get_rules searches first.
 */
#include "mods/duroruze/duroruze/src/presets.h"
#include "mods/duroruze/duroruze/src/core.h"

namespace sparvel {

namespace rules {

const RuleSet& default_() {
    static const RuleSet set{
        {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1},
        {1, 1, 0}, {-1, 1, 0}, {0, 1, 1}, {0, 1, -1},
        {1, -1, 0}, {-1, -1, 0}, {0, -1, 1}, {0, -1, -1},
    };
    return set;
}

const RuleSet& flat() {
    static const RuleSet set{{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    return set;
}

RuleSet buttonlike_get(const tv::Node& node) {
    tv::Pos dir{1, 0, 0};
    switch (node.param2) {
    case 0: dir = {0, 0, 1}; break;
    case 2: dir = {0, 0, -1}; break;
    case 3: dir = {-1, 0, 0}; break;
    default: break;   // 1, and every value above 3 (the receiver relay sits towards +x then)
    }
    // For param2 0 this gives {0, 0, 1} and {0, 0, 2}.
    return RuleSet{{dir.x, dir.y, dir.z}, {2 * dir.x, 2 * dir.y, 2 * dir.z}};
}

}  // namespace rules

void add_rules(tv::Server& s, const std::string& name, RuleSet rules) {
    // Adding a name again replaces its earlier set.
    core(s).named_rules[name] = std::move(rules);
}

const RuleSet* get_rules(tv::Server& s, const std::string& name) {
    auto& store = core(s).named_rules;
    auto it = store.find(name);
    if (it != store.end()) return &it->second;
    if (name == "default") return &rules::default_();
    if (name == "flat") return &rules::flat();
    // A name that is neither stored nor a preset gives null, so callers must check the result.
    return nullptr;
}

}  // namespace sparvel
