#pragma once
// Rules: the connection offsets between neighbouring devices, and the rule-set, state
// and position helpers built on them. Pure: nothing here reads the map.
#include <optional>
#include <string>
#include <vector>
#include "engine/core/pos.h"

namespace sparvel {

struct Rule {
    int x = 0, y = 0, z = 0;
    std::string name;                    // port label ("A".."D"); empty: none
    std::optional<int> sx, sy, sz;       // special fields
    Rule() = default;
    Rule(int x_, int y_, int z_, std::string n = {}) : x(x_), y(y_), z(z_), name(std::move(n)) {}
    tv::Pos pos() const { return {x, y, z}; }
    bool has_special() const { return sx.has_value(); }
};

// A flat set (a list of rules) or a nested one (a list of metarules, one per path of a
// multi-state conductor). `rules` always holds every rule in order, so flattening costs
// nothing.
struct RuleSet {
    std::vector<Rule> rules;
    std::vector<std::vector<Rule>> meta;   // empty for a flat set

    RuleSet() = default;
    RuleSet(std::initializer_list<Rule> r) : rules(r) {}
    static RuleSet flat(std::vector<Rule> r);
    static RuleSet nested(std::vector<std::vector<Rule>> m);
    bool is_nested() const { return !meta.empty(); }
    bool empty() const { return rules.empty() && meta.empty(); }
    friend bool operator==(const RuleSet& a, const RuleSet& b);
};

bool operator==(const Rule& a, const Rule& b);   // offsets, name and special fields

// Equal special fields; an absent field equals only an absent one.
bool cmpSpecial(const Rule& r1, const Rule& r2);
// Rules that both carry sx link only when their special fields are equal.
inline bool special_compatible(const Rule& a, const Rule& b) {
    return !a.has_special() || !b.has_special() || cmpSpecial(a, b);
}
// Same offset and special fields (what the metarule lookups compare).
inline bool same_rule(const Rule& a, const Rule& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && cmpSpecial(a, b);
}

Rule invertRule(const Rule& r);                       // special fields kept, name dropped
inline tv::Pos addPosRule(tv::Pos p, const Rule& r) { return {p.x + r.x, p.y + r.y, p.z + r.z}; }
inline bool cmpPos(tv::Pos a, tv::Pos b) { return a == b; }

const std::vector<Rule>& flattenrules(const RuleSet& allrules);
// The path bit of a rule: 1 for a flat set or no rule; nullopt when no metarule holds it.
std::optional<int> rule2bit(const Rule* findrule, const RuleSet& allrules);
// The metarule holding the rule (from 1); nullopt for flat sets and unknown rules.
std::optional<int> rule2metaindex(const Rule& findrule, const RuleSet& allrules);
// The rules a signal entering by findrule goes on along.
const std::vector<Rule>& rule2meta(const Rule* findrule, const RuleSet& allrules);

// Rotations of a flat set (a nested set is taken flattened); names are dropped.
RuleSet rotate_rules_right(const RuleSet& rules);
RuleSet rotate_rules_left(const RuleSet& rules);
RuleSet rotate_rules_up(const RuleSet& rules);
RuleSet rotate_rules_down(const RuleSet& rules);

// State text of multi-state conductors.
int getstate(const std::string& nodename, const std::vector<std::string>& states);  // throws when missing
std::string getbinstate(const std::string& nodename, const std::vector<std::string>& states);
bool get_bit(const std::string& text, int bit = 1);
std::string set_bit(const std::string& text, int bit, const std::string& value);
// The text a conductor raises when its name is not among its own states.
std::string states_error(const std::string& nodename, const std::vector<std::string>& states);

}  // namespace sparvel

std::string dec2bin(long long n);
