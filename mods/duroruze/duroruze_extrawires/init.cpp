// Wire fittings: insulated corners, T-junctions and crossovers that keep their shape,
// vertical pieces that take a signal up and down a column, and the mese block as a
// conductor on all six faces.
#include "mods/duroruze/duroruze_extrawires/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_extrawires {

namespace {

const std::string INSULATED = "duroruze_insulated:insulated_off";
// Boxes are centred on the node, so 16 * P = 0.5 is its face, and -17 * P = -0.53125 lies just
// below its floor at -0.5.
constexpr double P = 1.0 / 32;

std::string ew(const std::string& n) { return "duroruze_extrawires:" + n; }

// Each turn takes +x to -z, -z to -x, -x to +z and +z to +x. Four turns give the starting rules
// back, so a larger count only goes round again, and a count of zero changes nothing.
sparvel::RuleSet turned_left(sparvel::RuleSet rules, int times) {
    for (int i = 0; i < times; ++i) rules = sparvel::rotate_rules_left(rules);
    return rules;
}

// The extra turn lines the rules up with the node box, whose arms run to -x and -z at param2 0: +x
// and -z turn once into -z and -x. If the box or the base rules change alone, the drawn ends no
// longer match the conducting ones.
sparvel::RuleSet corner_get_rules(const tv::Node& node) { return turned_left({{1, 0, 0}, {0, 0, -1}}, node.param2 + 1); }
// At param2 0 the sides +z, +x and -z become +x, -z and -x, which leaves +z closed.
sparvel::RuleSet tjunction_get_rules(const tv::Node& node) {
    return turned_left({{0, 0, 1}, {1, 0, 0}, {0, 0, -1}}, node.param2 + 1);
}

tv::NodeBox fixed(std::vector<tv::Box> boxes) {
    tv::NodeBox nb;
    nb.type = "fixed";
    nb.fixed = std::move(boxes);
    return nb;
}

// A two-state conductor names its opposite: the on form fills offstate and the off form fills
// onstate, so `twin` must be the registered name of the other form.
sparvel::Conductor single(bool on, const std::string& twin, sparvel::Rules rules) {
    sparvel::Conductor c;
    c.state = on ? sparvel::state::on : sparvel::state::off;
    (on ? c.offstate : c.onstate) = twin;
    c.rules = std::move(rules);
    return c;
}

// Corner and T-junction, off and on.
tv::NodeDef fitting_def(const std::string& kind, bool on) {
    tv::NodeDef def;
    const bool corner = kind == "corner";
    def.name = ew(kind + (on ? "_on" : "_off"));
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.sunlight_propagates = true;
    def.walkable = false;
    const std::string st = on ? "on" : "off";
    const std::string sides = "kervo_insulated_wire_sides_" + st + ".png", ends = "kervo_insulated_wire_ends_" + st + ".png";
    if (corner) {
        const std::string tb = "kervo_insulated_wire_curved_tb_" + st + ".png";
        def.tiles = {tb, tb + "^[transformR270", sides, ends, sides, ends};
        def.node_box = fixed({{-16 * P, -17 * P, -3 * P, 3 * P, -13 * P, 3 * P}, {-3 * P, -17 * P, -16 * P, 3 * P, -13 * P, 3 * P}});
        def.selection_box = fixed({{-16 * P, -18 * P, -16 * P, 5 * P, -12 * P, 5 * P}});
    } else {
        const std::string tb = "kervo_insulated_wire_tjunction_tb_" + st + ".png";
        def.tiles = {tb, tb + "^[transformR180", ends, ends, sides, ends};
        def.node_box = fixed({{-16 * P, -17 * P, -3 * P, 16 * P, -13 * P, 3 * P}, {-3 * P, -17 * P, -16 * P, 3 * P, -13 * P, -3 * P}});
        def.selection_box = fixed({{-16 * P, -18 * P, -16 * P, 16 * P, -12 * P, 7 * P}});
    }
    const std::string off_name = ew(kind + "_off");
    if (on) {
        def.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}};
        def.drop = tv::Drop::of(off_name);
    } else {
        def.description = corner ? "Sparvel Corner" : "T-junction";
        def.groups = {{"dig_immediate", 3}};
        if (!corner) def.groups["sparvel_conductor_craftable"] = 1;
    }
    sparvel::RuleFn fn = corner ? sparvel::RuleFn(corner_get_rules) : sparvel::RuleFn(tjunction_get_rules);
    sparvel::set_device(def, {.receptor = {}, .effector = {}, .conductor = single(on, ew(kind + (on ? "_off" : "_on")), fn)});
    return def;
}

