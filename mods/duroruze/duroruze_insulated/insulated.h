#pragma once
// The insulated wire links only to the two nodes at its ends.
#include "engine/core/node.h"
#include "mods/duroruze/duroruze/src/rules.h"

namespace duroruze_insulated {
inline const std::string OFF = "duroruze_insulated:insulated_off";
inline const std::string ON = "duroruze_insulated:insulated_on";
}  // namespace duroruze_insulated

// Along x; state bytes 1 and 3 turn it along z.
sparvel::RuleSet insulated_wire_get_rules(const tv::Node& node);
