#pragma once
// The fire package's modules, run by init in this order after the settings file.
#include "engine/server/server.h"

namespace emberwick {

struct Settings {
    bool finite_torches = false;
};

void load_abms(tv::Server&);
void load_nodes(tv::Server&);
void load_craftitems(tv::Server&);
void load_crafts(tv::Server&);
void load_tools(tv::Server&);

// Reads "config.txt" of the package folder; throws when the file is missing.
void read_config(tv::Server&);

}  // namespace emberwick
