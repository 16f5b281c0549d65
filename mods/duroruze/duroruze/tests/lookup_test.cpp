// Parts by name, rules of nodes, conductor state, links and power tests.
#include <gtest/gtest.h>
#include "mods/duroruze/duroruze/init.h"
#include "mods/duroruze/duroruze/tests/fixture.h"

using namespace sparvel;
using circuittest::World;

namespace {
// Keeps only the positions, so rules that differ in name or special fields look equal in these
// tests.
std::vector<tv::Pos> offsets(const std::vector<Rule>& rules) {
    std::vector<tv::Pos> out;
    for (const Rule& r : rules) out.push_back(r.pos());
    return out;
}
}  // namespace

TEST(Lookups, PartsByName) {
    World w;
    auto& s = w.s();
    struct Case {
        const char* name;
        bool receptor, effector, conductor, rec_on, rec_off, eff_on, eff_off;
    };
    // An effector counts as on when it has an action for switching off, and as off when it has one
    // for switching on. The lamps therefore have one flag each and the probe, with all actions,
    // has both. The last rows check that ignore, air and an unregistered name simply have no
    // parts.
    const Case cases[] = {
        {"circuittest:source_on", true, false, false, true, false, false, false},
        {"circuittest:source_off", true, false, false, false, true, false, false},
        {"circuittest:lamp_off", false, true, false, false, false, false, true},
        {"circuittest:lamp_on", false, true, false, false, false, true, false},
        {"circuittest:probe", false, true, false, false, false, true, true},
        {"circuittest:wire_off", false, false, true, false, false, false, false},
        {"circuittest:cross_10", false, false, true, false, false, false, false},
        {"circuittest:wirelamp_on", false, true, true, false, false, true, false},
        {"circuittest:stone", false, false, false, false, false, false, false},
        {"ignore", false, false, false, false, false, false, false},
        {"air", false, false, false, false, false, false, false},
        {"nobody:nothing", false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // Adds the node name to each failure message, since the checks in the loop share their
        // lines.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_receptor(s, c.name), c.receptor);
        EXPECT_EQ(is_effector(s, c.name), c.effector);
        EXPECT_EQ(is_conductor(s, c.name), c.conductor);
        EXPECT_EQ(is_receptor_on(s, c.name), c.rec_on);
        EXPECT_EQ(is_receptor_off(s, c.name), c.rec_off);
        EXPECT_EQ(is_effector_on(s, c.name), c.eff_on);
        EXPECT_EQ(is_effector_off(s, c.name), c.eff_off);
        // The pointer lookup must agree with the yes-or-no test for each name, including the
        // unknown one.
        EXPECT_EQ(get_receptor(s, c.name) != nullptr, c.receptor);
    }
}

TEST(Lookups, RulesOfNodes) {
    World w;
    auto& s = w.s();
    tv::Node source("circuittest:source_on"), lever("circuittest:lever_on", 3), deaf("circuittest:deaf"),
        wirelamp("circuittest:wirelamp_off"), stone("circuittest:stone");
    // Compares addresses: a receptor without rules of its own gets the one shared default set, not
    // a copy.
    EXPECT_EQ(&receptor_get_rules(s, source), &rules::default_());
    // receptor_get_rules answers with the default set even for a node that is no receptor. Callers
    // that need to know whether there are outputs use get_any_outputrules, which gives null for
    // the stone below.
    EXPECT_EQ(&receptor_get_rules(s, stone), &rules::default_());
    // State byte 3 turns the lever's two outputs towards -x; byte 0, checked further down, gives
    // +z.
    EXPECT_EQ(offsets(receptor_get_rules(s, lever).rules), (std::vector<tv::Pos>{{-1, 0, 0}, {-2, 0, 0}}));
    // Function rules are cached per name and state byte.
    EXPECT_EQ(&receptor_get_rules(s, lever), &receptor_get_rules(s, tv::Node("circuittest:lever_on", 3)));
    EXPECT_EQ(offsets(receptor_get_rules(s, tv::Node("circuittest:lever_on", 0)).rules),
              (std::vector<tv::Pos>{{0, 0, 1}, {0, 0, 2}}));
    EXPECT_EQ(offsets(effector_get_rules(s, deaf).rules), (std::vector<tv::Pos>{{0, 1, 0}}));
    EXPECT_EQ(get_any_outputrules(s, source), &rules::default_());
    // Null means no part for that direction: a source has no inputs, a pure effector has no
    // outputs.
    EXPECT_EQ(get_any_inputrules(s, source), nullptr);
    EXPECT_EQ(get_any_outputrules(s, deaf), nullptr);
    EXPECT_EQ(get_any_outputrules(s, stone), nullptr);
    EXPECT_EQ(get_any_inputrules(s, tv::Node("ignore")), nullptr);
    // A conductor's rules serve both directions, whatever other parts it has.
    EXPECT_EQ(offsets(get_any_inputrules(s, wirelamp)->rules), (std::vector<tv::Pos>{{1, 0, 0}, {-1, 0, 0}}));
    // The same object both ways. The effector part's own rule, from above, doesn't show up in
    // either answer.
    EXPECT_EQ(get_any_inputrules(s, wirelamp), get_any_outputrules(s, wirelamp));
}

TEST(Lookups, ConductorState) {
    World w;
    auto& s = w.s();
    // px belongs to the crossover's first path, bit 1; mz and pz belong to the second, bit 2. up
    // lies on neither.
    Rule px(1, 0, 0), mz(0, 0, -1), pz(0, 0, 1), up(0, 1, 0);
    tv::Node c01("circuittest:cross_01"), con("circuittest:cross_on"), coff("circuittest:cross_off"),
        won("circuittest:wire_on"), woff("circuittest:wire_off"), lamp("circuittest:lamp_off");
    EXPECT_TRUE(is_conductor_on(s, c01, &px));
    EXPECT_FALSE(is_conductor_on(s, c01, &pz));
    // Without a rule, one powered path is enough to be on, and off needs all of them dead. That is
    // why cross_01 is on here and not off below.
    EXPECT_TRUE(is_conductor_on(s, c01));
    EXPECT_FALSE(is_conductor_on(s, coff));
    EXPECT_TRUE(is_conductor_off(s, coff));
    EXPECT_TRUE(is_conductor_off(s, c01, &pz));
    EXPECT_FALSE(is_conductor_off(s, c01));
    // Setting bit 2 in state 1 gives 3, cross_on. Clearing goes the other way: 3 without bit 2 is
    // 1, cross_01, and 3 without bit 1 is 2, cross_10.
    EXPECT_EQ(get_conductor_on(s, c01, &mz), "circuittest:cross_on");
    EXPECT_EQ(get_conductor_off(s, con, &pz), "circuittest:cross_01");
    EXPECT_EQ(get_conductor_off(s, con, &px), "circuittest:cross_10");
    EXPECT_EQ(get_conductor_on(s, coff, &pz), "circuittest:cross_10");
    EXPECT_EQ(get_conductor_off(s, con), "circuittest:cross_10");   // no rule: bit 1
    // A rule no path holds stands for bit 1.
    EXPECT_EQ(get_conductor_on(s, coff, &up), "circuittest:cross_01");
    // A single-state conductor has one state for all directions, so the rule passed in makes no
    // difference.
    EXPECT_TRUE(is_conductor_on(s, won, &up));
    EXPECT_TRUE(is_conductor_off(s, woff, &px));
    EXPECT_EQ(get_conductor_on(s, woff), "circuittest:wire_on");
    EXPECT_EQ(get_conductor_off(s, won), "circuittest:wire_off");
    EXPECT_FALSE(is_conductor_on(s, lamp));
    EXPECT_FALSE(is_conductor_off(s, lamp));
    // A node that is no conductor has no counterpart name, which is told by an empty optional
    // rather than an empty string.
    EXPECT_EQ(get_conductor_on(s, lamp), std::nullopt);
}

TEST(Lookups, Links) {
    World w;
    auto& s = w.s();
    // The source at the origin has a different kind of neighbour on each side: a lamp on +x, the
    // deaf effector on +z, a wire on -x and stone on -z. The second group, around x = 5, tests the
    // crossover.
    w.set({0, 0, 0}, "circuittest:source_on");
    w.set({1, 0, 0}, "circuittest:lamp_off");
    w.set({0, 0, 1}, "circuittest:deaf");
    w.set({-1, 0, 0}, "circuittest:wire_off");
    w.set({0, 0, -1}, "circuittest:stone");
    w.set({5, 0, 0}, "circuittest:cross_off");
    w.set({6, 0, 0}, "circuittest:wire_off");
    w.set({5, 0, 1}, "circuittest:wire_off");
    w.set({5, 1, 0}, "circuittest:wire_off");

    auto link = rules_link(s, {0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(link);
    // The result is the receiver's own input rule, pointing back from the lamp to the source, not
    // the output rule of the source.
    EXPECT_EQ(link->pos(), (tv::Pos{-1, 0, 0}));
    EXPECT_FALSE(rules_link(s, {1, 0, 0}, {0, 0, 0}));      // a lamp has no outputs
    // The same pair in the same order as the line above, but anydir also tries the link from the
    // second position to the first.
    EXPECT_TRUE(rules_link_anydir(s, {1, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(rules_link(s, {0, 0, 0}, {0, 0, 1}));      // the deaf effector listens only from above
    EXPECT_FALSE(rules_link_anydir(s, {0, 0, 0}, {0, 0, 1}));
    EXPECT_FALSE(rules_link_anydir(s, {0, 0, 0}, {0, 0, -1}));
    EXPECT_FALSE(rules_link_anydir(s, {0, 0, 0}, {0, 5, 0}));   // air
    EXPECT_TRUE(rules_link(s, {0, 0, 0}, {-1, 0, 0}));
    EXPECT_TRUE(rules_link(s, {-1, 0, 0}, {0, 0, 0}) == std::nullopt);   // a source takes no input
    // A dug node's rules stand in for the node that is gone.
    RuleSet only_up{{0, 1, 0}};
    // The given set replaces the source's own outputs. From the origin it reaches only (0,1,0), so
    // the lamp beside it is no longer linked.
    EXPECT_FALSE(rules_link(s, {0, 0, 0}, {1, 0, 0}, &only_up));
    RuleSet up_x{{1, 1, 0}};
    w.set({3, 1, 0}, "circuittest:wire_off");
    // The rule (1,1,0) leads from (2,0,0) to (3,1,0), and the wire there has an input pointing
    // back down to it.
    EXPECT_TRUE(rules_link(s, {2, 0, 0}, {3, 1, 0}, &up_x));   // nothing stands at (2,0,0)
    // The crossover links along both its paths, not upwards.
    EXPECT_TRUE(rules_link_anydir(s, {5, 0, 0}, {6, 0, 0}));
    EXPECT_TRUE(rules_link_anydir(s, {5, 0, 0}, {5, 0, 1}));
    EXPECT_FALSE(rules_link_anydir(s, {5, 0, 0}, {5, 1, 0}));

    // Starts from one output rule and lists the receiver's input rules that meet it. The next
    // three find none: the deaf effector has no input from that side, the stone has no rules at
    // all, and (0,7,0) is air.
    EXPECT_EQ(offsets(rules_link_rule_all(s, {0, 0, 0}, Rule(1, 0, 0))), (std::vector<tv::Pos>{{-1, 0, 0}}));
    EXPECT_TRUE(rules_link_rule_all(s, {0, 0, 0}, Rule(0, 0, 1)).empty());
    EXPECT_TRUE(rules_link_rule_all(s, {0, 0, 0}, Rule(0, 0, -1)).empty());
    EXPECT_TRUE(rules_link_rule_all(s, {0, 0, 0}, Rule(0, 7, 0)).empty());
    // The inverted form starts from the input: the lamp asks who feeds it from -x, and the source
    // answers. The last call finds nothing because the lamp on +x has no outputs.
    EXPECT_EQ(offsets(rules_link_rule_all_inverted(s, {1, 0, 0}, Rule(-1, 0, 0))), (std::vector<tv::Pos>{{-1, 0, 0}}));
    EXPECT_TRUE(rules_link_rule_all_inverted(s, {0, 0, 0}, Rule(1, 0, 0)).empty());
}

// Two rules that point at each other link only if their special fields agree as well. Fields that
// are set must be equal, not mirrored: sx 1 on the output meets sx 1 on the input.
TEST(Lookups, LinksRespectSpecialFields) {
    World w({tv::testing::test_package("specialtest", [](tv::Server& s) {
        auto rule = [](int x, int sx) {
            Rule r(x, 0, 0);
            r.sx = sx;
            r.sy = 0;
            r.sz = 0;
            return r;
        };
        for (int k : {1, 2}) {
            tv::NodeDef out;
            out.name = "specialtest:out" + std::to_string(k);
            // set_device comes before registration, because the definition is handed over to the
            // registry with its parts attached.
            set_device(out, {.receptor = Receptor{state::on, RuleSet::flat({rule(1, k)})}});
            s.registry().register_node(out);
            tv::NodeDef in;
            in.name = "specialtest:in" + std::to_string(k);
            set_device(in, {.effector = Effector{RuleSet::flat({rule(-1, k)}), {}, {}, {}}});
            s.registry().register_node(in);
        }
    }, {"duroruze"})});
    auto& s = w.s();
    struct Case { const char* out; const char* in; bool link; };
    // The last case pairs an ordinary source, whose rules link even with an input that has special
    // fields. A missing field thus restricts nothing.
    for (auto c : {Case{"specialtest:out1", "specialtest:in1", true}, Case{"specialtest:out1", "specialtest:in2", false},
                   Case{"specialtest:out2", "specialtest:in2", true}, Case{"circuittest:source_on", "specialtest:in2", true}}) {
        w.set({0, 0, 0}, c.out);
        w.set({1, 0, 0}, c.in);
        EXPECT_EQ(rules_link(s, {0, 0, 0}, {1, 0, 0}).has_value(), c.link) << c.out << " " << c.in;
        // Both outputs are in the on state, so power must arrive exactly where the link exists.
        EXPECT_EQ(is_powered(s, {1, 0, 0}), c.link) << c.out << " " << c.in;
    }
}

TEST(Lookups, PowerTests) {
    World w;
    auto& s = w.s();
    // The lamp at x = 1 touches a live source. The one at x = 3 lies between a powered wire and a
    // source that is off, so its two inputs can be told apart. The crossover at x = 10 has only
    // its x path powered.
    w.set({0, 0, 0}, "circuittest:source_on");
    w.set({1, 0, 0}, "circuittest:lamp_off");
    w.set({3, 0, 0}, "circuittest:lamp_off");
    w.set({4, 0, 0}, "circuittest:wire_on");
    w.set({3, 0, 1}, "circuittest:source_off");
    w.set({0, 0, 1}, "circuittest:deaf");
    w.set({10, 0, 0}, "circuittest:cross_01");
    w.set({11, 0, 0}, "circuittest:lamp_off");
    w.set({10, 0, 1}, "circuittest:lamp_off");
    EXPECT_TRUE(is_powered(s, {1, 0, 0}));
    // A rule passed to is_powered is the receiver's own input rule, so it points from the lamp to
    // the node that should feed it.
    Rule from_source(-1, 0, 0), from_wire(1, 0, 0), from_off(0, 0, 1);
    EXPECT_TRUE(is_powered(s, {1, 0, 0}, &from_source));
    // This rule leads from (1,0,0) to the empty (2,0,0). The live source on the other side must
    // not count when one input is asked about.
    EXPECT_FALSE(is_powered(s, {1, 0, 0}, &from_wire));
    EXPECT_TRUE(is_powered(s, {3, 0, 0}));
    EXPECT_TRUE(is_powered(s, {3, 0, 0}, &from_wire));
    // The source on +z is linked but off: a link alone isn't power.
    EXPECT_FALSE(is_powered(s, {3, 0, 0}, &from_off));
    EXPECT_FALSE(is_powered(s, {0, 0, 1}));   // beside the source, but deaf that way
    EXPECT_FALSE(is_powered(s, {0, 0, 0}));   // a source has no inputs
    EXPECT_FALSE(is_powered(s, {0, 9, 0}));
    // The crossover powers along its x path only.
    EXPECT_TRUE(is_powered(s, {11, 0, 0}));
    EXPECT_FALSE(is_powered(s, {10, 0, 1}));
    EXPECT_TRUE(is_power_on(s, {0, 0, 0}));
    EXPECT_TRUE(is_power_on(s, {4, 0, 0}));
    EXPECT_FALSE(is_power_on(s, {1, 0, 0}));
    EXPECT_TRUE(is_power_off(s, {3, 0, 1}));
    EXPECT_FALSE(is_power_off(s, {0, 0, 0}));
    // An unloaded position is neither on nor off, so code that acts on "not on" must not read it
    // as off.
    EXPECT_FALSE(is_power_on(s, tv::Pos{0, 0, 500}));   // unloaded: "ignore"
    EXPECT_FALSE(is_power_off(s, {0, 0, 500}));
    Rule x(1, 0, 0), z(0, 0, 1);
    // One node can be on by one rule and off by another at the same moment, so for a crossover the
    // rule has to be passed along.
    EXPECT_TRUE(is_power_on(s, {10, 0, 0}, &x));
    EXPECT_FALSE(is_power_on(s, {10, 0, 0}, &z));
    EXPECT_TRUE(is_power_off(s, {10, 0, 0}, &z));
}

TEST(Lookups, NamedRuleStore) {
    World w;
    auto& s = w.s();
    // The built-in sets are found by name and returned by address. An unknown name gives null, so
    // callers must check before they use the result.
    EXPECT_EQ(get_rules(s, "default"), &rules::default_());
    EXPECT_EQ(get_rules(s, "flat"), &rules::flat());
    EXPECT_EQ(get_rules(s, "receiver_pos"), nullptr);
    add_rules(s, "receiver_pos", RuleSet{{2, 0, 0}});
    ASSERT_NE(get_rules(s, "receiver_pos"), nullptr);
    EXPECT_EQ(get_rules(s, "receiver_pos")->rules[0].pos(), (tv::Pos{2, 0, 0}));
    // Adding under a name already in use replaces the old set instead of appending to it.
    add_rules(s, "receiver_pos", RuleSet{{3, 0, 0}});
    EXPECT_EQ(get_rules(s, "receiver_pos")->rules[0].pos(), (tv::Pos{3, 0, 0}));
    // Built-in names can be replaced in the same way; the lookup then gives the new set with its
    // single rule.
    add_rules(s, "flat", RuleSet{{0, 1, 0}});
    EXPECT_EQ(get_rules(s, "flat")->rules.size(), 1u);
    // Another server shares nothing.
    World other;
    EXPECT_EQ(get_rules(other.s(), "receiver_pos"), nullptr);
}

TEST(Lookups, PortStates) {
    World w;
    auto& s = w.s();
    // The chip stands at the origin with one neighbour for each port: A on -x, B on +z, C on +x, D
    // on -z.
    w.set({-1, 0, 0}, "circuittest:source_on");   // A
    w.set({0, 0, 1}, "circuittest:wire_on");      // B
    w.set({1, 0, 0}, "circuittest:source_off");   // C
    w.set({0, 0, -1}, "circuittest:deaf");        // D: no output towards the chip
    w.set({0, 0, 0}, "circuittest:probe");
    PortStates p = legacy_update_ports(s, {0, 0, 0});
    EXPECT_TRUE(p.a);
    EXPECT_TRUE(p.b);
    EXPECT_FALSE(p.c);
    EXPECT_FALSE(p.d);
    // The stored number starts at 1, then port A adds 1 and port B adds 2, giving 4. The unpowered
    // C and D add nothing.
    EXPECT_EQ(s.get_meta({0, 0, 0}).get_int("real_portstates"), 1 + 1 + 2);
}

TEST(Lookups, MoveNodeCarriesMetadata) {
    World w;
    auto& s = w.s();
    // The state byte is given a value other than zero so that losing it in the move would show.
    w.set({0, 0, 0}, "circuittest:hot", 3);
    s.get_meta({0, 0, 0}).set_string("heat", "7");
    move_node(s, {0, 0, 0}, {0, 2, 0});
    EXPECT_EQ(w.name({0, 0, 0}), "air");
    EXPECT_EQ(s.get_node({0, 2, 0}).name, "circuittest:hot");
    EXPECT_EQ(s.get_node({0, 2, 0}).param2, 3);
    EXPECT_EQ(s.get_meta({0, 2, 0}).get_int("heat"), 7);
    // The metadata has to leave the old position, or the next node put there would inherit the
    // heat.
    EXPECT_EQ(s.get_meta({0, 0, 0}).get_string("heat"), "");
}

TEST(Lookups, ConductorNotNamingItselfIsRefusedAtLoad) {
    auto bad = tv::testing::test_package("badwire", [](tv::Server& s) {
        tv::NodeDef def;
        def.name = "badwire:stray";
        Conductor c;
        // The list leaves out badwire:stray itself, so the node's current state couldn't be found
        // in it.
        c.states = {"badwire:a", "badwire:b"};
        c.rules = RuleSet::nested({{{1, 0, 0}}});
        set_device(def, {.conductor = c});
        s.registry().register_node(def);
    }, {"duroruze"});
    // Uses a TestWorld directly, because the constructor of World goes on to load blocks and this
    // server is expected not to start.
    tv::testing::TestWorld tw({duroruze::package(), bad});
    EXPECT_FALSE(tw.started());
    bool said = false;
    // Looks for part of a line only, since the message goes on after this text. The check makes
    // sure the start failed for this reason and not another.
    for (const auto& l : tw.output()) said = said || l.find("badwire:stray doesn't mention itself in") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST(Lookups, ConductorSlippedPastTheCheckTakesNoPart) {
    World w({tv::testing::test_package("sneaky", [](tv::Server& s) {
        tv::NodeDef def;
        def.name = "sneaky:stray";
        DeviceDef dev;
        // The same mistake as in the test above: the states don't contain the node's own name.
        dev.conductor = Conductor{};
        dev.conductor->states = {"sneaky:a"};
        def.ext.set<DeviceDef>(dev);   // not through set_device
        s.registry().register_node(def);
    }, {"duroruze"})});
    auto& s = w.s();
    w.set({1, 0, 0}, "sneaky:stray");
    w.set({0, 0, 0}, "circuittest:source_on");
    // The lookups have to reject such a part themselves, as a definition can be registered without
    // the check in set_device.
    EXPECT_FALSE(is_conductor(s, "sneaky:stray"));
    EXPECT_FALSE(rules_link_anydir(s, {0, 0, 0}, {1, 0, 0}));
    // Queues a signal right beside the stray node. Its name must be unchanged after the steps, as
    // it has no place in states from which to work out a next state.
    receptor_on(s, {0, 0, 0});
    w.idle();
    EXPECT_EQ(w.name({1, 0, 0}), "sneaky:stray");
}