// The index is a bit mask over the rule groups of crossover_get_rules: 1 for the first, the x
// path, and 2 for the second, the z path. With only z powered it is 2, hence "crossover_10".
// Reordering one list without the other would swap the paths.
const std::vector<std::string>& crossover_states() {
    static const std::vector<std::string> states = {ew("crossover_off"), ew("crossover_01"), ew("crossover_10"), ew("crossover_on")};
    return states;
}

sparvel::RuleSet crossover_get_rules() { return sparvel::RuleSet::nested({{{-1, 0, 0}, {1, 0, 0}}, {{0, 0, -1}, {0, 0, 1}}}); }

tv::NodeDef crossover_def(int value) {
    static const char* suffix[4] = {"off", "01", "10", "on"};
    const std::string sx = suffix[value];
    tv::NodeDef def;
    def.name = crossover_states()[size_t(value)];
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.walkable = false;
    def.stack_max = 99;
    const std::string tb = "kervo_insulated_wire_crossing_tb_" + sx + ".png";
    std::string xf, zf;
    // With both paths alike, one end texture serves all four sides. For 01 and 10 the x and z ends
    // differ, so value 1 picks the "01x" and "01z" textures.
    if (value == 0 || value == 3) xf = zf = "kervo_insulated_wire_ends_" + sx + ".png";
    else {
        xf = "kervo_insulated_wire_ends_" + sx + "x.png";
        zf = "kervo_insulated_wire_ends_" + sx + "z.png";
    }
    def.tiles = {tb, tb, xf, xf, zf, zf};
    constexpr double E = 0.001;
    // The z path climbs over the x path: the x wire tops out at -13 * P and the bridge starts at
    // -9 * P, a gap of 4 * P = 0.125. The uprights stand 6 to 9 * P from the middle, clear of the
    // x wire's half width of 3 * P. E carries the four outer ends slightly past the node's faces.
    def.node_box = fixed({
        {-16 * P - E, -17 * P, -3 * P, 16 * P + E, -13 * P, 3 * P},    // x path
        {-3 * P, -17 * P, -16 * P - E, 3 * P, -13 * P, -6 * P},        // z path, -z side at floor level
        {-3 * P, -17 * P, -9 * P, 3 * P, -6 * P, -6 * P},              // rising
        {-3 * P, -9 * P, -9 * P, 3 * P, -6 * P, 9 * P},                // the bridge
        {-3 * P, -17 * P, 6 * P, 3 * P, -6 * P, 9 * P},                // falling
        {-3 * P, -17 * P, 6 * P, 3 * P, -13 * P, 16 * P + E},          // +z side
    });
    def.selection_box = fixed({{-16 * P, -18 * P, -16 * P, 16 * P, -5 * P, 16 * P}});
    if (value == 0) {
        def.description = "Insulated Crossover";
        def.groups = {{"dig_immediate", 3}, {"sparvel", 3}, {"sparvel_conductor_craftable", 1}};
    } else {
        def.description = "You hacker you!";
        def.groups = {{"dig_immediate", 3}, {"sparvel", 3}, {"not_in_creative_inventory", 1}};
        def.drop = tv::Drop::of(ew("crossover_off"));
    }
    // The four definitions get the same state list and rules, in place of a single on or off twin;
    // what sets them apart is the node name.
    sparvel::Conductor c;
    c.states = crossover_states();
    c.rules = crossover_get_rules();
    sparvel::set_device(def, {.receptor = {}, .effector = {}, .conductor = c});
    return def;
}

