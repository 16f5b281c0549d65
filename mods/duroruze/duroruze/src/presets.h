#pragma once
// Preset rule sets, the state words and the named rule store.
#include <string>
#include "engine/core/node.h"
#include "mods/duroruze/duroruze/src/rules.h"

namespace tv { class Server; }

namespace sparvel {

namespace state {
inline const std::string on = "on";
inline const std::string off = "off";
}  // namespace state

namespace rules {
// The four sides, then the sides one up, then the sides one down.
const RuleSet& default_();
// The four sides.
const RuleSet& flat();
// Output rules of a wall-mounted device from its facedir: the wall node one step in the
// facing direction and the node two steps out, where a receiver relay sits; facedir
// values above 3 face +x.
RuleSet buttonlike_get(const tv::Node& node);
}  // namespace rules

// The named store, shared with the presets ("default", "flat"): a stored name replaces
// a preset of that name here.
void add_rules(tv::Server& s, const std::string& name, RuleSet rules);
const RuleSet* get_rules(tv::Server& s, const std::string& name);

}  // namespace sparvel
