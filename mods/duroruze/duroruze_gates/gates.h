#pragma once
// The logic gates: flat chips whose output side follows their inputs.
#include <string>
#include <vector>

namespace duroruze_gates {

// The kinds, in the order of the global list of gates.
const std::vector<std::string>& gates();

// The `duroruze_gate` field of a gate's node definition.
struct GateField {
    std::string kind;
};

std::string gate_name(const std::string& kind, bool on);

}  // namespace duroruze_gates
