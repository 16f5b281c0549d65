// Rule math: no server needed.
#include <gtest/gtest.h>
#include "engine/core/serialize.h"
#include "engine/registry/registry.h"
#include "mods/duroruze/duroruze/sparvel.h"

using namespace sparvel;

namespace {

// Two crossing lines: group 1 runs along x and group 2 along z. Power entering by one group must
// not reach the other.
const RuleSet cross = RuleSet::nested({{{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, 0, -1}}});

// Reduces a set to its positions. Names and special fields are dropped, so tests that care about
// those check them separately.
std::vector<tv::Pos> offsets(const RuleSet& s) {
    std::vector<tv::Pos> out;
    for (const Rule& r : s.rules) out.push_back(r.pos());
    return out;
}

Rule special(int x, int y, int z, int sx, int sy, int sz) {
    Rule r(x, y, z);
    r.sx = sx;
    r.sy = sy;
    r.sz = sz;
    return r;
}

}  // namespace

TEST(Rules, DefaultAndFlatPresetsHoldTheOffsetsInOrder) {
    std::vector<tv::Pos> expected{{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {1, 1, 0}, {-1, 1, 0},
                                  {0, 1, 1}, {0, 1, -1}, {1, -1, 0}, {-1, -1, 0}, {0, -1, 1}, {0, -1, -1}};
    EXPECT_EQ(offsets(rules::default_()), expected);
    // The flat preset is the first four offsets of the default one; the other eight add a step up
    // or down.
    EXPECT_EQ(offsets(rules::flat()), std::vector<tv::Pos>(expected.begin(), expected.begin() + 4));
    EXPECT_FALSE(rules::default_().is_nested());
}

TEST(Rules, ButtonlikeRulesFollowTheFacing) {
    struct Case { uint8_t param2; tv::Pos wall, relay; };
    // Values 0 to 3 turn the button through +z, +x, -z and -x, and the relay lies twice as far out
    // as the wall. Values beyond 3 are not reduced modulo 4: 4 would then give +z like 0, but it
    // falls back to +x.
    const Case cases[] = {
        {0, {0, 0, 1}, {0, 0, 2}},   {1, {1, 0, 0}, {2, 0, 0}},   {2, {0, 0, -1}, {0, 0, -2}},
        {3, {-1, 0, 0}, {-2, 0, 0}}, {4, {1, 0, 0}, {2, 0, 0}},   {7, {1, 0, 0}, {2, 0, 0}},
        {23, {1, 0, 0}, {2, 0, 0}},  {255, {1, 0, 0}, {2, 0, 0}},
    };
    for (const auto& c : cases) {
        RuleSet r = rules::buttonlike_get(tv::Node("x", c.param2));
        EXPECT_EQ(offsets(r), (std::vector<tv::Pos>{c.wall, c.relay})) << int(c.param2);
    }
}

TEST(Rules, FlattenGivesTheSameListForFlatAndConcatenatesNested) {
    const RuleSet& d = rules::default_();
    // Comparing addresses shows that a flat set is returned by reference, without a copy.
    EXPECT_EQ(&flattenrules(d), &d.rules);
    EXPECT_EQ(offsets(cross), (std::vector<tv::Pos>{{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}}));
    EXPECT_TRUE(flattenrules(RuleSet{}).empty());
}

TEST(Rules, MetaruleLookups) {
    Rule x(1, 0, 0), z(0, 0, -1), up(0, 1, 0);
    // Bits count from 1 in the order of the groups, so x is in group 1 and -z in group 2. A rule
    // found in no group gives no value, while a null rule falls back to bit 1.
    EXPECT_EQ(rule2bit(&x, cross), 1);
    EXPECT_EQ(rule2bit(&z, cross), 2);
    EXPECT_EQ(rule2bit(&up, cross), std::nullopt);
    EXPECT_EQ(rule2bit(nullptr, cross), 1);
    EXPECT_EQ(rule2bit(&z, rules::default_()), 1);
    EXPECT_EQ(rule2metaindex(z, cross), 2);
    // A flat set has no groups and so no index, while rule2bit still answers 1 for it.
    EXPECT_EQ(rule2metaindex(x, rules::default_()), std::nullopt);
    EXPECT_EQ(rule2metaindex(up, cross), std::nullopt);
    EXPECT_EQ(offsets(RuleSet::flat(rule2meta(&z, cross))), (std::vector<tv::Pos>{{0, 0, 1}, {0, 0, -1}}));
    EXPECT_EQ(offsets(RuleSet::flat(rule2meta(nullptr, cross))).size(), 4u);
    EXPECT_TRUE(rule2meta(&up, cross).empty());
    // For a flat set the whole list comes back without looking for the rule: (0,1,0) is not among
    // the defaults, yet all 12 are returned. With the nested set above, the same rule gives an
    // empty list.
    EXPECT_EQ(rule2meta(&up, rules::default_()).size(), 12u);
    EXPECT_TRUE(rule2meta(&x, RuleSet{}).empty());
    // The special fields take part in the lookup; a name does not.
    RuleSet sp = RuleSet::nested({{special(1, 0, 0, 1, 0, 0)}, {{1, 0, 0}}});
    // Both groups have the offset (1,0,0), and the first also has special fields. The named rule
    // has none, so it passes over group 1 and is found in group 2 in spite of its name.
    Rule named(1, 0, 0, "C");
    EXPECT_EQ(rule2bit(&named, sp), 2);
    Rule s1 = special(1, 0, 0, 1, 0, 0);
    EXPECT_EQ(rule2bit(&s1, sp), 1);
}

TEST(Rules, Rotations) {
    struct Case { RuleSet (*turn)(const RuleSet&); tv::Pos in, out; };
    // Right maps (x,y,z) to (-z,y,x) and left maps it to (z,y,-x), so each undoes the other: left
    // turns (2,1,3) into (3,1,-2). Down maps to (-y,x,z) and up to (y,-x,z).
    const Case cases[] = {
        {rotate_rules_right, {1, 0, 0}, {0, 0, 1}},  {rotate_rules_right, {0, 0, 1}, {-1, 0, 0}},
        {rotate_rules_right, {-1, 0, 0}, {0, 0, -1}}, {rotate_rules_right, {0, 0, -1}, {1, 0, 0}},
        {rotate_rules_left, {1, 0, 0}, {0, 0, -1}},  {rotate_rules_left, {0, 0, -1}, {-1, 0, 0}},
        {rotate_rules_left, {-1, 0, 0}, {0, 0, 1}},  {rotate_rules_left, {0, 0, 1}, {1, 0, 0}},
        {rotate_rules_down, {1, 0, 0}, {0, 1, 0}},   {rotate_rules_down, {0, 1, 0}, {-1, 0, 0}},
        {rotate_rules_up, {1, 0, 0}, {0, -1, 0}},    {rotate_rules_up, {0, 1, 0}, {1, 0, 0}},
        {rotate_rules_right, {0, 1, 0}, {0, 1, 0}},  {rotate_rules_left, {2, 1, 3}, {3, 1, -2}},
    };
    for (const auto& c : cases) {
        RuleSet r = c.turn(RuleSet{{c.in.x, c.in.y, c.in.z}});
        ASSERT_EQ(r.rules.size(), 1u);
        EXPECT_EQ(r.rules[0].pos(), c.out) << c.in.x << "," << c.in.y << "," << c.in.z;
    }
    RuleSet named = rotate_rules_left(RuleSet{{1, 0, 0, "C"}});
    EXPECT_EQ(named.rules[0].pos(), (tv::Pos{0, 0, -1}));
    EXPECT_TRUE(named.rules[0].name.empty());
    // Special fields turn like an offset: right takes (1,2,3) to (-3,2,1). The name is lost in a
    // turn, as the case before shows.
    RuleSet sp = rotate_rules_right(RuleSet::flat({special(1, 0, 0, 1, 2, 3)}));
    EXPECT_EQ(sp.rules[0].sx, -3);
    EXPECT_EQ(sp.rules[0].sy, 2);
    EXPECT_EQ(sp.rules[0].sz, 1);
    // A nested set turns as its flattened rules.
    EXPECT_EQ(rotate_rules_right(cross).rules.size(), 4u);
    EXPECT_FALSE(rotate_rules_right(cross).is_nested());
}

TEST(Rules, InvertKeepsSpecialFieldsAndDropsTheName) {
    Rule r = special(1, -2, 3, 4, 5, 6);
    r.name = "A";
    // The offset is negated, but the special fields stay as they are, so both ends of a link can
    // still be compared by them.
    Rule inv = invertRule(r);
    EXPECT_EQ(inv.pos(), (tv::Pos{-1, 2, -3}));
    EXPECT_EQ(inv.sx, 4);
    EXPECT_EQ(inv.sz, 6);
    EXPECT_TRUE(inv.name.empty());
    EXPECT_EQ(addPosRule({1, 2, 3}, r), (tv::Pos{2, 0, 6}));
}

TEST(Rules, SpecialCompatibility) {
    Rule plain(1, 0, 0);
    Rule a = special(1, 0, 0, 1, 1, 1), b = special(1, 0, 0, 1, 1, 2);
    // A rule without special fields is compatible with any other. When both rules have them, all
    // three must agree: a and b differ in sz alone and are refused.
    EXPECT_TRUE(special_compatible(plain, a));
    EXPECT_TRUE(special_compatible(a, plain));
    EXPECT_TRUE(special_compatible(a, a));
    EXPECT_FALSE(special_compatible(a, b));
    // cmpSpecial is stricter: it ignores the offsets, but a rule without special fields does not
    // equal one that has them.
    EXPECT_TRUE(cmpSpecial(plain, Rule(0, 0, 1)));
    EXPECT_FALSE(cmpSpecial(plain, a));
}

TEST(Rules, StateText) {
    struct Dec { long long n; const char* text; };
    for (auto c : std::vector<Dec>{{0, "0"}, {1, "1"}, {2, "10"}, {5, "101"}, {255, "11111111"}})
        EXPECT_EQ(dec2bin(c.n), c.text);
    struct Bit { const char* text; int bit; bool set; };
    // Bits are counted from the right, starting at 1, so "10" has bit 2 set and bit 1 clear. A
    // position beyond the text, such as bit 9 of "101", reads as clear.
    for (auto c : std::vector<Bit>{{"1", 1, true}, {"1", 2, false}, {"10", 1, false}, {"10", 2, true}, {"0", 1, false},
                                   {"101", 3, true}, {"101", 9, false}})
        EXPECT_EQ(get_bit(c.text, c.bit), c.set) << c.text << " " << c.bit;
    struct Set { const char* text; int bit; const char* value; const char* out; };
    // The text grows with zeros when a high bit is set, so "0" with bit 3 becomes "100". Leading
    // zeros are cut when the top bit is cleared, so "10" becomes "0". The value "x" does not set
    // the bit.
    for (auto c : std::vector<Set>{{"1", 2, "1", "11"}, {"11", 1, "1", "11"}, {"10", 2, "0", "0"}, {"0", 1, "1", "1"},
                                   {"11", 1, "0", "10"}, {"10", 1, "0", "10"}, {"10", 1, "x", "10"}, {"0", 3, "1", "100"}})
        EXPECT_EQ(set_bit(c.text, c.bit, c.value), c.out) << c.text << " " << c.bit << " " << c.value;
}

TEST(Rules, StatePositions) {
    std::vector<std::string> states{"a", "b", "c", "d"};
    EXPECT_EQ(getstate("a", states), 1);
    EXPECT_EQ(getstate("d", states), 4);
    // The binary text comes from the position minus one: "c" is third, so 2 is written as "10",
    // and the first state gives "0".
    EXPECT_EQ(getbinstate("c", states), "10");
    EXPECT_EQ(getbinstate("a", states), "0");
    try {
        getstate("e", states);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // rfind with start 0 can match at the beginning alone, so this checks the start of the
        // message and leaves the list of states after it open.
        EXPECT_EQ(std::string(e.what()).rfind("e doesn't mention itself in ", 0), 0u) << e.what();
    }
}

TEST(Rules, CmpAnyIsOneSided) {
    auto rule = [](int x, int y, int z, const char* name = nullptr) {
        Rule r(x, y, z);
        if (name) r.name = name;
        return to_value(r);
    };
    tv::Table two;
    two.push(1);
    two.push(2);
    tv::Table one;
    one.push(1);
    struct Case { tv::Value a, b; bool equal; };
    // The entries of the first value are looked up in the second, and extra ones in the second are
    // ignored. {1} therefore matches {1,2} but not the other way round, and an empty table matches
    // any table, though not the value true. Types are not converted, so 1 differs from "1".
    const Case cases[] = {
        {rule(1, 0, 0), rule(1, 0, 0, "A"), true},
        {rule(1, 0, 0, "A"), rule(1, 0, 0), false},
        {rule(1, 0, 0), rule(0, 0, 1), false},
        {tv::make_table(), rule(1, 0, 0), true},
        {rule(1, 0, 0), tv::make_table(), false},
        {tv::Value(true), tv::Value(true), true},
        {tv::Value(true), tv::make_table(), false},
        {tv::make_table(), tv::Value(true), false},
        {tv::Value(1), tv::Value("1"), false},
        {tv::Value("a"), tv::Value("a"), true},
        {tv::Value(), tv::Value(), true},
        {tv::Value(one), tv::Value(two), true},
        {tv::Value(two), tv::Value(one), false},
        {to_value(RuleSet{{1, 0, 0}}), to_value(rules::default_()), true},
        {to_value(rules::default_()), to_value(RuleSet{{1, 0, 0}}), false},
    };
    int i = 0;
    for (const auto& c : cases) EXPECT_EQ(cmpAny(c.a, c.b), c.equal) << "case " << i++;
}

TEST(Rules, TablecopyIsDeep) {
    tv::Value orig = to_value(cross);
    tv::Value copy = tablecopy(orig);
    EXPECT_EQ(copy, orig);
    // The change is made three levels down, in the first rule of the first group. A copy of just
    // the outer table would share that rule, and the original would change with it.
    copy.as_table().list[0].as_table().list[0].as_table()["x"] = 9;
    EXPECT_EQ(orig.as_table().list[0].as_table().list[0]["x"].as_number(), 1);
    EXPECT_EQ(tablecopy(tv::Value("text")), tv::Value("text"));
}

TEST(Rules, ValuesRoundTripThroughTheSerializer) {
    Rule named(1, 0, 0, "A");
    Rule sp = special(0, 1, 0, 1, 2, 3);
    // The sets include an empty one, one with a name and special fields, and a nested one whose
    // first group is empty. That last one must still read back as nested, with the empty group in
    // place.
    const RuleSet sets[] = {rules::default_(), cross, RuleSet{}, RuleSet::flat({named, sp}),
                            RuleSet::nested({{}, {{0, 0, 1}}})};
    for (const auto& set : sets) {
        auto text = tv::serialize(to_value(set));
        ASSERT_TRUE(text.ok());
        auto back = tv::deserialize(*text);
        ASSERT_TRUE(back.ok());
        auto rs = ruleset_from_value(*back);
        ASSERT_TRUE(rs.has_value()) << *text;
        EXPECT_EQ(*rs, set) << *text;
    }
    EXPECT_EQ(rule_from_value(to_value(sp)), sp);
    auto rn = rulename_from_value(to_value(RuleName{named}));
    // The optional is tested before the rule inside it, since a rule name can also hold nothing or
    // a whole set.
    ASSERT_TRUE(rn && rule_of(*rn));
    EXPECT_EQ(*rule_of(*rn), named);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*rulename_from_value(tv::Value())));
}

