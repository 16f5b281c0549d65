#pragma once
// What the device packages share: swapping a source and telling the network, effector
// actions that swap, sounds at a device, and the package and recipe boilerplate.
#include <string>
#include <vector>
#include "engine/server/package.h"
#include "engine/server/server.h"
#include "mods/duroruze/duroruze/src/device.h"

namespace sparvel {

// A sound at pos, with the engine's default gain and hearing distance.
tv::SoundParams sound_at(tv::Pos pos);

// Swaps the source at pos to `name`, keeping the state byte, then switches its outputs
// on or off through the network (rules nullptr: the default set).
void switch_source(tv::Server& s, tv::Pos pos, const tv::Node& node, const std::string& name, bool on,
                   const RuleSet* rules = nullptr);

// An effector action that swaps the node to `name`, keeping its state byte.
EffectorAction swap_action(std::string name);

void register_shaped(tv::Server& s, std::string output, std::vector<std::vector<std::string>> rows);

// A device package: loads after the core and the base game.
tv::PackageDef device_package(std::string name, std::string folder, void (*init)(tv::Server&));

}  // namespace sparvel
