#pragma once
// Floor wires: 81 shapes, each unpowered and powered, that show every neighbour a wire
// links with; and the reshaping that follows every placement and dig.
#include <string>
#include "engine/core/pos.h"

namespace tv { class Server; }

namespace sparvel {

// "duroruze:wire_" + id + "_off" / "_on"; the id is eight digits xp zp xm zm xpy zpy xmy zmy.
std::string wire_name(const std::string& id, bool on);
inline const std::string PLAIN_WIRE = "duroruze:wire_00000000_off";

// Reshapes the wires at pos and at its twelve neighbours; a powered wire stays powered.
void update_autoconnect(tv::Server& s, tv::Pos pos);

// The wire nodes, the reshaping hook (which must run before the place and dig services)
// and the wire recipes.
void register_wires(tv::Server& s);

}  // namespace sparvel
