#pragma once
// The optional data-wire package, as the devices that use it see it. No package of this game
// provides it: `table(s).receptor_send` stays empty, and then nothing sends or receives.
#include <functional>
#include <string>
#include "engine/core/node.h"
#include "engine/core/value.h"
#include "engine/server/server.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace bitlane {

// The package table: what a data-wire package sets when it loads.
struct Bitlane {
    std::function<void(tv::Server&, tv::Pos, const sparvel::RuleSet& rules, const tv::Value& channel, const tv::Value& msg)>
        receptor_send;
    struct { sparvel::RuleSet default_; } rules;
    bool present() const { return bool(receptor_send); }
};
inline Bitlane& table(tv::Server& s) { return s.state<Bitlane>(); }

// The node-definition field `bitlane` of a device on the data wire.
struct DeviceHook {
    struct Receptor {};
    struct Effector {
        std::function<void(tv::Server&, tv::Pos, const tv::Node&, const tv::Value& channel, const tv::Value& msg)> action;
    };
    Receptor receptor;
    Effector effector;
};

}  // namespace bitlane
