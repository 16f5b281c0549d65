#pragma once
// The device model: how a node type takes part in circuits (the receptor, effector and
// conductor parts hung on its definition), and the lookups by node name and node.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "engine/core/node.h"
#include "engine/registry/defs.h"
#include "mods/duroruze/duroruze/src/values.h"

namespace tv { class Server; }

namespace sparvel {

// Rules of a part: a set, a function of the node (name and state byte), or neither,
// which stands for the default set. A function must give the same set for the same
// name and state byte: results are cached on that.
using RuleFn = std::function<RuleSet(const tv::Node&)>;
struct Rules {
    std::optional<RuleSet> set;
    RuleFn fn;
    Rules() = default;
    Rules(RuleSet s) : set(std::move(s)) {}
    Rules(RuleFn f) : fn(std::move(f)) {}
    bool absent() const { return !set && !fn; }
};

using EffectorAction = std::function<void(tv::Server&, tv::Pos, const tv::Node&, const RuleName&)>;
using EffectorChange = std::function<void(tv::Server&, tv::Pos, const tv::Node&, const RuleName&, const std::string& newstate)>;

// Members carry default initializers so designated initializers may leave any out.
struct Receptor {
    std::string state = {};   // "on" or "off"
    Rules rules = {};         // output rules
};

struct Effector {
    Rules rules = {};         // input rules
    EffectorAction action_on = {}, action_off = {};
    EffectorChange action_change = {};
};

struct Conductor {
    // single-state
    std::string state = {};
    std::string onstate = {}, offstate = {};
    // multi-state: entry k + 1 is the node whose state value is k; rules nested
    std::vector<std::string> states = {};
    Rules rules = {};         // input and output rules at once
};

// The `duroruze` field of a node definition: set it with set_device (which checks it),
// or def.ext.set<sparvel::DeviceDef>(...).
struct DeviceDef {
    std::optional<Receptor> receptor = {};
    std::optional<Effector> effector = {};
    std::optional<Conductor> conductor = {};
};

// Attaches the device part to a definition, refusing (RegistryError) a multi-state
// conductor whose states do not name the node itself.
void set_device(tv::NodeDef& def, DeviceDef device);
// The refusal text for a definition, or "" when it is sound.
std::string device_error(const std::string& nodename, const DeviceDef& device);

// Parts by node name; unregistered names and "ignore" have none.
const Receptor* get_receptor(tv::Server& s, const std::string& nodename);
const Effector* get_effector(tv::Server& s, const std::string& nodename);
const Conductor* get_conductor(tv::Server& s, const std::string& nodename);
inline bool is_receptor(tv::Server& s, const std::string& n) { return get_receptor(s, n) != nullptr; }
inline bool is_effector(tv::Server& s, const std::string& n) { return get_effector(s, n) != nullptr; }
inline bool is_conductor(tv::Server& s, const std::string& n) { return get_conductor(s, n) != nullptr; }
bool is_receptor_on(tv::Server& s, const std::string& nodename);
bool is_receptor_off(tv::Server& s, const std::string& nodename);
bool is_effector_on(tv::Server& s, const std::string& nodename);
bool is_effector_off(tv::Server& s, const std::string& nodename);

// Rules of a node; the default set when the part or its rules are absent.
const RuleSet& receptor_get_rules(tv::Server& s, const tv::Node& node);
const RuleSet& effector_get_rules(tv::Server& s, const tv::Node& node);
const RuleSet& conductor_get_rules(tv::Server& s, const tv::Node& node);
// nullptr stands for "false": the node has no part on that side.
const RuleSet* get_any_outputrules(tv::Server& s, const tv::Node& node);
const RuleSet* get_any_inputrules(tv::Server& s, const tv::Node& node);

// Conductor state for the entering rule (nullptr: none).
bool is_conductor_on(tv::Server& s, const tv::Node& node, const Rule* rulename = nullptr);
bool is_conductor_off(tv::Server& s, const tv::Node& node, const Rule* rulename = nullptr);
std::optional<std::string> get_conductor_on(tv::Server& s, const tv::Node& node_off, const Rule* rulename = nullptr);
std::optional<std::string> get_conductor_off(tv::Server& s, const tv::Node& node_on, const Rule* rulename = nullptr);

// The cached view of one node name.
struct DeviceInfo {
    std::string name;
    const tv::NodeDef* def = nullptr;
    const DeviceDef* device = nullptr;    // nullptr: no parts
    bool receptor_on = false, receptor_off = false;
    bool conductor_single_on = false, conductor_single_off = false;
    int conductor_state = 0;              // multi-state: position in states - 1
    std::string conductor_bin;            // multi-state: state text
    int overheat = 0;                     // group rating
    // Function rules by state byte, filled on first use.
    struct FnCache { std::array<std::unique_ptr<const RuleSet>, 256> by_param2; };
    std::unique_ptr<FnCache> receptor_fn, effector_fn, conductor_fn;
    // A single-state conductor's twins by content id (0: not a node to swap to); looked
    // up on first use once the registry is frozen.
    bool twins_known = false;
    tv::content_t twin_on = 0, twin_off = 0;
};
DeviceInfo& device_info(tv::Server& s, const std::string& nodename);

// The same lookups on a cached view, for the network's inner loops.
struct Core;
DeviceInfo& device_info(Core& c, tv::Server& s, const std::string& nodename);
const RuleSet& receptor_rules(DeviceInfo& info, const tv::Node& node);
const RuleSet& effector_rules(DeviceInfo& info, const tv::Node& node);
const RuleSet& conductor_rules(DeviceInfo& info, const tv::Node& node);
const RuleSet* output_rules(DeviceInfo& info, const tv::Node& node);
const RuleSet* input_rules(DeviceInfo& info, const tv::Node& node);
bool conductor_on(DeviceInfo& info, const tv::Node& node, const Rule* rulename);
bool conductor_off(DeviceInfo& info, const tv::Node& node, const Rule* rulename);

// By content id and state byte, for nodes read without their names.
DeviceInfo& device_info(Core& c, tv::Server& s, tv::content_t id);
const RuleSet& receptor_rules(DeviceInfo& info, uint8_t param2);
const RuleSet& effector_rules(DeviceInfo& info, uint8_t param2);
const RuleSet& conductor_rules(DeviceInfo& info, uint8_t param2);
const RuleSet* output_rules(DeviceInfo& info, uint8_t param2);
const RuleSet* input_rules(DeviceInfo& info, uint8_t param2);
bool conductor_on(DeviceInfo& info, uint8_t param2, const Rule* rulename);
bool conductor_off(DeviceInfo& info, uint8_t param2, const Rule* rulename);
// The twin of a single-state conductor by content id; 0 where the twin is no node (or
// the conductor is not single-state, or the registry is not frozen yet).
tv::content_t conductor_twin_id(tv::Server& s, DeviceInfo& info, bool on);

}  // namespace sparvel
