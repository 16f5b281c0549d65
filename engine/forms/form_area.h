#pragma once
// The forms' part of a Server: which forms each player has open, so that fields come back
// only for a form that was shown to that player.
#include <map>
#include <string>
#include "engine/server/server.h"

namespace tv {

struct FormArea {
    // The form each player has open (a client shows one at a time); the inventory form,
    // under the empty name, is always open.
    std::map<std::string, std::string> shown;
    int next_sound_handle = 1;
};

FormArea& form_area(Server&);

// A chat command by name: a package's, else the engine's own (help, privs, grant, revoke,
// me, msg).
const ChatCommandDef* find_chatcommand(Server&, const std::string& name);

// A node's "formspec" metadata with each "${key}" replaced by the escaped metadata value.
std::string expand_node_formspec(const std::string& formspec, const std::map<std::string, std::string>& fields);
// Shows the node's metadata form under the name "nodemeta:X,Y,Z"; false when it has none.
bool show_node_formspec(Server&, Player&, Pos p);
// A form text on one line: control characters escaped as the console does, the rest as is.
std::string form_line(const std::string& formspec);
// "nodemeta:X,Y,Z"
std::string node_form_name(Pos p);

}  // namespace tv
