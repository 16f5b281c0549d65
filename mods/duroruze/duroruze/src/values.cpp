/*
 * Turns circuit rules into plain table values and reads them back. The writers leave unset
 * optional fields out and the readers take a missing field as unset, so a rule keeps its meaning
 * on the round trip. A reader gives up at the first malformed rule instead of dropping it, and the
 * failure passes up from rule to rule set to rule name. The comparison at the end walks two such
 * tables, one-sidedly.
 */
#include "mods/duroruze/duroruze/src/values.h"
#include <cmath>

namespace sparvel {

tv::Value to_value(const Rule& r) {
    tv::Table t;
    t["x"] = r.x;
    t["y"] = r.y;
    t["z"] = r.z;
    if (!r.name.empty()) t["name"] = r.name;
    if (r.sx) t["sx"] = *r.sx;
    if (r.sy) t["sy"] = *r.sy;
    if (r.sz) t["sz"] = *r.sz;
    return tv::Value(std::move(t));
}

// A flat set becomes a list of rule tables, a nested one a list of such lists. An empty set
// becomes an empty table, which reads back as RuleSet{}.
tv::Value to_value(const RuleSet& s) {
    tv::Table t;
    if (s.is_nested()) {
        for (const auto& metarule : s.meta) {
            tv::Table m;
            for (const Rule& r : metarule) m.push(to_value(r));
            t.push(tv::Value(std::move(m)));
        }
    } else {
        for (const Rule& r : s.rules) t.push(to_value(r));
    }
    return tv::Value(std::move(t));
}

// No rule becomes nil, the value rulename_from_value turns back into no rule.
tv::Value to_value(const RuleName& rn) {
    if (auto* r = std::get_if<Rule>(&rn)) return to_value(*r);
    if (auto* s = std::get_if<RuleSet>(&rn)) return to_value(*s);
    return {};
}

namespace {

std::optional<int> whole(const tv::Value& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.as_number();
    // The size limit must be tested before the cast, since converting a double outside the range
    // of int is undefined. So -3.0 gives -3, while 2.5 and 1e10 are refused.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e9) return std::nullopt;
    return int(d);
}

// The outer optional tells whether the value is acceptable, the inner one whether there is a
// number: nil gives an outer holding an empty inner, 2 fills both, and 2.5 leaves the outer empty.
std::optional<std::optional<int>> optional_whole(const tv::Value& v) {
    if (v.is_nil()) return std::optional<int>{};
    auto n = whole(v);
    if (!n) return std::nullopt;
    return std::optional<int>(*n);
}

bool has_x(const tv::Value& v) { return v.is_table() && !v["x"].is_nil(); }

}  // namespace

std::optional<Rule> rule_from_value(const tv::Value& v) {
    if (!v.is_table()) return std::nullopt;
    auto x = whole(v["x"]), y = whole(v["y"]), z = whole(v["z"]);
    if (!x || !y || !z) return std::nullopt;
    Rule r(*x, *y, *z);
    const tv::Value& name = v["name"];
    if (name.is_string()) r.name = name.as_string();
    else if (!name.is_nil()) return std::nullopt;
    auto sx = optional_whole(v["sx"]), sy = optional_whole(v["sy"]), sz = optional_whole(v["sz"]);
    if (!sx || !sy || !sz) return std::nullopt;
    r.sx = *sx;
    r.sy = *sy;
    r.sz = *sz;
    return r;
}

std::optional<RuleSet> ruleset_from_value(const tv::Value& v) {
    if (!v.is_table()) return std::nullopt;
    const auto& list = v.as_table().list;
    if (list.empty()) return RuleSet{};
    // The first entry alone chooses the form. A rule list that turns up later among flat rules has
    // no x of its own, so rule_from_value refuses it and the whole read fails.
    if (has_x(list[0])) {
        std::vector<Rule> rules;
        for (const auto& e : list) {
            auto r = rule_from_value(e);
            if (!r) return std::nullopt;
            rules.push_back(std::move(*r));
        }
        return RuleSet::flat(std::move(rules));
    }
    std::vector<std::vector<Rule>> meta;
    for (const auto& m : list) {
        if (!m.is_table()) return std::nullopt;
        std::vector<Rule> metarule;
        for (const auto& e : m.as_table().list) {
            auto r = rule_from_value(e);
            if (!r) return std::nullopt;
            metarule.push_back(std::move(*r));
        }
        meta.push_back(std::move(metarule));
    }
    return RuleSet::nested(std::move(meta));
}

std::optional<RuleName> rulename_from_value(const tv::Value& v) {
    if (v.is_nil()) return RuleName{};
    if (has_x(v)) {
        auto r = rule_from_value(v);
        if (!r) return std::nullopt;
        return RuleName{*r};
    }
    auto s = ruleset_from_value(v);
    if (!s) return std::nullopt;
    return RuleName{*s};
}

// With t1 {x=1} and t2 {x=1, y=2} the result is true; swapped it is false, because y is compared
// with nil. An empty table matches every table, but no plain value.
bool cmpAny(const tv::Value& t1, const tv::Value& t2) {
    if (t1.is_table() != t2.is_table()) return false;
    if (!t1.is_table()) return t1 == t2;
    const tv::Table& a = t1.as_table();
    const tv::Table& b = t2.as_table();
    for (size_t i = 0; i < a.list.size(); ++i) {
        if (a.list[i].is_nil()) continue;   // a hole is no entry
        // Past the end of b the other side is nil, which a non-nil entry can't equal. The
        // conditional makes a temporary, and binding it to the reference keeps it alive for the
        // comparison below.
        const tv::Value& other = i < b.list.size() ? b.list[i] : tv::Value();
        if (!cmpAny(a.list[i], other)) return false;
    }
    for (const auto& [key, value] : a.fields) {
        if (value.is_nil()) continue;
        auto it = b.fields.find(key);
        if (!cmpAny(value, it == b.fields.end() ? tv::Value() : it->second)) return false;
    }
    return true;
}

}  // namespace sparvel
