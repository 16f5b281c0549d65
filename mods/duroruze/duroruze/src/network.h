#pragma once
// Link and power tests, and the propagation of signals through the network.
#include <optional>
#include <string>
#include <vector>
#include "engine/core/node.h"
#include "mods/duroruze/duroruze/src/values.h"

namespace tv { class Server; }

namespace sparvel {

// Link tests (an unloaded position reads as "ignore").
// The receiving input rule when output links to input; nullopt when it does not (or
// when either node has no rules on its side).
std::optional<Rule> rules_link(tv::Server& s, tv::Pos output, tv::Pos input, const RuleSet* dug_outputrules = nullptr);
bool rules_link_anydir(tv::Server& s, tv::Pos pos1, tv::Pos pos2);
std::vector<Rule> rules_link_rule_all(tv::Server& s, tv::Pos output, const Rule& rule);
std::vector<Rule> rules_link_rule_all_inverted(tv::Server& s, tv::Pos input, const Rule& rule);
bool is_powered(tv::Server& s, tv::Pos pos, const Rule* rule = nullptr);
bool is_power_on(tv::Server& s, tv::Pos pos, const Rule* rulename = nullptr);
bool is_power_off(tv::Server& s, tv::Pos pos, const Rule* rulename = nullptr);

// Entries for sources, called after the source has swapped itself. Without rules the
// default set is used and the action carries no overwrite check.
void receptor_on(tv::Server& s, tv::Pos pos, const RuleSet* rules = nullptr);
void receptor_off(tv::Server& s, tv::Pos pos, const RuleSet* rules = nullptr);
inline void receptor_on(tv::Server& s, tv::Pos pos, const RuleSet& rules) { receptor_on(s, pos, &rules); }
inline void receptor_off(tv::Server& s, tv::Pos pos, const RuleSet& rules) { receptor_off(s, pos, &rules); }

constexpr int DEFAULT_DEPTH = 2;
void turnon(tv::Server& s, tv::Pos pos, const Rule* rulename = nullptr, int recdepth = DEFAULT_DEPTH);
void turnoff(tv::Server& s, tv::Pos pos, const Rule* rulename = nullptr, int recdepth = DEFAULT_DEPTH);
bool connected_to_receptor(tv::Server& s, tv::Pos pos, const Rule* rulename = nullptr);

// One receptor search's visited entries: position and the metarule it was entered by.
struct Visited;
bool find_receptor_on(tv::Server& s, tv::Pos pos, Visited& visited, const Rule& rulename, int recdepth = DEFAULT_DEPTH);
bool find_receptor_on(tv::Server& s, tv::Pos pos, const Rule& rulename, int recdepth = DEFAULT_DEPTH);

// Effector notifications, queued.
void changesignal(tv::Server& s, tv::Pos pos, const tv::Node& node, const RuleName& rulename,
                  const std::string& newstate, int recdepth = DEFAULT_DEPTH);
void activate(tv::Server& s, tv::Pos pos, const tv::Node& node, const RuleName& rulename, int recdepth = DEFAULT_DEPTH);
void deactivate(tv::Server& s, tv::Pos pos, const tv::Node& node, const RuleName& rulename, int recdepth = DEFAULT_DEPTH);

// Queue functions "receptor_on", "receptor_off", "turnon", "turnoff", "change",
// "activate", "deactivate".
void register_network_functions(tv::Server& s);
void register_receptor_functions(tv::Server& s);

}  // namespace sparvel

// The four chip ports {a, b, c, d}; stores "real_portstates" at pos.
struct PortStates { bool a = false, b = false, c = false, d = false; };
PortStates legacy_update_ports(tv::Server& s, tv::Pos pos);
