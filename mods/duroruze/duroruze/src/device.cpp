/*
 * Answers how a node type takes part in circuits: whether it is on or off, which rules it uses and
 * which node it swaps to. The answers come from one cached view per node name, built from the
 * definition on the first lookup; lookups by content id lead to the same views. While packages
 * load, a view is checked against the current definition at each lookup, and once the registry is
 * frozen it is used as it is. Function rules and twin ids are added to the view when first asked
 * for, so the lookups take it as mutable.
 */
#include "mods/duroruze/duroruze/src/device.h"
#include "engine/registry/registry.h"
#include "mods/duroruze/duroruze/src/core.h"
#include "mods/duroruze/duroruze/src/presets.h"

namespace sparvel {

namespace {
const std::string IGNORE_NAME = "ignore";
}  // namespace

// Only a multi-state conductor can be refused. Its own name must be among the states, because its
// state value is the position of that name in the list.
std::string device_error(const std::string& nodename, const DeviceDef& device) {
    if (!device.conductor || device.conductor->states.empty()) return "";
    for (const auto& s : device.conductor->states)
        if (s == nodename) return "";
    return states_error(nodename, device.conductor->states);
}

void set_device(tv::NodeDef& def, DeviceDef device) {
    std::string name = def.name;
    // A leading colon is not part of the name the states use, so ":a:b" is checked as "a:b". The
    // definition itself keeps its name unchanged.
    if (!name.empty() && name[0] == ':') name.erase(0, 1);
    std::string why = device_error(name, device);
    if (!why.empty()) throw tv::RegistryError("duroruze: refused node " + name + ": " + why);
    def.ext.set<DeviceDef>(std::move(device));
}

namespace {

// Fills the view in stages: name, definition and overheat rating are set even for a node without
// parts. The device pointer is set only after the check, and while it is null the lookups treat
// the node as having no parts.
void fill_info(tv::Server& s, DeviceInfo& info, const std::string& nodename, const tv::NodeDef* def) {
    info.name = nodename;
    info.def = def;
    if (!def) return;
    info.overheat = tv::get_group(def->groups, "overheat");
    const DeviceDef* dev = def->ext.get<DeviceDef>();
    if (!dev) return;
    std::string why = device_error(nodename, *dev);
    if (!why.empty()) {
        // Only a definition that bypassed set_device gets here: it takes no part.
        s.log(tv::LogLevel::error, "duroruze: " + why);
        return;
    }
    info.device = dev;
    if (dev->receptor) {
        info.receptor_on = dev->receptor->state == state::on;
        info.receptor_off = dev->receptor->state == state::off;
    }
    if (dev->conductor) {
        const Conductor& c = *dev->conductor;
        if (!c.states.empty()) {
            // getstate counts from 1 and state values from 0: the third name in the list has value
            // 2, with the binary text "10".
            info.conductor_state = getstate(nodename, c.states) - 1;
            info.conductor_bin = dec2bin(info.conductor_state);
        } else {
            info.conductor_single_on = c.state == state::on;
            info.conductor_single_off = c.state == state::off;
        }
    }
}

// A rule function sees the name and the state byte only (its results are cached on them).
const RuleSet& rules_of(const Rules& r, std::unique_ptr<DeviceInfo::FnCache>& cache, const std::string& name,
                        uint8_t param2) {
    // A fixed set wins over a function, and with neither the default set applies.
    if (r.set) return *r.set;
    if (!r.fn) return rules::default_();
    if (!cache) cache = std::make_unique<DeviceInfo::FnCache>();
    auto& slot = cache->by_param2[param2];
    // The function runs once per state byte, and its set is kept on the heap, so the returned
    // reference stays valid as other slots fill. The node passed in carries nothing but name and
    // state byte.
    if (!slot) slot = std::make_unique<const RuleSet>(r.fn(tv::Node(name, param2)));
    return *slot;
}

}  // namespace

DeviceInfo& device_info(Core& c, tv::Server& s, const std::string& nodename) {
    bool frozen = s.registry().frozen();
    // Skips even the map lookup when a name repeats. This must wait for the freeze, because before
    // it the definition may have changed since the last call.
    if (frozen && c.last_info && c.last_name == nodename) return *c.last_info;
    auto it = c.devices.find(nodename);
    if (it != c.devices.end()) {
        // While packages load a definition may still be replaced.
        const tv::NodeDef* def = frozen ? nullptr : s.registry().node(nodename);
        // During loading a view is kept only if it still matches the registered definition. A view
        // without a device is compared by definition alone: a refused part leaves the device null,
        // and comparing it too would rebuild the view and log the error at every lookup.
        if (frozen || (def == it->second->def && (!def || def->ext.get<DeviceDef>() == it->second->device ||
                                                  !it->second->device))) {
            c.last_name = nodename;
            c.last_info = it->second.get();
            return *it->second;
        }
        // The old view is moved aside before its entry is erased, because callers may still hold
        // references to it or to its cached rule sets. The last-name shortcut is cleared as it may
        // point to this view.
        c.retired.push_back(std::move(it->second));
        c.devices.erase(it);
        c.last_info = nullptr;
    }
    // An unregistered name gets a view too, with a null definition. Views are held by pointer, so
    // growth of the map does not move them.
    auto info = std::make_unique<DeviceInfo>();
    fill_info(s, *info, nodename, s.registry().node(nodename));
    DeviceInfo& out = *c.devices.emplace(nodename, std::move(info)).first->second;
    c.last_name = nodename;
    c.last_info = &out;
    return out;
}

DeviceInfo& device_info(tv::Server& s, const std::string& nodename) { return device_info(core(s), s, nodename); }

DeviceInfo& device_info(Core& c, tv::Server& s, tv::content_t id) {
    bool frozen = s.registry().frozen();
    // The table is written only after the freeze, so an entry found here needs no check against
    // the registry.
    if (frozen && id < c.by_id.size() && c.by_id[id]) return *c.by_id[id];
    const std::string& name = id == tv::CONTENT_IGNORE ? IGNORE_NAME : s.registry().name_of(id);
    if (!frozen) return device_info(c, s, name);
    DeviceInfo& info = device_info(c, s, name);
    // Grows to just hold this id: id 9 needs 10 slots. The new slots are null, which sends their
    // first lookup through the name.
    if (id >= c.by_id.size()) c.by_id.resize(size_t(id) + 1, nullptr);
    c.by_id[id] = &info;
    return info;
}

const RuleSet& receptor_rules(DeviceInfo& info, uint8_t param2) {
    if (!info.device || !info.device->receptor) return rules::default_();
    return rules_of(info.device->receptor->rules, info.receptor_fn, info.name, param2);
}
const RuleSet& effector_rules(DeviceInfo& info, uint8_t param2) {
    if (!info.device || !info.device->effector) return rules::default_();
    return rules_of(info.device->effector->rules, info.effector_fn, info.name, param2);
}
const RuleSet& conductor_rules(DeviceInfo& info, uint8_t param2) {
    if (!info.device || !info.device->conductor) return rules::default_();
    return rules_of(info.device->conductor->rules, info.conductor_fn, info.name, param2);
}
// A conductor's rules come before a receptor's if a node has both. An effector alone has no
// outputs and gives nullptr, which differs from the default set returned for a part without rules.
const RuleSet* output_rules(DeviceInfo& info, uint8_t param2) {
    if (!info.device) return nullptr;
    if (info.device->conductor) return &conductor_rules(info, param2);
    if (info.device->receptor) return &receptor_rules(info, param2);
    return nullptr;
}
// The mirror of output_rules: a conductor again comes first, then an effector, and a receptor
// alone has no inputs.
const RuleSet* input_rules(DeviceInfo& info, uint8_t param2) {
    if (!info.device) return nullptr;
    if (info.device->conductor) return &conductor_rules(info, param2);
    if (info.device->effector) return &effector_rules(info, param2);
    return nullptr;
}

// A multi-state conductor is asked per wire: the entering rule selects a bit of its state, and a
// rule that matches none falls back to bit 1. Without a rule, any state value other than 0 counts
// as on.
bool conductor_on(DeviceInfo& info, uint8_t param2, const Rule* rulename) {
    if (!info.device || !info.device->conductor) return false;
    const Conductor& c = *info.device->conductor;
    if (!c.state.empty()) return info.conductor_single_on;
    if (c.states.empty()) return false;
    if (!rulename) return info.conductor_state != 0;
    int bit = rule2bit(rulename, conductor_rules(info, param2)).value_or(1);
    return get_bit(info.conductor_bin, bit);
}

// Not the plain opposite of conductor_on: without a conductor both are false, so callers must not
// take "not on" to mean off.
bool conductor_off(DeviceInfo& info, uint8_t param2, const Rule* rulename) {
    if (!info.device || !info.device->conductor) return false;
    const Conductor& c = *info.device->conductor;
    if (!c.state.empty()) return info.conductor_single_off;
    if (c.states.empty()) return false;
    if (!rulename) return info.conductor_state == 0;
    int bit = rule2bit(rulename, conductor_rules(info, param2)).value_or(1);
    return !get_bit(info.conductor_bin, bit);
}

tv::content_t conductor_twin_id(tv::Server& s, DeviceInfo& info, bool on) {
    // Returns before anything is cached, so a twin registered later in loading is not remembered
    // as missing.
    if (!s.registry().frozen() || !info.device || !info.device->conductor) return 0;
    if (!info.twins_known) {
        auto id_of = [&](const std::string& name) -> tv::content_t {
            if (name.empty()) return 0;
            // What a swap by name would write: an alias resolved, never "ignore".
            const tv::NodeDef* def = s.registry().node(name);
            if (!def || def->name == IGNORE_NAME) return 0;
            return s.registry().id_of(def->name);
        };
        info.twin_on = id_of(info.device->conductor->onstate);
        info.twin_off = id_of(info.device->conductor->offstate);
        // A separate flag is needed because 0 is itself a cached answer, meaning no node to swap
        // to.
        info.twins_known = true;
    }
    return on ? info.twin_on : info.twin_off;
}

const RuleSet& receptor_rules(DeviceInfo& info, const tv::Node& node) { return receptor_rules(info, node.param2); }
const RuleSet& effector_rules(DeviceInfo& info, const tv::Node& node) { return effector_rules(info, node.param2); }
const RuleSet& conductor_rules(DeviceInfo& info, const tv::Node& node) { return conductor_rules(info, node.param2); }
const RuleSet* output_rules(DeviceInfo& info, const tv::Node& node) { return output_rules(info, node.param2); }
const RuleSet* input_rules(DeviceInfo& info, const tv::Node& node) { return input_rules(info, node.param2); }
bool conductor_on(DeviceInfo& info, const tv::Node& node, const Rule* rulename) {
    return conductor_on(info, node.param2, rulename);
}
bool conductor_off(DeviceInfo& info, const tv::Node& node, const Rule* rulename) {
    return conductor_off(info, node.param2, rulename);
}

// The pointer leads into the node's definition, which keeps ownership; it must not be kept across
// a replacement of that definition while packages load.
const Receptor* get_receptor(tv::Server& s, const std::string& n) {
    auto* d = device_info(s, n).device;
    return d && d->receptor ? &*d->receptor : nullptr;
}
const Effector* get_effector(tv::Server& s, const std::string& n) {
    auto* d = device_info(s, n).device;
    return d && d->effector ? &*d->effector : nullptr;
}
const Conductor* get_conductor(tv::Server& s, const std::string& n) {
    auto* d = device_info(s, n).device;
    return d && d->conductor ? &*d->conductor : nullptr;
}

bool is_receptor_on(tv::Server& s, const std::string& n) { return device_info(s, n).receptor_on; }
bool is_receptor_off(tv::Server& s, const std::string& n) { return device_info(s, n).receptor_off; }
// Judged by the actions and not by a stored state: a type that has an action for switching off
// counts as on. A type with both actions is on and off at once.
bool is_effector_on(tv::Server& s, const std::string& n) {
    auto* e = get_effector(s, n);
    return e && e->action_off;
}
bool is_effector_off(tv::Server& s, const std::string& n) {
    auto* e = get_effector(s, n);
    return e && e->action_on;
}

const RuleSet& receptor_get_rules(tv::Server& s, const tv::Node& node) { return receptor_rules(device_info(s, node.name), node); }
const RuleSet& effector_get_rules(tv::Server& s, const tv::Node& node) { return effector_rules(device_info(s, node.name), node); }
const RuleSet& conductor_get_rules(tv::Server& s, const tv::Node& node) { return conductor_rules(device_info(s, node.name), node); }
const RuleSet* get_any_outputrules(tv::Server& s, const tv::Node& node) { return output_rules(device_info(s, node.name), node); }
const RuleSet* get_any_inputrules(tv::Server& s, const tv::Node& node) { return input_rules(device_info(s, node.name), node); }
bool is_conductor_on(tv::Server& s, const tv::Node& node, const Rule* rulename) {
    return conductor_on(device_info(s, node.name), node, rulename);
}
bool is_conductor_off(tv::Server& s, const tv::Node& node, const Rule* rulename) {
    return conductor_off(device_info(s, node.name), node, rulename);
}

namespace {
// Gives the name of the node to swap to. A named twin is used directly; otherwise the bit chosen
// by the rule is set or cleared and the resulting state value picks the name.
std::optional<std::string> conductor_twin(tv::Server& s, const tv::Node& node, const Rule* rulename, bool on) {
    const DeviceInfo& info = device_info(s, node.name);
    if (!info.device || !info.device->conductor) return std::nullopt;
    const Conductor& c = *info.device->conductor;
    const std::string& twin = on ? c.onstate : c.offstate;
    if (!twin.empty()) return twin;
    if (c.states.empty()) return std::nullopt;
    int bit = rule2bit(rulename, conductor_get_rules(s, node)).value_or(1);
    std::string text = set_bit(info.conductor_bin, bit, on ? "1" : "0");
    long long value = 0;
    // Reads the text from the highest bit down: "11" gives 1, then 1 * 2 + 1 = 3, the fourth
    // state. With only three states the check below rejects it.
    for (char ch : text) value = value * 2 + (ch == '1');
    // A state list too short for the bits names no node: no swap.
    if (value < 0 || size_t(value) >= c.states.size()) return std::nullopt;
    return c.states[size_t(value)];
}
}  // namespace

std::optional<std::string> get_conductor_on(tv::Server& s, const tv::Node& node, const Rule* rulename) {
    return conductor_twin(s, node, rulename, true);
}
std::optional<std::string> get_conductor_off(tv::Server& s, const tv::Node& node, const Rule* rulename) {
    return conductor_twin(s, node, rulename, false);
}

}  // namespace sparvel
