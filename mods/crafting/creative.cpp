// The creative inventory.
#include "mods/crafting/modules.h"

namespace crafting {

void schedule_creative_form(tv::Server&, const std::string&) {}
void creative_setup(tv::Server&) {}
void load_creative(tv::Server&) {}

}  // namespace crafting
