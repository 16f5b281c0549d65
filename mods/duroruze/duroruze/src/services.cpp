/*
 * Starts and stops signals when devices are placed or dug, and keeps a heat count in node
 * metadata. do_overheat raises the count and queues a "cooldown" action, which the queue's runner
 * later hands to cooldown to lower it again. register_services ties this together: until it has
 * registered the name, the queue drops such actions with a warning.
 */
#include "mods/duroruze/duroruze/src/services.h"
#include "mods/duroruze/duroruze/src/core.h"
#include "mods/duroruze/duroruze/src/network.h"
#include "mods/duroruze/duroruze/src/presets.h"
#include "mods/duroruze/duroruze/src/settings.h"

namespace sparvel {

namespace {

// The rules of the paths of a conductor that are on: all its rules for a single-state
// conductor that is on, the metarules whose bits are set for a multi-state one.
RuleSet powered_paths(tv::Server& s, const tv::Node& node) {
    const RuleSet& cr = conductor_get_rules(s, node);
    if (!cr.is_nested()) return is_conductor_on(s, node) ? cr : RuleSet{};
    std::vector<Rule> on;
    for (const auto& metarule : cr.meta) {
        // An empty metarule has no first rule to ask with, so it must be skipped before front() is
        // called.
        if (metarule.empty() || !is_conductor_on(s, node, &metarule.front())) continue;
        on.insert(on.end(), metarule.begin(), metarule.end());
    }
    return RuleSet::flat(std::move(on));
}

}  // namespace

void on_placenode(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    DeviceInfo& info = device_info(s, node.name);
    if (!info.device) return;
    if (info.receptor_on) receptor_on(s, pos, receptor_get_rules(s, node));
    if (info.device->conductor && is_powered(s, pos)) {
        turnon(s, pos);
        // Only the paths that turnon found fed send on: a multi-state conductor must not
        // power its other paths.
        tv::Node now = s.get_node(pos);
        RuleSet fed = get_conductor(s, now.name) ? powered_paths(s, now) : RuleSet{};
        if (!fed.rules.empty()) receptor_on(s, pos, fed);
    }
    // Placing counts as a signal change either way: an effector set down without power still gets
    // the off signal and deactivate.
    if (info.device->effector) {
        RuleName all{effector_get_rules(s, node)};
        if (is_powered(s, pos)) {
            changesignal(s, pos, node, all, state::on, 1);
            activate(s, pos, node, RuleName{}, 1);
        } else {
            changesignal(s, pos, node, all, state::off, 1);
            deactivate(s, pos, node, RuleName{}, 1);
        }
    }
}

void on_dignode(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    DeviceInfo& info = device_info(s, node.name);
    if (!info.device) return;
    // The state is judged from the node handed in, not from what the map now holds at pos.
    if (info.device->conductor && is_conductor_on(s, node)) receptor_off(s, pos, conductor_get_rules(s, node));
    else if (info.receptor_on) receptor_off(s, pos, receptor_get_rules(s, node));
}

// True once the count reaches OVERHEAT_MAX, and then no cooldown is queued. Below that each call
// queues its own, with no overwrite check, so two quick calls add 2 and their two cooldowns take 2
// off. Priority 0 puts them after default-priority actions due in the same step.
bool do_overheat(tv::Server& s, tv::Pos pos) {
    auto meta = s.get_meta(pos);
    int heat = meta.get_int("heat") + 1;
    meta.set_int("heat", heat);
    if (heat < OVERHEAT_MAX) {
        queue::add_action(s, pos, "cooldown", {}, 1, std::nullopt, 0);
        return false;
    }
    return true;
}

namespace {
void cooldown(tv::Server& s, tv::Pos pos, std::vector<tv::Value>&) {
    const tv::NodeDef* def = s.registry().node(s.get_node(pos).name);
    // The node at pos may have changed during the wait; one outside the overheat group keeps its
    // metadata as it is.
    if (!def || tv::get_group(def->groups, "overheat") == 0) return;
    auto meta = s.get_meta(pos);
    int heat = meta.get_int("heat");
    if (heat > 0) meta.set_int("heat", heat - 1);
}
}  // namespace

void move_node(tv::Server& s, tv::Pos pos, tv::Pos newpos) {
    tv::Node node = s.get_node(pos);
    // Read while the node is still at pos, and written back only once add_node has placed it at
    // newpos.
    tv::MetaTable meta = s.get_meta(pos).to_table();
    s.remove_node(pos);
    s.add_node(newpos, node);
    s.get_meta(newpos).from_table(meta);
}

void register_services(tv::Server& s) {
    s.register_on_placenode([](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player*, const tv::Node&,
                               const tv::ItemStack&, const tv::PointedThing&) { on_placenode(s, pos, node); });
    s.register_on_dignode([](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player*) { on_dignode(s, pos, node); });
    queue::add_function(s, "cooldown", cooldown);
}

}  // namespace sparvel
