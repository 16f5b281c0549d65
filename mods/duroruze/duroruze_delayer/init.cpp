// The delayer: repeats the signal at its input on its output after 0.1, 0.3, 0.5 or 1 s
// (a punch picks the next). The output edges wait in the circuit queue, so they are saved
// with the world.
#include "mods/duroruze/duroruze_delayer/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_delayer {

namespace {

// Indexed by a delayer's number less one: delayer 3 waits DELAYS[2] = 0.5 s.
constexpr double DELAYS[4] = {0.1, 0.3, 0.5, 1.0};

// Builds names such as "duroruze_delayer:delayer_on_3". cycle looks for "_on_" in them to tell the
// state, so the pattern must be kept in both.
std::string delayer_name(int n, bool on) { return std::string("duroruze_delayer:delayer_") + (on ? "on_" : "off_") + std::to_string(n); }

// The delay fields of a delayer's definition.
struct DelayerField {
    int n = 1;
    double delayer_time = 0.1;
    // Each node fills in just the name of its opposite state; the one for its own state stays
    // empty.
    std::string delayer_onstate, delayer_offstate;
};

// Turns the rules left param2 + 1 times, so param2 0 already means one turn. Input and output
// start out opposite and are turned equally, which keeps them on opposite sides.
sparvel::RuleSet turned(sparvel::RuleSet rules, int param2) {
    for (int i = 0; i < param2 + 1; ++i) rules = sparvel::rotate_rules_left(rules);
    return rules;
}
sparvel::RuleSet delayer_get_output_rules(const tv::Node& node) { return turned({{0, 0, 1}}, node.param2); }
sparvel::RuleSet delayer_get_input_rules(const tv::Node& node) { return turned({{0, 0, -1}}, node.param2); }

// Null for an unknown name or a node without delay fields; both callers then do nothing.
const DelayerField* field_of(tv::Server& s, const std::string& name) {
    const tv::NodeDef* def = s.registry().node(name);
    return def ? def->ext.get<DelayerField>() : nullptr;
}

// The node changes its look at once, while the output follows after the delay: delayer 3 switched
// on shows on immediately and powers its output 0.5 s later. Reading the rules from the old node
// is fine, as they depend on param2, which the swap keeps.
void edge(tv::Server& s, tv::Pos pos, const tv::Node& node, bool on) {
    const DelayerField* f = field_of(s, node.name);
    if (!f) return;
    tv::Node n = node;
    n.name = on ? f->delayer_onstate : f->delayer_offstate;
    s.swap_node(pos, n);
    sparvel::queue::add_action(s, pos, on ? "receptor_on" : "receptor_off", {sparvel::to_value(delayer_get_output_rules(node))},
                               f->delayer_time, std::nullopt, 1);
}

void cycle(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    const DelayerField* f = field_of(s, node.name);
    if (!f) return;
    tv::Node n = node;
    // Steps 1, 2, 3, 4 and back to 1, keeping the state: for 4 the sum is 4 % 4 + 1 = 1. An edge
    // already in the queue keeps the delay it was given.
    n.name = delayer_name(f->n % 4 + 1, node.name.find("_on_") != std::string::npos);
    s.swap_node(pos, n);
}

// n must be 1 to 4, as it indexes DELAYS and forms the node and texture names.
tv::NodeDef delayer_def(int n, bool on) {
    constexpr double U = 1.0 / 16, T = 26.0 / 64;
    tv::NodeDef def;
    def.name = delayer_name(n, on);
    def.drawtype = "nodebox";
    def.walkable = true;
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.sunlight_propagates = true;
    def.is_ground_content = true;
    def.node_box.type = "fixed";
    def.node_box.fixed = {
        {-6 * U, -8 * U, -6 * U, 6 * U, -7 * U, 6 * U},
        {-2 * U, -7 * U, -4 * U, 2 * U, -T, -3 * U},
        {-3 * U, -7 * U, -3 * U, 3 * U, -T, -2 * U},
        {-4 * U, -7 * U, -2 * U, 4 * U, -T, 2 * U},
        {-3 * U, -7 * U, 2 * U, 3 * U, -T, 3 * U},
        {-2 * U, -7 * U, 3 * U, 2 * U, -T, 4 * U},
        {-6 * U, -7 * U, -6 * U, -4 * U, -27.0 / 64, -4 * U},
        {-8 * U, -8 * U, -1 * U, -6 * U, -7 * U, 1 * U},
        {6 * U, -8 * U, -1 * U, 8 * U, -7 * U, 1 * U},
    };
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-8 * U, -8 * U, -8 * U, 8 * U, -6 * U, 8 * U}};
    const std::string state = on ? "on" : "off";
    def.tiles = {"duroruze_delayer_" + state + "_" + std::to_string(n) + ".png", "duroruze_delayer_bottom.png",
                 "duroruze_delayer_ends_" + state + ".png", "duroruze_delayer_ends_" + state + ".png",
                 "duroruze_delayer_sides_" + state + ".png", "duroruze_delayer_sides_" + state + ".png"};
    def.groups = {{"bendy", 2}, {"snappy", 1}, {"dig_immediate", 2}};
    // Of the eight nodes just the released first one is offered; the others are reached by
    // punching or by a signal, and all drop that first one.
    if (on || n > 1) def.groups["not_in_creative_inventory"] = 1;
    def.drop = tv::Drop::of(delayer_name(1, false));
    DelayerField f;
    f.n = n;
    f.delayer_time = DELAYS[n - 1];
    sparvel::Effector e;
    e.rules = sparvel::RuleFn(delayer_get_input_rules);
    if (on) {
        def.description = "You hacker you";
        f.delayer_offstate = delayer_name(n, false);
        e.action_off = [](tv::Server& s, tv::Pos pos, const tv::Node& node, const sparvel::RuleName&) { edge(s, pos, node, false); };
    } else {
        def.description = "Delayer";
        def.inventory_image = def.wield_image = "duroruze_delayer_off_1.png";
        def.sounds = default_::node_sound_stone_defaults();
        f.delayer_onstate = delayer_name(n, true);
        e.action_on = [](tv::Server& s, tv::Pos pos, const tv::Node& node, const sparvel::RuleName&) { edge(s, pos, node, true); };
    }
    def.ext.set(f);
    def.on_punch = [](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player*, const tv::PointedThing&) { cycle(s, pos, node); };
    // An output edge still waiting when the delayer goes must not power what lay in front
    // of it: nothing is left there to switch it off again.
    def.on_destruct = [](tv::Server& s, tv::Pos pos) {
        // A waiting receptor_off is left in the queue, as it still has to switch off what the
        // delayer powered.
        sparvel::queue::remove_actions(s, pos, [](const sparvel::Action& a) { return a.func == "receptor_on" && !a.owcheck; });
    };
    sparvel::set_device(def, {.receptor = sparvel::Receptor{on ? sparvel::state::on : sparvel::state::off,
                                                            sparvel::RuleFn(delayer_get_output_rules)},
                              .effector = e, .conductor = {}});
    return def;
}

void init(tv::Server& s) {
    // All eight nodes are needed, since edge and cycle swap to names they build without checking
    // that a node has them.
    for (int n = 1; n <= 4; ++n) {
        s.registry().register_node(delayer_def(n, false));
        s.registry().register_node(delayer_def(n, true));
    }
    const std::string torch = "duroruze_torch:sparvel_torch_on", c = "default:cobble";
    sparvel::register_shaped(s, delayer_name(1, false), {{torch, "group:sparvel_conductor_craftable", torch}, {c, c, c}});
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_delayer", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_delayer
