// The logic gates, driven by real switches through real wires, and the chip ports'
// input register.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_gates/ports.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string SWITCH = "duroruze_switch:sparvel_switch_off", SWITCH_ON = "duroruze_switch:sparvel_switch_on";
const std::string WIRE = "duroruze:wire_00000000_off";
const std::string LAMP = "duroruze_lamp:lamp_off", LAMP_ON = "duroruze_lamp:lamp_on";

std::vector<std::string> gate_packages() {
    auto p = CIRCUIT_PACKAGES;
    p.push_back("duroruze_gates");
    return p;
}

// For example, "and" with on set gives "duroruze_gates:and_on".
std::string gate(const std::string& kind, bool on = false) { return "duroruze_gates:" + kind + (on ? "_on" : "_off"); }

// A gate at G = (0,1,0) facing state byte 0. Each input port has a wire beside the gate
// and a switch beyond it; the output side (+x) a wire and a lamp.
struct Bench {
    // Initialised before the constructor body runs, so place() can already use the world there.
    std::unique_ptr<tv::testing::TestWorld> w = world(gate_packages());
    Pos G{0, 1, 0};
    Pos sw_a{-2, 1, 0}, sw_b{0, 1, 2}, sw_d{0, 1, -2};
    Pos out_wire{1, 1, 0}, lamp{2, 1, 0};

    void place(const std::string& item, Pos p, int yaw = 0) {
        wield(*w, "sam", item, yaw);
        place_on_floor(*w, "sam", p);
    }
    // Lays everything but the gate; the gate comes last unless `gate_first`.
    explicit Bench(const std::string& kind, bool two_inputs, bool gate_first = true) {
        // The floor reaches 3 nodes each way from the gate's column, past the furthest switch and
        // the lamp at 2.
        stone(*w, {-3, 0, -3}, {3, 0, 3});
        if (gate_first) place(gate(kind), G);
        // Two-input gates are fed at z + 1 and z - 1, ports B and D; the others at x - 1, port A.
        if (two_inputs) {
            place(WIRE, {0, 1, 1});
            place(SWITCH, sw_b);
            place(WIRE, {0, 1, -1});
            place(SWITCH, sw_d);
        } else {
            place(WIRE, {-1, 1, 0});
            place(SWITCH, sw_a);
        }
        place(WIRE, out_wire);
        place(LAMP, lamp);
        idle(*w);
    }
    void set_switch(Pos p, bool on) {
        // A punch toggles the switch, so it is sent only when the present state differs from the
        // wanted one. Calling this twice with the same value therefore changes nothing the second
        // time.
        if ((name_at(*w, p) == SWITCH_ON) != on) w->run("punch sam " + pos_text(p));
    }
    bool lit() { return name_at(*w, lamp) == LAMP_ON; }
    void settle() { w->run("step 1"); }
};

}  // namespace

