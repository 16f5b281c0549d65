/*
 * Answers whether two nodes are linked and whether a node has power, by matching rule offsets from
 * both ends. The link functions pair an output rule with an input rule that leads back. is_powered
 * looks outward, asking the neighbours through powers_from, while is_power_on and is_power_off
 * test the state of the node itself.
 */
#include "mods/duroruze/duroruze/src/core.h"
#include "mods/duroruze/duroruze/src/links.h"
#include "mods/duroruze/duroruze/src/network.h"

namespace sparvel {

// An output rule {1, 0, 0} at (0, 0, 0) links to a node at (1, 0, 0) only if that node has a
// compatible input rule {-1, 0, 0}. The first match in list order wins. With dug_outputrules
// given, the node at output is not read at all.
std::optional<Rule> rules_link(tv::Server& s, tv::Pos output, tv::Pos input, const RuleSet* dug_outputrules) {
    Core& c = core(s);
    const RuleSet* out = dug_outputrules;
    if (!out) out = get_any_outputrules(s, read_node(s, c, output));
    if (!out) return std::nullopt;
    const RuleSet* in = get_any_inputrules(s, read_node(s, c, input));
    if (!in) return std::nullopt;
    for (const Rule& orule : out->rules) {
        if (addPosRule(output, orule) != input) continue;
        for (const Rule& irule : in->rules)
            if (addPosRule(input, irule) == output && special_compatible(orule, irule)) return irule;
    }
    return std::nullopt;
}

bool rules_link_anydir(tv::Server& s, tv::Pos pos1, tv::Pos pos2) {
    return rules_link(s, pos1, pos2).has_value() || rules_link(s, pos2, pos1).has_value();
}

std::vector<Rule> rules_link_rule_all(tv::Server& s, tv::Pos output, const Rule& rule) {
    std::vector<Rule> out;
    Core& c = core(s);
    tv::Pos input = addPosRule(output, rule);
    // Returning false keeps the iteration going, so all matching rules are collected.
    each_input_back(c, s, output, rule, read_node(s, c, input), [&](const Rule& ir) { out.push_back(ir); return false; });
    return out;
}

std::vector<Rule> rules_link_rule_all_inverted(tv::Server& s, tv::Pos input, const Rule& rule) {
    std::vector<Rule> out;
    Core& c = core(s);
    tv::Pos output = addPosRule(input, rule);
    each_output_back(c, s, input, rule, read_node(s, c, output), [&](const Rule& orule) {
        // Inverted, the neighbour's rule is seen from input: its {-1, 0, 0} is returned as {1, 0,
        // 0}.
        out.push_back(invertRule(orule));
        return false;
    });
    return out;
}

bool powers_from(tv::Server& s, Core& c, tv::Pos pos, const Rule& rule) {
    tv::Pos output = addPosRule(pos, rule);
    tv::MapNode n = read_raw(s, c, output);
    DeviceInfo& info = device_info(c, s, n.content);
    if (!info.device) return false;
    return each_rule_back(output_rules(info, n.param2), pos, rule, [&](const Rule& orule) {
        // orule inverted is the rule from pos to the neighbour; inverted again it is orule
        Rule back = orule;
        back.name.clear();
        // A conductor must be on for this very rule, whereas an active receptor feeds whichever
        // output rule points back.
        return conductor_on(info, n.param2, &back) || info.receptor_on;
    });
}

bool is_powered(tv::Server& s, tv::Pos pos, const Rule* rule) {
    Core& c = core(s);
    tv::MapNode n = read_raw(s, c, pos);
    const RuleSet* in = input_rules(device_info(c, s, n.content), n.param2);
    if (!in) return false;
    // A given rule limits the test to that one direction and is not checked against the node's own
    // input rules.
    if (rule) return powers_from(s, c, pos, *rule);
    for (const Rule& r : in->rules)
        if (powers_from(s, c, pos, r)) return true;
    return false;
}

bool is_power_on(tv::Server& s, tv::Pos pos, const Rule* rulename) {
    tv::Node n = read_node(s, core(s), pos);
    return is_conductor_on(s, n, rulename) || is_receptor_on(s, n.name);
}

bool is_power_off(tv::Server& s, tv::Pos pos, const Rule* rulename) {
    tv::Node n = read_node(s, core(s), pos);
    return is_conductor_off(s, n, rulename) || is_receptor_off(s, n.name);
}

}  // namespace sparvel
