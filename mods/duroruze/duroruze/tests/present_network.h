#pragma once
// The propagation paths as they stood before content ids, for the differential test.
#include "mods/duroruze/duroruze/sparvel.h"

namespace present {

void p_turnon(tv::Server& s, tv::Pos pos, const sparvel::Rule* rulename = nullptr, int recdepth = sparvel::DEFAULT_DEPTH);
void p_turnoff(tv::Server& s, tv::Pos pos, const sparvel::Rule* rulename = nullptr, int recdepth = sparvel::DEFAULT_DEPTH);
bool p_connected_to_receptor(tv::Server& s, tv::Pos pos, const sparvel::Rule* rulename = nullptr);
// Replaces the core's queue functions "turnon", "turnoff", "receptor_on" and
// "receptor_off" with these.
void register_present(tv::Server& s);

}  // namespace present
