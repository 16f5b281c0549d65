#pragma once
// The death chest "bones:bones": where a player dies, what they carried goes into one, with
// the dead player's name in its metadata "owner" and the items in its list "main".
#include "engine/server/server.h"

namespace bones {
tv::PackageDef package();
}
