// Placeholder until players land.
#include "engine/server/internals.h"
namespace tv {
void players_step(Server&, double) {}
void players_save_all(Server&) {}
void players_shutdown(Server&) {}
}  // namespace tv
