#pragma once
// The receiver relay: carries the signal of a wall lever or button through the wall it
// hangs on, replacing the floor wire two nodes behind the device.
#include <optional>
#include <string>
#include "engine/core/node.h"
#include "mods/duroruze/duroruze/src/rules.h"

namespace tv { class Server; }

namespace sparvel {

// The relay position of a device at pos with state byte param2 (absent: the node's own).
tv::Pos receiver_get_pos_from_rcpt(tv::Server& s, tv::Pos pos, std::optional<uint8_t> param2 = std::nullopt);
// The relay's rules for a device state byte: back to the device, on away from the wall.
RuleSet receiver_rules(uint8_t param2);
// Makes the relay of the device at rcpt_pos when a floor wire lies at its relay position.
// player: who placed the device or the wire ("" for none); a position protected against
// them is left alone.
void receiver_place(tv::Server& s, tv::Pos rcpt_pos, const std::string& player = "");
// Turns the relay of a dug device back into a plain floor wire.
void receiver_remove(tv::Server& s, tv::Pos rcpt_pos, const tv::Node& dugnode, const std::string& player = "");

}  // namespace sparvel
