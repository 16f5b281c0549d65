#pragma once
// The place and dig services every placement and dig passes through, the overheat guard,
// and moving a node whole.
#include "engine/core/node.h"

namespace tv { class Server; }

namespace sparvel {

void on_placenode(tv::Server& s, tv::Pos pos, const tv::Node& node);
void on_dignode(tv::Server& s, tv::Pos pos, const tv::Node& node);
// True when the device at pos is too hot; otherwise one unit of heat is queued to cool.
bool do_overheat(tv::Server& s, tv::Pos pos);
void move_node(tv::Server& s, tv::Pos pos, tv::Pos newpos);

// Registers the two services and the queue function "cooldown".
void register_services(tv::Server& s);

}  // namespace sparvel
