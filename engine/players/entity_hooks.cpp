// Placeholder until entities land.
#include "engine/server/internals.h"
namespace tv {
void entities_block_loaded(Server&, MapBlock&) {}
void entities_block_saving(Server&, MapBlock&, bool) {}
void entities_step(Server&, double) {}
void register_builtin_entities(Server&) {}
}  // namespace tv
