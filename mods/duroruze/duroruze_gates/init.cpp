// The logic gates: diode, not, nand, and, xor. Each change on an input re-evaluates the
// output; a gate whose output changes too fast bursts.
#include "mods/duroruze/duroruze_gates/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_gates/gates.h"
#include "mods/duroruze/duroruze_gates/ports.h"

namespace duroruze_gates {

const std::vector<std::string>& gates() {
    static const std::vector<std::string> kinds = {"diode", "not", "nand", "and", "xor"};
    return kinds;
}

// set_gate reads the state back by searching the name for "_on", so a kind must not contain that
// text itself.
std::string gate_name(const std::string& kind, bool on) { return "duroruze_gates:" + kind + (on ? "_on" : "_off"); }

namespace {

bool one_input(const std::string& kind) { return kind == "diode" || kind == "not"; }

sparvel::RuleSet rotated(sparvel::RuleSet rules, int param2) {
    for (int i = 0; i < param2; ++i) rules = sparvel::rotate_rules_left(rules);
    return rules;
}

sparvel::RuleSet gate_get_output_rules(const tv::Node& node) { return rotated({{1, 0, 0}}, node.param2); }
// At param2 0 the input is -x. The list also holds +x, the side of the output rule, as the list
// for two inputs does.
sparvel::RuleSet gate_get_input_rules_oneinput(const tv::Node& node) {
    return rotated({{-1, 0, 0}, {1, 0, 0}}, node.param2);
}
sparvel::RuleSet gate_get_input_rules_twoinputs(const tv::Node& node) {
    return rotated({{0, 0, 1}, {0, 0, -1}, {1, 0, 0}}, node.param2);
}

// Expects ports already turned to the gate's own facing. With the ports off, not and nand give
// true and the others false; an unlisted kind gives false.
bool compute(const std::string& kind, const PortStates& p) {
    if (kind == "diode") return p.a;
    if (kind == "not") return !p.a;
    if (kind == "nand") return !(p.b && p.d);
    if (kind == "and") return p.b && p.d;
    if (kind == "xor") return p.b != p.d;
    return false;
}

const GateField* gate_of(tv::Server& s, const std::string& name) {
    const tv::NodeDef* def = s.registry().node(name);
    return def ? def->ext.get<GateField>() : nullptr;
}

// Turns the gate into an item of its off form. `kind` refers to the registered definition, so it
// outlives the removed node. The delayed call captures only the position, and as the node with its
// rotation is gone by then, it uses the flat rules and not the gate's own output rule.
void pop_gate(tv::Server& s, tv::Pos pos, const std::string& kind) {
    s.remove_node(pos);
    s.after(0.2, [pos](tv::Server& s) { sparvel::receptor_off(s, pos, sparvel::rules::flat()); });
    s.add_item(tv::to_vec(pos), tv::ItemStack(gate_name(kind, false)));
}

// The order matters: an unchanged output returns before do_overheat, so only real changes reach
// it, and a gate that it reports as overheated is popped without being switched.
void set_gate(tv::Server& s, tv::Pos pos, bool on) {
    tv::Node node = s.get_node(pos);
    const GateField* gate = gate_of(s, node.name);
    if (!gate) return;
    bool is_on = node.name.find("_on") != std::string::npos;
    if (is_on == on) return;
    if (sparvel::do_overheat(s, pos)) {
        pop_gate(s, pos, gate->kind);
        return;
    }
    // The output side follows the param2 of the node as read before the switch.
    const sparvel::RuleSet out = gate_get_output_rules(node);
    sparvel::switch_source(s, pos, node, gate_name(gate->kind, on), on, &out);
}

// Runs as the effector's change callback and, from on_construct, as the first evaluation. The new
// input must be stored before the states are read back, or the output would lag one change behind.
// For nand with p.b on, p.d turning on takes compute from true to false, and set_gate switches the
// gate off.
void update_gate(tv::Server& s, tv::Pos pos, const tv::Node& node, const sparvel::RuleName& rulename,
                 const std::string& newstate) {
    const GateField* gate = gate_of(s, node.name);
    if (!gate) return;
    yc_update_real_portstates(s, pos, node, rulename, newstate);
    // Turning the states by param2 here lets compute ignore the facing.
    PortStates p = rotate_ports(yc_get_real_portstates(s, pos), node.param2);
    set_gate(s, pos, compute(gate->kind, p));
}

tv::NodeDef gate_def(const std::string& kind, bool on, const std::string& description) {
    tv::NodeDef def;
    def.name = gate_name(kind, on);
    def.drawtype = "nodebox";
    tv::NodeBox box;
    box.type = "fixed";
    box.fixed = {{-0.5, -0.5, -0.5, 0.5, -7.0 / 16, 0.5}};
    def.node_box = def.selection_box = box;
    def.walkable = true;
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    const std::string tile = "kervo_microcontroller_bottom.png^" + std::string(on ? "kervo_gate_on.png" : "kervo_gate_off.png") +
                             "^kervo_gate_" + kind + ".png";
    def.tiles = {tile};
    def.inventory_image = tile;
    def.sounds = default_::node_sound_stone_defaults();
    if (on) {
        def.description = "You hacker you!";
        def.groups = {{"dig_immediate", 2}, {"not_in_creative_inventory", 1}, {"overheat", 1}};
        def.drop = tv::Drop::of(gate_name(kind, false));
    } else {
        def.description = description;
        def.groups = {{"dig_immediate", 2}, {"overheat", 1}};
    }
    // Evaluates a new gate at once, with an empty rule name because no side has changed. A not
    // gate whose p.a reads false goes on without waiting for a signal.
    def.on_construct = [](tv::Server& s, tv::Pos pos) {
        tv::Node node = s.get_node(pos);
        update_gate(s, pos, node, sparvel::RuleName{}, sparvel::state::off);
    };
    def.ext.set(GateField{kind});
    sparvel::Effector e;
    e.rules = sparvel::RuleFn(one_input(kind) ? gate_get_input_rules_oneinput : gate_get_input_rules_twoinputs);
    e.action_change = update_gate;
    // The form of the node fixes its output: the on form is a receptor in the on state, so
    // changing the signal means swapping the node.
    sparvel::set_device(def, {.receptor = sparvel::Receptor{on ? sparvel::state::on : sparvel::state::off,
                                                            sparvel::RuleFn(gate_get_output_rules)},
                              .effector = e, .conductor = {}});
    return def;
}

void init(tv::Server& s) {
    auto& reg = s.registry();
    const std::pair<const char*, const char*> descriptions[] = {
        {"diode", "diode Gate"}, {"not", "not Gate"}, {"nand", "nand Gate"}, {"and", "and Gate"}, {"xor", "xor Gate"}};
    for (auto [kind, description] : descriptions) {
        reg.register_node(gate_def(kind, false, description));
        reg.register_node(gate_def(kind, true, description));
    }
    // The circuits' name for their plain wire as an ingredient.
    reg.register_alias("duroruze:sparvel", sparvel::PLAIN_WIRE);
    const std::string sp = "duroruze:sparvel", torch = "duroruze_torch:sparvel_torch_on", si = "duroruze_materials:silicon";
    sparvel::register_shaped(s, gate_name("diode", false), {{sp, torch, torch}});
    sparvel::register_shaped(s, gate_name("not", false), {{sp, torch, sp}});
    // These three recipes share one layout and differ only in the right-hand cell of the middle
    // row: wire for and, torch for nand, silicon for xor.
    sparvel::register_shaped(s, gate_name("and", false), {{sp, "", ""}, {"", si, sp}, {sp, "", ""}});
    sparvel::register_shaped(s, gate_name("nand", false), {{sp, "", ""}, {"", si, torch}, {sp, "", ""}});
    sparvel::register_shaped(s, gate_name("xor", false), {{sp, "", ""}, {"", si, si}, {sp, "", ""}});
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def = sparvel::device_package("duroruze_gates", TV_PACKAGE_DIR, init);
    // The and, nand and xor recipes take their silicon from that package.
    def.optional_depends = {"duroruze_materials"};
    return def;
}

}  // namespace duroruze_gates