// Vertical pieces.
struct VerticalField {
    // Its presence marks a definition as a vertical piece, and the text is the suffix that keeps a
    // piece on or off when its shape changes.
    std::string vertical_conductor_state;   // "off" or "on"
};

// Null means that the node has no definition or is no vertical piece. The pointer leads into the
// registered definition, not into the map.
const VerticalField* vertical_of(tv::Server& s, tv::Pos p) {
    const tv::NodeDef* def = s.registry().node(s.get_node(p).name);
    return def ? def->ext.get<VerticalField>() : nullptr;
}

// Picks the shape from the two neighbours and keeps the on or off suffix. In a column at heights 1
// to 3, the piece at 1 has a neighbour only above and becomes the bottom, 2 has both and 3 has one
// only below and becomes the top.
void vertical_updatepos(tv::Server& s, tv::Pos p) {
    const VerticalField* self = vertical_of(s, p);
    if (!self) return;
    bool above = vertical_of(s, p + tv::Pos{0, 1, 0}) != nullptr;
    bool below = vertical_of(s, p + tv::Pos{0, -1, 0}) != nullptr;
    // Equal flags mean both neighbours or none, so a lone piece has the middle shape.
    std::string shape = above == below ? "vertical_" : above ? "vertical_bottom_" : "vertical_top_";
    tv::Node n = s.get_node(p);
    n.name = ew(shape + self->vertical_conductor_state);
    s.set_node(p, n);
}

// One pass over three positions is enough: a shape depends only on whether the direct neighbours
// are vertical, and reshaping a piece does not change that. After a dig the first call finds no
// vertical piece and returns, and the other two adjust what is left.
void vertical_update(tv::Server& s, tv::Pos pos) {
    vertical_updatepos(s, pos);
    vertical_updatepos(s, pos + tv::Pos{0, 1, 0});
    vertical_updatepos(s, pos + tv::Pos{0, -1, 0});
}

tv::NodeDef vertical_def(const std::string& shape, bool on) {
    const std::string st = on ? "on" : "off";
    tv::NodeDef def;
    def.name = ew(shape + st);
    def.description = "Vertical sparvel";
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.sunlight_propagates = true;
    def.walkable = false;
    const tv::Box post{-1.0 / 16, -0.5, -1.0 / 16, 1.0 / 16, 0.5, 1.0 / 16};
    const tv::Box plate{-0.5, -0.5, -0.5, 0.5, -7.0 / 16, 0.5};
    sparvel::RuleSet rules;
    if (shape == "vertical_") {
        rules = {{0, 1, 0}, {0, -1, 0}};
        def.node_box = def.selection_box = fixed({post});
        def.tiles = {"wires_vertical_" + st + ".png"};
    } else {
        bool top = shape == "vertical_top_";
        // An end piece conducts to its four sides and into the column, down from the top or up
        // from the bottom. The middle shape has no side rules, so a lone piece does not conduct
        // sideways either.
        rules = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, top ? -1 : 1, 0}};
        if (top) def.node_box = def.selection_box = fixed({plate});
        else def.node_box = def.selection_box = fixed({plate, {-1.0 / 16, -7.0 / 16, -1.0 / 16, 1.0 / 16, 0.5, 1.0 / 16}});
        const std::string full = "wires_full_" + st + ".png", side = "wires_vertical_" + st + ".png";
        def.tiles = {full, full, side, side, side, side};
    }
    // Only the unpowered middle shape stays in the creative inventory. The other five forms drop
    // it, since the neighbours decide the shape again at the next placing.
    if (shape == "vertical_" && !on) {
        def.groups = {{"dig_immediate", 3}};
    } else {
        def.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}};
        def.drop = tv::Drop::of(ew("vertical_off"));
    }
    def.ext.set(VerticalField{st});
    def.after_place_node = [](tv::Server& s, tv::Pos pos, tv::Player*, tv::ItemStack&, const tv::PointedThing&) {
        vertical_update(s, pos);
        return false;
    };
    def.after_dig_node = [](tv::Server& s, tv::Pos pos, const tv::Node&, const tv::MetaTable&, tv::Player*) { vertical_update(s, pos); };
    sparvel::set_device(def, {.receptor = {}, .effector = {}, .conductor = single(on, ew(shape + (on ? "off" : "on")), rules)});
    return def;
}

