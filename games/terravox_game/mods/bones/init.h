#pragma once
// The death chest "bones:bones": the dead player's name in its metadata "owner" and what it
// holds in its list "main". Other packages fill it; this package only defines the node.
#include "engine/server/server.h"

namespace bones {
tv::PackageDef package();
}
