/*
 * Defines the fixture devices as a package on top of the circuit mod and builds worlds that the
 * tests step by hand. Recording devices append their lines to a log kept in the server's state, so
 * two worlds never mix their logs. The world constructor starts the server with both packages and
 * then makes the blocks around the origin exist; nodes farther out need load_area first. Signals
 * go through the action queue, so a test has to run steps before it looks at their results.
 */
#include "mods/duroruze/duroruze/tests/fixture.h"
#include "engine/map/mapblock.h"
#include "mods/duroruze/duroruze/init.h"

namespace circuittest {

using namespace sparvel;

// A set prints only its size. For a nested set that is the number of paths, so the crossover's two
// paths of two rules give [2], not [4].
std::string rule_text(const RuleName& rn) {
    if (auto* r = std::get_if<Rule>(&rn)) return std::to_string(r->x) + "," + std::to_string(r->y) + "," + std::to_string(r->z);
    if (auto* l = std::get_if<RuleSet>(&rn)) return "[" + std::to_string(l->is_nested() ? l->meta.size() : l->rules.size()) + "]";
    return "-";
}

namespace {

std::string pos_text(tv::Pos p) { return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z); }

void node(tv::Server& s, const std::string& name, DeviceDef dev, tv::Groups groups = {}) {
    tv::NodeDef def;
    def.name = name;
    def.groups = std::move(groups);
    set_device(def, std::move(dev));
    s.registry().register_node(std::move(def));
}

void init(tv::Server& s) {
    // The rules are left empty, and receptor_get_rules then answers with the shared default set.
    node(s, "circuittest:source_off", {.receptor = Receptor{state::off, {}}});
    node(s, "circuittest:source_on", {.receptor = Receptor{state::on, {}}});
    // Each lamp has only the action that leads to the other state, so a second on signal finds
    // nothing to run on a lit lamp.
    node(s, "circuittest:lamp_off", {.effector = Effector{{}, swap_action("circuittest:lamp_on"), {}, {}}});
    node(s, "circuittest:lamp_on", {.effector = Effector{{}, {}, swap_action("circuittest:lamp_off"), {}}});
    Conductor w_off;
    w_off.state = state::off;
    w_off.onstate = "circuittest:wire_on";
    node(s, "circuittest:wire_off", {.conductor = w_off});
    Conductor w_on;
    w_on.state = state::on;
    w_on.offstate = "circuittest:wire_off";
    node(s, "circuittest:wire_on", {.conductor = w_on});

    // The position in states is the bit pattern of the powered paths: 0 off, 1 the x path, 2 the z
    // path, 3 both. All four nodes share the list, so the order here must follow the order of the
    // paths.
    RuleSet cross = RuleSet::nested({{{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, 0, -1}}});
    std::vector<std::string> states{"circuittest:cross_off", "circuittest:cross_01", "circuittest:cross_10",
                                    "circuittest:cross_on"};
    for (const auto& name : states) {
        Conductor c;
        c.states = states;
        c.rules = cross;
        node(s, name, {.conductor = c});
    }

    // The returned function keeps just the pointer, which is fine for the string literals passed
    // below because they live as long as the program.
    auto record = [](const char* what) {
        return [what](tv::Server& s, tv::Pos p, const tv::Node&, const RuleName& rn) {
            s.state<ProbeLog>().lines.push_back(std::string(what) + " " + pos_text(p) + " " + rule_text(rn));
        };
    };
    Effector probe;
    probe.action_on = record("on");
    probe.action_off = record("off");
    probe.action_change = [](tv::Server& s, tv::Pos p, const tv::Node&, const RuleName& rn, const std::string& st) {
        s.state<ProbeLog>().lines.push_back("change " + pos_text(p) + " " + rule_text(rn) + " " + st);
    };
    node(s, "circuittest:probe", {.effector = probe});
    node(s, "circuittest:deaf", {.effector = Effector{RuleSet{{0, 1, 0}}, record("on"), {}, {}}});

    // The rules come from a function of the node, so a lever's outputs turn with its state byte.
    node(s, "circuittest:lever_off", {.receptor = Receptor{state::off, RuleFn(rules::buttonlike_get)}});
    node(s, "circuittest:lever_on", {.receptor = Receptor{state::on, RuleFn(rules::buttonlike_get)}});

    // Copied from the plain wires, with the counterpart names replaced. Both states need the same
    // x-only rules, or switching would change the links.
    Conductor wl_off = w_off;
    wl_off.onstate = "circuittest:wirelamp_on";
    wl_off.rules = RuleSet{{1, 0, 0}, {-1, 0, 0}};
    Conductor wl_on = w_on;
    wl_on.offstate = "circuittest:wirelamp_off";
    wl_on.rules = wl_off.rules;
    // The effector listens from above and the conductor works along x, so a test can tell which
    // part answered.
    node(s, "circuittest:wirelamp_off", {.effector = Effector{RuleSet{{0, 1, 0}}, record("on"), {}, {}}, .conductor = wl_off});
    node(s, "circuittest:wirelamp_on", {.effector = Effector{RuleSet{{0, 1, 0}}, {}, record("off"), {}}, .conductor = wl_on});

    tv::NodeDef hot;
    hot.name = "circuittest:hot";
    hot.groups = {{"overheat", 1}};
    s.registry().register_node(hot);
    tv::NodeDef stone;
    stone.name = "circuittest:stone";
    s.registry().register_node(stone);
}

}  // namespace

// Naming duroruze as a dependency makes the circuit mod load before these devices register.
tv::PackageDef package() { return tv::testing::test_package("circuittest", init, {"duroruze"}); }

World::World(std::vector<tv::PackageDef> extra) {
    std::vector<tv::PackageDef> pkgs{duroruze::package(), package()};
    for (auto& p : extra) pkgs.push_back(std::move(p));
    tw = std::make_unique<tv::testing::TestWorld>(pkgs);
    // Covers blocks -1 to 1 along x and z and -1 to 0 along y, 18 in all.
    load_area({-16, -16, -16}, {31, 15, 31});
}

void World::load(tv::Pos p) {
    // A block already in memory or found in storage is kept; an empty one is inserted only when
    // both fail.
    if (s().is_loaded(p) || s().load_block(p)) return;
    auto block = std::make_unique<tv::MapBlock>(tv::block_of(p));
    block->dirty = true;
    s().map().insert_block(std::move(block));
}

void World::load_area(tv::Pos a, tv::Pos b) {
    // floor_div rounds down, so -2 falls in block -1, where plain division would give 0. Each
    // coordinate of a must not exceed that of b, or nothing is loaded.
    for (int z = tv::floor_div(a.z, 16); z <= tv::floor_div(b.z, 16); ++z)
        for (int y = tv::floor_div(a.y, 16); y <= tv::floor_div(b.y, 16); ++y)
            for (int x = tv::floor_div(a.x, 16); x <= tv::floor_div(b.x, 16); ++x) load({x * 16, y * 16, z * 16});
}

void World::set(tv::Pos p, const std::string& name, uint8_t param2) { s().set_node(p, tv::Node(name, param2)); }

void World::steps(int n) {
    for (int i = 0; i < n; ++i) s().step(0.1);
}

void World::settle(int n) {
    // Gives up after n steps without telling the caller, so a circuit that keeps itself busy can't
    // hang a test. The default of 100 steps is ten seconds of game time.
    for (int i = 0; i < n && get_queue(s()).live > 0; ++i) s().step(0.1);
}

}  // namespace circuittest
