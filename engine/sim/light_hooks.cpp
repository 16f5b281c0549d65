// Placeholder until light and liquids land.
#include "engine/server/internals.h"
namespace tv {
void light_node_changed(Server&, Pos, const NodeDef&, const NodeDef&) {}
void light_block_loaded(Server&, MapBlock&) {}
void light_area_generated(Server&, Pos, Pos) {}
void liquids_node_changed(Server&, Pos) {}
void liquids_step(Server&, double) {}
}  // namespace tv
