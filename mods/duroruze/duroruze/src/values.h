#pragma once
// Rules as table values (queue parameters, overwrite checks, the queue file), and the
// one-sided table comparison the queue's overwrite rule uses.
#include <optional>
#include <variant>
#include "engine/core/value.h"
#include "mods/duroruze/duroruze/src/rules.h"

namespace sparvel {

// The rule a signal enters a node by: none, one input rule, or (from the place service)
// a whole list of input rules.
using RuleName = std::variant<std::monostate, Rule, RuleSet>;
inline const Rule* rule_of(const RuleName& rn) { return std::get_if<Rule>(&rn); }

tv::Value to_value(const Rule& r);
tv::Value to_value(const RuleSet& s);
tv::Value to_value(const RuleName& rn);

// Readers for values that may come from a file: anything malformed gives nullopt.
std::optional<Rule> rule_from_value(const tv::Value& v);
std::optional<RuleSet> ruleset_from_value(const tv::Value& v);
std::optional<RuleName> rulename_from_value(const tv::Value& v);

inline tv::Value tablecopy(const tv::Value& t) { return t.deep_copy(); }
// Every entry of t1 equals (recursively) the entry of t2 under the same key; entries
// only t2 has are not looked at.
bool cmpAny(const tv::Value& t1, const tv::Value& t2);

}  // namespace sparvel
