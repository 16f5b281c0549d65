/*
 * Keeps the outside power of the four ports as one integer in the node's metadata and turns it
 * into Ports. Reading and updating both treat a value outside 1 to 16 as unread and call
 * legacy_update_ports first. An update then fetches the register again and changes just the bits
 * its rules name.
 */
#include "mods/duroruze/duroruze_microcontroller/src/ports.h"
#include "engine/server/server.h"

namespace duroruze_microcontroller {

namespace {

constexpr const char* KEY = "real_portstates";

// The bit of the port a side rule points at; 0 for anything else.
int port_bit(const sparvel::Rule& r) {
    if (r.x == -1 && r.z == 0) return 1;
    if (r.x == 0 && r.z == 1) return 2;
    if (r.x == 1 && r.z == 0) return 4;
    if (r.x == 0 && r.z == -1) return 8;
    return 0;
}

Ports decode(int reg) {
    // Taking off the 1 leaves plain bits: 6 gives 5, so A and C are on.
    int v = reg - 1;
    return {(v & 1) != 0, (v & 2) != 0, (v & 4) != 0, (v & 8) != 0};
}

}  // namespace

Ports real_portstates(tv::Server& s, tv::Pos pos) {
    int reg = s.get_meta(pos).get_int(KEY);
    if (reg < 1 || reg > 16) {
        PortStates p = legacy_update_ports(s, pos);
        return {p.a, p.b, p.c, p.d};
    }
    return decode(reg);
}

void update_real_portstates(tv::Server& s, tv::Pos pos, const sparvel::RuleName& rulename, const std::string& newstate) {
    auto meta = s.get_meta(pos);
    if (std::holds_alternative<std::monostate>(rulename)) {
        // 1 means known and all off, unlike 0, which is unread.
        meta.set_int(KEY, 1);
        return;
    }
    int reg = meta.get_int(KEY);
    if (reg < 1 || reg > 16) {
        legacy_update_ports(s, pos);
        reg = meta.get_int(KEY);
    }
    int bits = reg - 1;
    auto apply = [&](const sparvel::Rule& r) {
        // A rule for no port gives 0, which leaves the bits unchanged in both branches.
        int bit = port_bit(r);
        if (newstate == sparvel::state::on) bits |= bit;
        else bits &= ~bit;
    };
    if (const sparvel::Rule* r = sparvel::rule_of(rulename)) apply(*r);
    else for (const sparvel::Rule& r : std::get<sparvel::RuleSet>(rulename).rules) apply(r);
    meta.set_int(KEY, bits + 1);
}

}  // namespace duroruze_microcontroller