// The base mese block, registered anew as a conductor, and its powered twin.
void register_mese(tv::Server& s) {
    auto& reg = s.registry();
    const tv::NodeDef* base = reg.node("default:mese");
    // The texture is copied before anything is registered, because `base` describes the very block
    // that is registered again below. The literal serves when that block is absent or has no
    // tiles.
    const std::string tile = base && !base->tiles.empty() ? base->tiles.front() : "default_mese_block.png";
    const sparvel::RuleSet faces = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (bool on : {false, true}) {
        tv::NodeDef def;
        // The leading colon goes with a name outside this package's own prefix; the twin name and
        // the drop use plain default:mese. The definition starts empty, so what the block needs
        // has to be set here.
        def.name = on ? ew("mese_powered") : ":default:mese";
        def.tiles = {on ? tile + "^[brighten" : tile};
        def.is_ground_content = true;
        def.sounds = default_::node_sound_stone_defaults();
        if (on) {
            def.groups = {{"cracky", 1}, {"not_in_creative_inventory", 1}};
            def.drop = tv::Drop::of("default:mese");
        } else {
            def.description = "Mese Block";
            def.groups = {{"cracky", 1}};
        }
        sparvel::set_device(def, {.receptor = {}, .effector = {}, .conductor = single(on, on ? "default:mese" : ew("mese_powered"), faces)});
        reg.register_node(def);
    }
}

void init(tv::Server& s) {
    auto& reg = s.registry();
    for (int v = 0; v < 4; ++v) reg.register_node(crossover_def(v));
    for (const std::string kind : {"tjunction", "corner"})
        for (bool on : {false, true}) reg.register_node(fitting_def(kind, on));
    for (const std::string shape : {"vertical_", "vertical_top_", "vertical_bottom_"})
        for (bool on : {false, true}) reg.register_node(vertical_def(shape, on));
    register_mese(s);

    const std::string i = INSULATED;
    sparvel::register_shaped(s, ew("corner_off") + " 3", {{"", "", ""}, {i, i, ""}, {"", i, ""}});
    sparvel::register_shaped(s, ew("tjunction_off") + " 3", {{"", "", ""}, {i, i, i}, {"", i, ""}});
    auto shapeless = [&](std::string output, std::vector<std::string> items) {
        tv::CraftRecipe r;
        r.type = tv::CraftRecipe::Type::shapeless;
        r.output = std::move(output);
        r.items = std::move(items);
        reg.register_craft(r);
    };
    shapeless(ew("crossover_off"), {i, i});
    // Undoes the recipe above without loss: two wires make one crossover, and one crossover gives
    // two wires back.
    shapeless(i + " 2", {ew("crossover_off")});
    const std::string w = sparvel::PLAIN_WIRE;
    sparvel::register_shaped(s, ew("vertical_off") + " 3", {{w}, {w}, {w}});
    shapeless(w, {ew("vertical_off")});
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def = sparvel::device_package("duroruze_extrawires", TV_PACKAGE_DIR, init);
    // The crossover, corner and T-junction recipes name that package's wire through INSULATED.
    def.optional_depends = {"duroruze_insulated"};
    return def;
}

}  // namespace duroruze_extrawires
