#pragma once
// The chip's input register ("real_portstates": 1 + A + 2B + 4C + 8D, 0 while unread).
#include <string>
#include "engine/core/pos.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_microcontroller/src/language.h"

namespace tv { class Server; }

namespace duroruze_microcontroller {

// The ports powered from outside; an unread register is worked out from the neighbours.
Ports real_portstates(tv::Server& s, tv::Pos pos);
// Records a change notification: each port the rule (or rule list) names takes newstate;
// without a rule every port reads off.
void update_real_portstates(tv::Server& s, tv::Pos pos, const sparvel::RuleName& rulename, const std::string& newstate);

}  // namespace duroruze_microcontroller
