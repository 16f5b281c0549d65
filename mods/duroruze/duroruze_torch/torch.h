#pragma once
// The inverter torch's rules, by the side it is attached to (its state byte).
#include <vector>
#include "engine/core/node.h"
#include "mods/duroruze/duroruze/src/rules.h"

namespace duroruze_torch {

sparvel::RuleSet torch_get_output_rules(const tv::Node& node);
// The two positions it reads, as offsets.
std::vector<sparvel::Rule> torch_get_input_rules(const tv::Node& node);

}  // namespace duroruze_torch
