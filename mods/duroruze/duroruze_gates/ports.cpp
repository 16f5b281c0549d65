/*
 * Converts a chip's four inputs between side rules, port numbers 0 to 3 and one metadata register.
 * A change notification decodes the register, or asks legacy_update_ports when it is below 1,
 * alters the ports named by the rule and stores the result. Readers decode the same register, and
 * can then merge it with the outputs the chip drives or turn it to the chip's facing.
 */
#include "mods/duroruze/duroruze_gates/ports.h"

namespace chipports {

int port_of_rule(const sparvel::Rule& r) {
    if (r.y != 0) return -1;
    if (r.x == -1 && r.z == 0) return 0;
    if (r.x == 0 && r.z == 1) return 1;
    if (r.x == 1 && r.z == 0) return 2;
    if (r.x == 0 && r.z == -1) return 3;
    return -1;
}

const sparvel::Rule& port_rule(int port) {
    static const sparvel::Rule ports[4] = {{-1, 0, 0, "A"}, {0, 0, 1, "B"}, {1, 0, 0, "C"}, {0, 0, -1, "D"}};
    // The mask keeps every int inside the table: 4 gives port 0 and -1 gives port 3.
    return ports[port & 3];
}

bool get_port(const PortStates& p, int port) {
    switch (port) {
        case 0: return p.a;
        case 1: return p.b;
        case 2: return p.c;
        case 3: return p.d;
        default: return false;
    }
}

void set_port(PortStates& p, int port, bool on) {
    switch (port) {
        case 0: p.a = on; break;
        case 1: p.b = on; break;
        case 2: p.c = on; break;
        case 3: p.d = on; break;
        default: break;
    }
}

// Bools add as 0 or 1, so B and D on give 1 + 2 + 8 = 11.
int to_register(const PortStates& p) { return 1 + p.a + 2 * p.b + 4 * p.c + 8 * p.d; }

PortStates from_register(int value) {
    // Taking off the leading 1 leaves the bits: 11 becomes 10, binary 1010, which is B and D.
    int bits = value - 1;
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

bool powered_from_outside(tv::Server& s, tv::Pos pos, int port) {
    const sparvel::Rule& r = port_rule(port);
    tv::Pos p = sparvel::addPosRule(pos, r);
    // The neighbour is asked about the direction that leads back to the chip, hence the inverted
    // rule.
    sparvel::Rule back = sparvel::invertRule(r);
    return sparvel::is_power_on(s, p, &back) && sparvel::rules_link(s, p, pos).has_value();
}

}  // namespace chipports

void lc_update_real_portstates(tv::Server& s, tv::Pos pos, const sparvel::RuleName& rulename, const std::string& newstate) {
    auto meta = s.get_meta(pos);
    if (std::holds_alternative<std::monostate>(rulename)) {
        meta.set_int(chipports::REGISTER_KEY, 1);
        return;
    }
    int reg = meta.get_int(chipports::REGISTER_KEY);
    PortStates ports = reg >= 1 ? chipports::from_register(reg) : legacy_update_ports(s, pos);
    if (const sparvel::Rule* r = sparvel::rule_of(rulename)) {
        // A single rule trusts newstate without looking at the neighbour. A rule that fits no port
        // gives -1, which set_port ignores.
        chipports::set_port(ports, chipports::port_of_rule(*r), newstate == sparvel::state::on);
    } else if (const auto* list = std::get_if<sparvel::RuleSet>(&rulename)) {
        for (const sparvel::Rule& r : list->rules) {
            int port = chipports::port_of_rule(r);
            if (port >= 0) chipports::set_port(ports, port, chipports::powered_from_outside(s, pos, port));
        }
    }
    meta.set_int(chipports::REGISTER_KEY, chipports::to_register(ports));
}

void yc_update_real_portstates(tv::Server& s, tv::Pos pos, const tv::Node&, const sparvel::RuleName& rulename,
                               const std::string& newstate) {
    lc_update_real_portstates(s, pos, rulename, newstate);
}

PortStates yc_get_real_portstates(tv::Server& s, tv::Pos pos) {
    int reg = s.get_meta(pos).get_int(chipports::REGISTER_KEY);
    if (reg < 1) return legacy_update_ports(s, pos);
    return chipports::from_register(reg);
}

PortStates yc_merge_portstates(const PortStates& real, const PortStates& driven) {
    return {real.a || driven.a, real.b || driven.b, real.c || driven.c, real.d || driven.d};
}

PortStates rotate_ports(PortStates p, int param2) {
    // The new record is built whole before it is assigned, so no port is overwritten before it is
    // read. With only A on, one turn leaves only D on.
    for (int i = 0; i < param2; ++i) p = {p.b, p.c, p.d, p.a};
    return p;
}
