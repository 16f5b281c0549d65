/*
 * Reads the four side neighbours of a node and reports which ones feed it, both as a stored
 * bitmask and as the return value.
 */
#include "engine/server/server.h"
#include "mods/duroruze/duroruze/src/network.h"

PortStates legacy_update_ports(tv::Server& s, tv::Pos pos) {
    using sparvel::Rule;
    static const Rule ports[4] = {{-1, 0, 0, "A"}, {0, 0, 1, "B"}, {1, 0, 0, "C"}, {0, 0, -1, "D"}};
    bool on[4];
    for (int i = 0; i < 4; ++i) {
        tv::Pos p = sparvel::addPosRule(pos, ports[i]);
        Rule back = sparvel::invertRule(ports[i]);
        on[i] = sparvel::is_power_on(s, p, &back) && sparvel::rules_link(s, p, pos).has_value();
    }
    // The mask is offset by one: all ports off stores 1, A and C on stores 1 + 1 + 4 = 6.
    s.get_meta(pos).set_int("real_portstates", 1 + on[0] + 2 * on[1] + 4 * on[2] + 8 * on[3]);
    return {on[0], on[1], on[2], on[3]};
}
