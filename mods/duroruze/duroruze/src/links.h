#pragma once
// Allocation-free forms of the link walks that propagation runs in its inner loops.
#include "mods/duroruze/duroruze/src/core.h"

namespace sparvel {

// fn(ir) for each input rule of `at_input` (the node at output + rule) that points back
// to output and is special-compatible with rule, in order; stops when fn gives true.
template <class F>
bool each_input_back(Core& c, tv::Server& s, tv::Pos output, const Rule& rule, const tv::Node& at_input, F&& fn) {
    const RuleSet* in = input_rules(device_info(c, s, at_input.name), at_input);
    if (!in) return false;
    tv::Pos input = addPosRule(output, rule);
    for (const Rule& ir : in->rules)
        if (addPosRule(input, ir) == output && special_compatible(ir, rule) && fn(ir)) return true;
    return false;
}

// fn(orule) for each output rule of `at_output` (the node at input + rule) that points
// back to input and is special-compatible with rule, in order; stops when fn gives true.
template <class F>
bool each_output_back(Core& c, tv::Server& s, tv::Pos input, const Rule& rule, const tv::Node& at_output, F&& fn) {
    const RuleSet* out = output_rules(device_info(c, s, at_output.name), at_output);
    if (!out) return false;
    tv::Pos output = addPosRule(input, rule);
    for (const Rule& orule : out->rules)
        if (addPosRule(output, orule) == input && special_compatible(orule, rule) && fn(orule)) return true;
    return false;
}

// Whether the neighbour at pos + rule feeds pos through one of its output rules.
bool powers_from(tv::Server& s, Core& c, tv::Pos pos, const Rule& rule);

}  // namespace sparvel