// Each kind gets one bench, and its rows run in order on the same gate. A row thus also checks the
// change from the row before: "and" goes from (false, true) to (true, true) by moving one switch.
TEST(Gates, TruthTablesThroughSwitchesAndWires) {
    struct Row { bool x, y, out; };
    struct Case { std::string kind; std::vector<Row> rows; };
    const Case cases[] = {
        {"diode", {{false, false, false}, {true, false, true}}},
        {"not", {{false, false, true}, {true, false, false}}},
        {"and", {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}}},
        {"nand", {{false, false, true}, {true, false, true}, {false, true, true}, {true, true, false}}},
        {"xor", {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        bool two = c.kind != "diode" && c.kind != "not";
        Bench b(c.kind, two);
        for (const Row& r : c.rows) {
            SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
            if (two) {
                b.set_switch(b.sw_b, r.x);
                b.set_switch(b.sw_d, r.y);
            } else {
                // Single-input kinds leave y false in their rows and never read it.
                b.set_switch(b.sw_a, r.x);
            }
            b.settle();
            EXPECT_EQ(b.lit(), r.out);
            // The lamp also depends on the output wire, so the gate's own node is checked as well.
            EXPECT_EQ(name_at(*b.w, b.G), gate(c.kind, r.out));
        }
    }
}

// The output wire and lamp are laid first and no input is fed, so each kind shows what it makes of
// inputs that are all off.
TEST(Gates, FreshNotAndNandLightAtOnceOthersStayOff) {
    for (const std::string kind : {"diode", "not", "nand", "and", "xor"}) {
        SCOPED_TRACE(kind);
        auto w = world(gate_packages());
        stone(*w, {-2, 0, -2}, {3, 0, 2});
        wield(*w, "sam", WIRE);
        place_on_floor(*w, "sam", {1, 1, 0});
        wield(*w, "sam", LAMP);
        place_on_floor(*w, "sam", {2, 1, 0});
        idle(*w);
        wield(*w, "sam", gate(kind));
        place_on_floor(*w, "sam", {0, 1, 0});
        // With every input off, only the two inverting kinds give a true output.
        bool on = kind == "not" || kind == "nand";
        // No step has run since the placing, so the gate must have reached this state during the
        // placing itself.
        EXPECT_EQ(name_at(*w, {0, 1, 0}), gate(kind, on)) << "the gate decides in its constructor";
        // A gate that switched on while being placed already holds heat 1; one that stayed off
        // holds 0.
        EXPECT_EQ(w->server().get_meta({0, 1, 0}).get_int("heat"), on ? 1 : 0);
        w->run("step 1");
        // The lamp is checked only after a step, which gives the signal time to travel through the
        // wire.
        EXPECT_EQ(name_at(*w, {2, 1, 0}), on ? LAMP_ON : LAMP);
    }
}

TEST(Gates, PlacedBesideOnePoweredInputReadsEachPortFromItsOwnNeighbour) {
    // The gate is held back so that the input wires can be powered before it lands.
    Bench b("and", true, false);
    b.set_switch(b.sw_b, true);
    b.settle();
    b.place(gate("and"), b.G);
    b.settle();
    EXPECT_EQ(name_at(*b.w, b.G), gate("and")) << "only B is powered";
    EXPECT_FALSE(b.lit());
    // The register is 3, B alone. Had D copied B's state it would be 1 + 2 + 8 = 11, and the "and"
    // would have lit.
    EXPECT_EQ(b.w->server().get_meta(b.G).get_int("real_portstates"), 1 + 2);
    // With the second input on as well it switches on.
    b.set_switch(b.sw_d, true);
    b.settle();
    EXPECT_TRUE(b.lit());
    // Placed beside both powered inputs, an "xor" stays off and an "and" lights.
    for (const std::string kind : {"and", "xor"}) {
        SCOPED_TRACE(kind);
        // The switches stay on while the old gate is dug, and the step lets its removal settle
        // before the next gate is placed in the same spot.
        b.w->run("dig sam 0 1 0\nstep 1");
        b.place(gate(kind), b.G);
        b.settle();
        // Two powered inputs make "and" true and "xor" false, so the lamp tells the two kinds
        // apart.
        EXPECT_EQ(b.lit(), kind == "and");
    }
}

TEST(Gates, PoweringOnlyTheOutputSideChangesNothing) {
    Bench b("diode", false);
    b.place(SWITCH, {1, 1, 1});   // beside the output wire
    // This switch is no part of the bench and was just placed in its off form, so one punch turns
    // it on.
    b.w->run("punch sam 1 1 1");
    b.settle();
    // The digits in a wire's name change with its links, so only the ending is compared: three
    // characters for "_on", four for "_off".
    EXPECT_EQ(name_at(*b.w, b.out_wire).substr(name_at(*b.w, b.out_wire).size() - 3), "_on");
    EXPECT_EQ(name_at(*b.w, b.G), gate("diode")) << "the output side is no input";
    // The wire at x - 1 is the diode's input wire; it would be on if the diode passed power from
    // its output back to its input.
    const std::string in = name_at(*b.w, {-1, 1, 0});
    EXPECT_EQ(in.substr(in.size() - 4), "_off") << "nothing flows backwards";
}

// The turn agrees with rotate_ports, where one turn moves B's reading, from z + 1, into A.
TEST(Gates, TurnedDiodeReadsZPlusAndPowersZMinus) {
    auto w = world(gate_packages());
    stone(*w, {-3, 0, -3}, {3, 0, 3});
    w->run("join sam");
    // State byte 1 turns the input to z + 1 and the output to z - 1.
    w->run("set 0 1 0 " + gate("diode") + " 1");
    wield(*w, "sam", WIRE);
    place_on_floor(*w, "sam", {0, 1, 1});
    place_on_floor(*w, "sam", {0, 1, -1});
    // These two wires lie on the sides that an unturned diode would use for its input and output.
    // They must stay off while the signal runs along z.
    place_on_floor(*w, "sam", {-1, 1, 0});
    place_on_floor(*w, "sam", {1, 1, 0});
    wield(*w, "sam", SWITCH);
    place_on_floor(*w, "sam", {0, 1, 2});
    idle(*w);
    w->run("punch sam 0 1 2\nstep 1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), gate("diode", true));
    // Switching on replaces the node's name but must keep its state byte, or the gate would face
    // another way from then on.
    EXPECT_EQ(param2_at(*w, {0, 1, 0}), 1);
    EXPECT_EQ(name_at(*w, {0, 1, -1}).substr(name_at(*w, {0, 1, -1}).size() - 3), "_on");
    for (Pos p : {Pos{-1, 1, 0}, Pos{1, 1, 0}}) EXPECT_EQ(name_at(*w, p).substr(name_at(*w, p).size() - 4), "_off");
    // Powering the old input side (x - 1) does nothing to it.
    w->run("punch sam 0 1 2\nstep 1");
    // The second punch turned the switch at z + 2 off again, and the diode follows it.
    EXPECT_EQ(name_at(*w, {0, 1, 0}), gate("diode"));
}

TEST(Gates, BurstsAtTheTwentiethChangeWithinASecond) {
    Bench b("diode", false);
    b.w->run("setting dedicated_server_step 0.02");
    int changes = 0;
    std::string last = name_at(*b.w, b.G);
    int step_of_pop = -1;
    // Each pass makes one punch and advances 0.02 s, so even all 40 passes last 0.8 s and stay
    // within one second. The loop ends early once the gate is gone.
    for (int i = 0; i < 40 && step_of_pop < 0; ++i) {
        b.w->run("punch sam " + pos_text(b.sw_a) + "\nstep 0.02");
        std::string now = name_at(*b.w, b.G);
        // The pass in which the gate vanishes is not counted as a change, which is why the count
        // below is 19 and not 20.
        if (now == "air") step_of_pop = i;
        else if (now != last) ++changes;
        last = now;
    }
    // The remaining checks make sense only once the gate is gone, so the test stops here
    // otherwise.
    ASSERT_GE(step_of_pop, 0) << "the gate bursts";
    EXPECT_EQ(changes, 19) << "nineteen changes pass; the twentieth bursts it";
    // One off item lies where it stood.
    int items = 0;
    // The radius of 1.5 allows for an item that has moved a little from the gate's centre.
    for (tv::Object* o : b.w->server().objects_inside_radius(tv::to_vec(b.G), 1.5)) {
        tv::Entity* e = o->as_entity();
        if (!e || e->name() != "__builtin:item") continue;
        // The stack is read back from the item's saved data. Adding up counts, not entities, also
        // catches one item that holds two gates.
        tv::ItemStack st = tv::ItemStack::from_string(e->logic().get_staticdata(b.w->server(), *e));
        if (st.name == gate("diode")) items += st.count;
    }
    EXPECT_EQ(items, 1);
    // Its output stays on until the burst's clean-up 0.2 s later.
    const std::string wire_on = name_at(*b.w, b.out_wire);
    ASSERT_EQ(wire_on.substr(wire_on.size() - 3), "_on");
    // At 0.1 s after the burst the wire must be untouched; the next step brings the time to 0.3 s,
    // past the clean-up.
    b.w->run("step 0.1");
    EXPECT_EQ(name_at(*b.w, b.out_wire), wire_on);
    b.w->run("step 0.2");
    EXPECT_TRUE(name_at(*b.w, b.out_wire).ends_with("_off"));
    // The lamp gets a further step, since it can go out only after the wire has.
    b.w->run("step 0.2");
    EXPECT_FALSE(b.lit());
}

TEST(Gates, SlowTogglingNeverBursts) {
    Bench b("not", false);
    // Thirty toggles exceed the limit of twenty, but they are spread over 9 s, with about three or
    // four in any second. A count that never cooled down would burst the gate here.
    for (int i = 0; i < 30; ++i) b.w->run("punch sam " + pos_text(b.sw_a) + "\nstep 0.3");
    EXPECT_NE(name_at(*b.w, b.G), "air");
}

// Covers what play does not show: names, exact groups, drops, pictures and recipes of both states
// of each kind.
TEST(Gates, NodesDropsAndRecipes) {
    auto w = world(gate_packages());
    const std::pair<std::string, std::string> kinds[] = {
        {"diode", "diode Gate"}, {"not", "not Gate"}, {"nand", "nand Gate"}, {"and", "and Gate"}, {"xor", "xor Gate"}};
    for (auto& [kind, description] : kinds) {
        SCOPED_TRACE(kind);
        const tv::NodeDef* off = w->server().registry().node(gate(kind));
        const tv::NodeDef* on = w->server().registry().node(gate(kind, true));
        ASSERT_TRUE(off && on);
        EXPECT_EQ(off->description, description);
        EXPECT_EQ(on->description, "You hacker you!");
        EXPECT_EQ(off->groups, (tv::Groups{{"dig_immediate", 2}, {"overheat", 1}}));
        EXPECT_EQ(on->groups, (tv::Groups{{"dig_immediate", 2}, {"not_in_creative_inventory", 1}, {"overheat", 1}}));
        EXPECT_EQ(drop_of(*w, gate(kind, true)), gate(kind));
        EXPECT_EQ(drop_of(*w, gate(kind)), gate(kind));
        // One picture is sampled from each state: the tiles of the off node and the inventory
        // image of the on node.
        EXPECT_EQ(off->tiles, std::vector<std::string>{"kervo_microcontroller_bottom.png^kervo_gate_off.png^kervo_gate_" + kind + ".png"});
        EXPECT_EQ(on->inventory_image, "kervo_microcontroller_bottom.png^kervo_gate_on.png^kervo_gate_" + kind + ".png");
        EXPECT_EQ(off->paramtype2, "facedir");
    }
    const std::string sp = WIRE, t = "duroruze_torch:sparvel_torch_on", si = "duroruze_materials:silicon";
    // The nine cells are given row by row. "diode" and "not" differ only in the third cell, a
    // torch against a wire.
    EXPECT_EQ(craft(*w, {sp, t, t, "", "", "", "", "", ""}), gate("diode"));
    EXPECT_EQ(craft(*w, {sp, t, sp, "", "", "", "", "", ""}), gate("not"));
    // The three two-input recipes differ only in the cell right of the centre: wire for "and",
    // torch for "nand", silicon for "xor".
    EXPECT_EQ(craft(*w, {sp, "", "", "", si, sp, sp, "", ""}), gate("and"));
    EXPECT_EQ(craft(*w, {sp, "", "", "", si, t, sp, "", ""}), gate("nand"));
    EXPECT_EQ(craft(*w, {sp, "", "", "", si, si, sp, "", ""}), gate("xor"));
    // An on gate dug gives the off gate back.
    stone(*w, {0, 0, 0}, {0, 0, 0});
    wield(*w, "sam", gate("not"));
    place_on_floor(*w, "sam", {0, 1, 0});
    w->run("pinv sam main");
    // An unfed "not" is already on, so the dig below really acts on the on node.
    ASSERT_EQ(name_at(*w, {0, 1, 0}), gate("not", true));
    w->run("dig sam 0 1 0\npinv sam main");
    EXPECT_TRUE(w->has_line("pinv sam main 1 " + gate("not") + " 99"));
}

TEST(ChipPorts, RegisterRotationAndMerge) {
    using namespace chipports;
    EXPECT_EQ(to_register({true, false, true, false}), 1 + 1 + 4);
    // The value is 11, which decodes to B and D.
    PortStates p = from_register(1 + 2 + 8);
    EXPECT_FALSE(p.a);
    EXPECT_TRUE(p.b);
    EXPECT_FALSE(p.c);
    EXPECT_TRUE(p.d);
    // One turn: a <- b, b <- c, c <- d, d <- a; four turns give the record back.
    PortStates r = rotate_ports({true, false, false, false}, 1);
    // The set A moves to D, because d takes a's old value.
    EXPECT_EQ(to_register(r), 1 + 8);
    EXPECT_EQ(to_register(rotate_ports({true, true, false, false}, 4)), 1 + 1 + 2);
    PortStates m = yc_merge_portstates({true, false, false, false}, {false, false, true, false});
    EXPECT_EQ(to_register(m), 1 + 1 + 4);
    // The last two rules, straight up and diagonal, point at no port and must give -1.
    const sparvel::Rule rules[] = {{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 1}};
    const int ports[] = {0, 1, 2, 3, -1, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(port_of_rule(rules[i]), ports[i]);
}

TEST(ChipPorts, NotificationsUpdateTheRegister) {
    auto w = world(gate_packages());
    auto& s = w->server();
    Pos p{0, 1, 0};
    // The swap puts the gate there with its register still unset, which the first update below
    // depends on.
    w->run("swap 0 1 0 duroruze_gates:diode_off");
    // Unset: worked out from the neighbours first, then the notified port is set.
    w->run("set -1 1 0 duroruze_switch:sparvel_switch_on");
    yc_update_real_portstates(s, p, s.get_node(p), sparvel::RuleName{sparvel::Rule{0, 0, 1}}, "on");
    // The 1 for A comes from the switch that stands at x - 1; the 2 for B comes from the
    // notification alone, as nothing was set at z + 1.
    EXPECT_EQ(s.get_meta(p).get_int("real_portstates"), 1 + 1 + 2);
    // The switch at x - 1 is still on, yet A goes off: a single rule takes the given state as it
    // is.
    yc_update_real_portstates(s, p, s.get_node(p), sparvel::RuleName{sparvel::Rule{-1, 0, 0}}, "off");
    EXPECT_EQ(s.get_meta(p).get_int("real_portstates"), 1 + 2);
    // The register is set by now, so it is decoded without another look at the neighbours, and A
    // stays off.
    PortStates got = yc_get_real_portstates(s, p);
    EXPECT_TRUE(got.b);
    EXPECT_FALSE(got.a);
    // No rule: everything off.
    yc_update_real_portstates(s, p, s.get_node(p), sparvel::RuleName{}, "on");
    EXPECT_EQ(s.get_meta(p).get_int("real_portstates"), 1);
}