TEST(Rules, MalformedValuesAreRefused) {
    tv::Table bad_x;
    bad_x["x"] = "one";
    bad_x["y"] = 0;
    bad_x["z"] = 0;
    tv::Table frac;
    frac["x"] = 0.5;
    frac["y"] = 0;
    frac["z"] = 0;
    // One bad entry refuses the whole set; the valid rule before it is not kept on its own.
    tv::Table mixed;
    mixed.push(to_value(Rule(1, 0, 0)));
    mixed.push("junk");
    tv::Table nested_junk;
    nested_junk.push(tv::Value(7));
    EXPECT_FALSE(rule_from_value(tv::Value(bad_x)));
    EXPECT_FALSE(rule_from_value(tv::Value(frac)));
    EXPECT_FALSE(rule_from_value(tv::Value("x")));
    EXPECT_FALSE(ruleset_from_value(tv::Value(mixed)));
    EXPECT_FALSE(ruleset_from_value(tv::Value(nested_junk)));
    EXPECT_FALSE(ruleset_from_value(tv::Value(3)));
    EXPECT_FALSE(rulename_from_value(tv::Value(3)));
}

TEST(Rules, MultiStateConductorMustNameItself) {
    DeviceDef good;
    good.conductor = Conductor{};
    good.conductor->states = {"t:a", "t:b"};
    EXPECT_EQ(device_error("t:b", good), "");
    std::string why = device_error("t:c", good);
    EXPECT_NE(why.find("t:c doesn't mention itself in "), std::string::npos) << why;
    tv::NodeDef def;
    def.name = "t:c";
    // A refused definition must be left without the device, so the throw has to come before
    // anything is attached.
    EXPECT_THROW(set_device(def, good), tv::RegistryError);
    EXPECT_FALSE(def.ext.has<DeviceDef>());
    // The leading colon is not part of the compared name, so ":t:a" is found among the states as
    // "t:a".
    def.name = ":t:a";
    EXPECT_NO_THROW(set_device(def, good));
    EXPECT_TRUE(def.ext.has<DeviceDef>());
    DeviceDef single;
    single.conductor = Conductor{};
    // A conductor with a single state has no list to be named in, so "t:z" passes although its
    // state is "off".
    single.conductor->state = "off";
    EXPECT_EQ(device_error("t:z", single), "");
}
