// The receiver relay nodes and the three hooks that make and remove relays.
#include "mods/duroruze/duroruze_receiver/init.h"
#include "engine/server/server.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_receiver/receiver.h"

namespace duroruze_receiver {

namespace {

// One sixteenth of a node, the unit for most of the sizes below.
constexpr double U = 1.0 / 16;

// In the relay's own frame the wall and the device lie towards -z.
const std::vector<tv::Box> rcvboxes = {
    {-3 * U, -3 * U, -8 * U, 3 * U, 3 * U, -13.0 / 32},                        // bump on the wall face
    {-1.0 / 32, -1.0 / 32, -1.5, 1.0 / 32, 1.0 / 32, -0.5},                   // through the wall
    {-2.0 / 32, -0.5 - 1.0 / 32, -0.5, 2.0 / 32, 0, -0.5002 + 3.0 / 32},     // down the wall face
    {-2.0 / 32, -17.0 / 32, -7 * U + 0.002, 2.0 / 32, -14.0 / 32, 16.0 / 32 + 0.001},   // floor wire
};

// Builds either state of the relay. Each state names the other as its counterpart, so both have to
// be registered. Both drop a plain wire, because a relay dug by hand stands for the wire it
// replaced.
tv::NodeDef relay_def(bool on) {
    const std::string st = on ? "on" : "off";
    tv::NodeDef def;
    def.name = on ? "duroruze_receiver:receiver_on" : "duroruze_receiver:receiver_off";
    if (!on) def.description = "You hacker you";
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.sunlight_propagates = true;
    def.walkable = false;
    def.groups = {{"dig_immediate", 3}, {"not_in_creative_inventory", 1}};
    def.drop = tv::Drop::of(sparvel::PLAIN_WIRE);
    def.tiles = {"receiver_top_" + st + ".png", "receiver_bottom_" + st + ".png", "receiver_lr_" + st + ".png",
                 "receiver_lr_" + st + ".png", "receiver_fb_" + st + ".png", "receiver_fb_" + st + ".png"};
    def.node_box.type = "fixed";
    def.node_box.fixed = rcvboxes;
    def.selection_box.type = "fixed";
    // The selection box stays within the relay's own node and leaves out the part that runs
    // through the wall.
    def.selection_box.fixed = {{-3 * U, -8 * U, -8 * U, 3 * U, 3 * U, 8 * U}};
    sparvel::Conductor c;
    c.state = on ? sparvel::state::on : sparvel::state::off;
    if (on) c.offstate = "duroruze_receiver:receiver_off";
    else c.onstate = "duroruze_receiver:receiver_on";
    // The rules depend on the facing, so they are worked out for each node from its param2: 0
    // gives {0,0,1} onwards and {0,0,-2} back to the device.
    c.rules = sparvel::RuleFn([](const tv::Node& n) { return sparvel::receiver_rules(n.param2); });
    sparvel::set_device(def, {.receptor = {}, .effector = {}, .conductor = c});
    return def;
}

// An unregistered name counts as no device, and the group's value has to be exactly 1.
bool needs_receiver(tv::Server& s, const std::string& name) {
    const tv::NodeDef* def = s.registry().node(name);
    return def && tv::get_group(def->groups, "sparvel_needs_receiver") == 1;
}

// A null player gives the empty name, which the relay functions take as nobody.
std::string name_of(tv::Player* p) { return p ? p->name() : std::string(); }

void init(tv::Server& s) {
    s.registry().register_node(relay_def(false));
    s.registry().register_node(relay_def(true));
    // receiver_pos is the relay's offset before it is turned to the device's facing, and
    // receiver_pos_all holds its four turns. The two have to agree, or a wire laid at a relay
    // position would not find its device.
    sparvel::add_rules(s, "receiver_pos", sparvel::RuleSet{{2, 0, 0}});
    sparvel::add_rules(s, "receiver_pos_all", sparvel::RuleSet{{2, 0, 0}, {-2, 0, 0}, {0, 0, 2}, {0, 0, -2}});

    s.register_on_placenode([](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player* placer, const tv::Node&,
                               const tv::ItemStack&, const tv::PointedThing&) {
        if (needs_receiver(s, node.name)) sparvel::receiver_place(s, pos, name_of(placer));
    });
    s.register_on_dignode([](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player* digger) {
        // The dug node is passed along because its param2 is needed to find the relay, and the
        // device itself is no longer in the world.
        if (needs_receiver(s, node.name)) sparvel::receiver_remove(s, pos, node, name_of(digger));
    });
    // Covers a wire laid after the device. It looks two nodes away on each of the four sides, and
    // receiver_place then works out the relay position from the device's own facing. A wire at
    // (0,1,-2) finds a lever with param2 0 at (0,1,0), but that lever's relay position is (0,1,2),
    // so this wire stays a wire.
    s.register_on_placenode([](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player* placer, const tv::Node&,
                               const tv::ItemStack&, const tv::PointedThing&) {
        if (node.name.find("duroruze:wire_") == std::string::npos) return;
        const sparvel::RuleSet* all = sparvel::get_rules(s, "receiver_pos_all");
        if (!all) return;
        for (const sparvel::Rule& r : all->rules) {
            tv::Pos device = sparvel::addPosRule(pos, r);
            if (needs_receiver(s, s.get_node(device).name)) sparvel::receiver_place(s, device, name_of(placer));
        }
    });
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "duroruze_receiver";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"duroruze"};
    def.init = init;
    return def;
}

}  // namespace duroruze_receiver
