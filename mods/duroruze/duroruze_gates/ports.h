#pragma once
// Chip ports, shared by the logic gates and the controllers: A at x - 1, B at z + 1,
// C at x + 1, D at z - 1, and the input register the chip keeps in its metadata,
// "real_portstates" = 1 + A + 2B + 4C + 8D (0, the key unset: not read yet).
#include <string>
#include "engine/server/server.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace chipports {

inline const std::string REGISTER_KEY = "real_portstates";

// The port a side rule points at: 0 for A to 3 for D; -1 for any other rule.
int port_of_rule(const sparvel::Rule& r);
// The offset of port 0..3 (A..D), named "A".."D".
const sparvel::Rule& port_rule(int port);

bool get_port(const PortStates& p, int port);
void set_port(PortStates& p, int port, bool on);
int to_register(const PortStates& p);      // 1 + bits
PortStates from_register(int value);       // value >= 1

// Whether the neighbour at the port gives power towards the chip and links to it.
bool powered_from_outside(tv::Server& s, tv::Pos pos, int port);

}  // namespace chipports

// Updates the input register with a change notification. No rule: stores 1 (all off).
// One rule: its port takes newstate. A list of rules (the place service's): each listed
// port takes the state its own neighbour gives it, so one powered input does not power
// the others.
void yc_update_real_portstates(tv::Server& s, tv::Pos pos, const tv::Node& node, const sparvel::RuleName& rulename,
                               const std::string& newstate);
// The same, for chips that need no node.
void lc_update_real_portstates(tv::Server& s, tv::Pos pos, const sparvel::RuleName& rulename, const std::string& newstate);
// The register decoded; when unset, worked out from the neighbours (and stored).
PortStates yc_get_real_portstates(tv::Server& s, tv::Pos pos);
// A port counts as set when the chip drives it or it is powered from outside.
PortStates yc_merge_portstates(const PortStates& real, const PortStates& driven);
// The record as seen by a chip turned by its state byte: each turn a <- b, b <- c,
// c <- d, d <- a.
PortStates rotate_ports(PortStates p, int param2);
