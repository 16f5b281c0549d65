// Placeholder until map generation lands: nothing is generated.
#include "engine/server/internals.h"
namespace tv {
bool mapgen_generate_block(Server&, Pos) { return false; }
}  // namespace tv
