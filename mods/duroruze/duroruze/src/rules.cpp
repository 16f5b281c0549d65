/*
 * Builds, compares and rotates sets of connection offsets, and turns a conductor's state from a
 * node name into a number and binary text. Two numberings count from 1: metarules by their place
 * in a nested set, which rule2bit returns as the path's bit, and bits from the right end of the
 * state text.
 */
#include "mods/duroruze/duroruze/src/rules.h"
#include <stdexcept>
#include "engine/core/serialize.h"
#include "engine/core/value.h"

namespace sparvel {

RuleSet RuleSet::flat(std::vector<Rule> r) {
    RuleSet s;
    s.rules = std::move(r);
    return s;
}

// The flat list is filled before m is moved away. A rule held by two metarules stands in it twice,
// and an empty m gives a set that counts as flat.
RuleSet RuleSet::nested(std::vector<std::vector<Rule>> m) {
    RuleSet s;
    for (const auto& metarule : m) s.rules.insert(s.rules.end(), metarule.begin(), metarule.end());
    s.meta = std::move(m);
    return s;
}

bool operator==(const Rule& a, const Rule& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.name == b.name && cmpSpecial(a, b);
}

bool operator==(const RuleSet& a, const RuleSet& b) {
    return a.rules == b.rules && a.meta == b.meta;
}

bool cmpSpecial(const Rule& r1, const Rule& r2) {
    return r1.sx == r2.sx && r1.sy == r2.sy && r1.sz == r2.sz;
}

Rule invertRule(const Rule& r) {
    Rule out(-r.x, -r.y, -r.z);
    out.sx = r.sx;
    out.sy = r.sy;
    out.sz = r.sz;
    return out;
}

const std::vector<Rule>& flattenrules(const RuleSet& allrules) { return allrules.rules; }

// The first metarule holding the rule wins: found in the second, it gives 2. A flat set answers 1
// without checking that it holds the rule.
std::optional<int> rule2bit(const Rule* findrule, const RuleSet& allrules) {
    if (!allrules.is_nested() || !findrule) return 1;
    for (size_t m = 0; m < allrules.meta.size(); ++m)
        for (const Rule& r : allrules.meta[m])
            if (same_rule(r, *findrule)) return int(m + 1);
    return std::nullopt;
}

std::optional<int> rule2metaindex(const Rule& findrule, const RuleSet& allrules) {
    if (!allrules.is_nested()) return std::nullopt;
    return rule2bit(&findrule, allrules);
}

// The result refers into allrules, which must outlive it; the static empty list serves unknown
// rules.
const std::vector<Rule>& rule2meta(const Rule* findrule, const RuleSet& allrules) {
    static const std::vector<Rule> none;
    if (!allrules.is_nested() || !findrule) return allrules.rules;
    auto m = rule2bit(findrule, allrules);
    return m ? allrules.meta[*m - 1] : none;
}

namespace {

// Turns offset and special fields alike; the name is not carried.
template <class Turn>
RuleSet rotate(const RuleSet& rules, Turn turn) {
    RuleSet out;
    out.rules.reserve(rules.rules.size());
    for (const Rule& r : rules.rules) {
        Rule t;
        turn(r.x, r.y, r.z, t.x, t.y, t.z);
        // Special fields turn only when sx is set; a missing sy or sz counts as 0 and comes out
        // set.
        if (r.sx) {
            int a, b, c;
            turn(*r.sx, r.sy.value_or(0), r.sz.value_or(0), a, b, c);
            t.sx = a;
            t.sy = b;
            t.sz = c;
        }
        out.rules.push_back(std::move(t));
    }
    return out;
}

}  // namespace

// A quarter turn about y: (1, 0, 0) becomes (0, 0, 1), and rotate_rules_left undoes it.
RuleSet rotate_rules_right(const RuleSet& rules) {
    return rotate(rules, [](int x, int y, int z, int& a, int& b, int& c) { a = -z; b = y; c = x; });
}
RuleSet rotate_rules_left(const RuleSet& rules) {
    return rotate(rules, [](int x, int y, int z, int& a, int& b, int& c) { a = z; b = y; c = -x; });
}
// A quarter turn about z: (1, 0, 0) becomes (0, 1, 0), and rotate_rules_up undoes it.
RuleSet rotate_rules_down(const RuleSet& rules) {
    return rotate(rules, [](int x, int y, int z, int& a, int& b, int& c) { a = -y; b = x; c = z; });
}
RuleSet rotate_rules_up(const RuleSet& rules) {
    return rotate(rules, [](int x, int y, int z, int& a, int& b, int& c) { a = y; b = -x; c = z; });
}

std::string states_error(const std::string& nodename, const std::vector<std::string>& states) {
    tv::Table t;
    for (const auto& s : states) t.push(s);
    return nodename + " doesn't mention itself in " + tv::dump(tv::Value(std::move(t)));
}

int getstate(const std::string& nodename, const std::vector<std::string>& states) {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i] == nodename) return int(i + 1);
    throw std::runtime_error(states_error(nodename, states));
}

// The third state has index 2 and gives "10". Leading zeros are not written, which is why get_bit
// takes a bit beyond the text as unset.
std::string getbinstate(const std::string& nodename, const std::vector<std::string>& states) {
    return dec2bin(getstate(nodename, states) - 1);
}

bool get_bit(const std::string& text, int bit) {
    if (bit < 1 || size_t(bit) > text.size()) return false;
    return text[text.size() - size_t(bit)] == '1';
}

namespace {
long long bin2dec(const std::string& text) {
    long long n = 0;
    for (char c : text) n = n * 2 + (c == '1' ? 1 : 0);
    return n;
}
}  // namespace

// Adding or subtracting the power is right only because the bit's present value is checked first.
// Setting bit 3 of "1" gives 1 + 4, "101"; clearing it in "100" gives "0".
std::string set_bit(const std::string& text, int bit, const std::string& value) {
    if (bit < 1 || bit > 62) return text;
    bool set = get_bit(text, bit);
    long long power = 1LL << (bit - 1);
    if (value == "1" && !set) return dec2bin(bin2dec(text) + power);
    if (value == "0" && set) return dec2bin(bin2dec(text) - power);
    return text;
}

}  // namespace sparvel

// Each lowest bit goes in front of the later ones: 6 yields 0, 1, 1 and so "110". Zero needs its
// own case, as the loop would leave the text empty.
std::string dec2bin(long long n) {
    if (n <= 0) return "0";
    std::string out;
    while (n > 0) {
        out.insert(out.begin(), char('0' + (n & 1)));
        n >>= 1;
    }
    return out;
}
