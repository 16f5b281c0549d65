// Builds and destroys the per-area state of a Server.
#include "engine/server/internals.h"
#include <cstdio>
#include <cstdlib>
#include "engine/map/storage.h"
#include "engine/forms/form_area.h"
#include "engine/players/entity_area.h"
#include "engine/players/player_area.h"
#include "engine/sim/light_area.h"
#include "engine/sim/liquid_area.h"
#include "engine/sim/scheduler.h"

namespace tv {

// Only the scheduler exists from the start; the other area pointers begin null, so test them
// before use.
Server::Internals::Internals() : sched(std::make_unique<SchedulerArea>()) {}
// Members go in reverse order of declaration, the map generator first and the scheduler last.
// Moving a member in the struct changes this order.
Server::Internals::~Internals() = default;

// Fallbacks; an area's own (strong) definition replaces them.
__attribute__((weak)) void destroy_area(SchedulerArea* p) { delete p; }
__attribute__((weak)) void destroy_area(PlayerArea* p) { delete p; }
__attribute__((weak)) void destroy_area(FormArea* p) { delete p; }
__attribute__((weak)) void destroy_area(EntityArea* p) { delete p; }
__attribute__((weak)) void destroy_area(LightArea* p) { delete p; }
__attribute__((weak)) void destroy_area(LiquidArea* p) { delete p; }

namespace {
[[noreturn]] void no_destroyer(const char* area) {
    std::fprintf(stderr, "fatal: %s was created but its area defines no destroy_area\n", area);
    std::abort();
}
}  // namespace

// Null passes quietly, since nothing was created. Anything else aborts the process, because
// carrying on would leave the area's state undestroyed.
__attribute__((weak)) void destroy_area(StorageArea* p) { if (p) no_destroyer("StorageArea"); }
__attribute__((weak)) void destroy_area(MapGenerator* p) { if (p) no_destroyer("MapGenerator"); }

}  // namespace tv
