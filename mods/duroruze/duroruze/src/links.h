#pragma once
// Allocation-free forms of the link walks that propagation runs in its inner loops.
#include "mods/duroruze/duroruze/src/core.h"

namespace sparvel {

// fn(r) for each rule r of `rules` (those of the node at from + rule) that points back to
// from and is special-compatible with rule, in order; stops when fn gives true.
template <class F>
bool each_rule_back(const RuleSet* rules, tv::Pos from, const Rule& rule, F&& fn) {
    if (!rules) return false;
    tv::Pos at = addPosRule(from, rule);
    for (const Rule& r : rules->rules)
        if (addPosRule(at, r) == from && special_compatible(r, rule) && fn(r)) return true;
    return false;
}

// The input rules of `at_input` (the node at output + rule) that point back to output.
template <class F>
bool each_input_back(Core& c, tv::Server& s, tv::Pos output, const Rule& rule, const tv::Node& at_input, F&& fn) {
    return each_rule_back(input_rules(device_info(c, s, at_input.name), at_input), output, rule, fn);
}

// The output rules of `at_output` (the node at input + rule) that point back to input.
template <class F>
bool each_output_back(Core& c, tv::Server& s, tv::Pos input, const Rule& rule, const tv::Node& at_output, F&& fn) {
    return each_rule_back(output_rules(device_info(c, s, at_output.name), at_output), input, rule, fn);
}

// The same on nodes read by content id.
template <class F>
bool each_input_back(Core& c, tv::Server& s, tv::Pos output, const Rule& rule, tv::MapNode at_input, F&& fn) {
    return each_rule_back(input_rules(device_info(c, s, at_input.content), at_input.param2), output, rule, fn);
}
template <class F>
bool each_output_back(Core& c, tv::Server& s, tv::Pos input, const Rule& rule, tv::MapNode at_output, F&& fn) {
    return each_rule_back(output_rules(device_info(c, s, at_output.content), at_output.param2), input, rule, fn);
}

// Whether the neighbour at pos + rule feeds pos through one of its output rules.
bool powers_from(tv::Server& s, Core& c, tv::Pos pos, const Rule& rule);

}  // namespace sparvel
