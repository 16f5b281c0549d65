// The player detector, on while a (named) player is near, and the node detector, on while
// a given node stands in front of it. Both keep their setting in the node's form.
#include "mods/duroruze/duroruze_detector/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_doridovadadez/bitlane.h"

namespace duroruze_detector {

namespace {

// Each detector is a pair of nodes whose name carries the state; scan_rule swaps one for the
// other.
const std::string OBJECT_OFF = "duroruze_detector:object_detector_off", OBJECT_ON = "duroruze_detector:object_detector_on";
const std::string NODE_OFF = "duroruze_detector:node_detector_off", NODE_ON = "duroruze_detector:node_detector_on";

// The ${...} parts are filled from the node's metadata when the form is shown, so the stored text
// is the same whatever the settings are.
std::string form(bool node_detector) {
    return std::string("size[9,2.5]") + "field[0.3,  0;9,2;scanname;Name of " + (node_detector ? "node" : "player") +
           " to scan for (empty for any):;${scanname}]" + "field[0.3,1.5;4,2;bitlane_channel;Bitlane Channel (optional):;${bitlane_channel}]" +
           "button_exit[7,0.75;2,3;;Save]";
}

void write_form(tv::Server& s, tv::Pos pos, bool node_detector) { s.get_meta(pos).set_string("formspec", form(node_detector)); }

// One fitting player is enough. An empty scanname accepts any player, otherwise the whole name
// must be equal.
bool object_scan(tv::Server& s, tv::Pos pos) {
    const std::string scanname = s.get_meta(pos).get_string("scanname");
    for (tv::Object* o : s.objects_inside_radius(tv::to_vec(pos), sparvel::OBJECT_DETECTOR_RADIUS)) {
        // Objects that are not players, such as dropped items, have an empty name here and must be
        // passed over, or an empty scanname would accept them.
        const std::string name = o->player_name();
        if (!name.empty() && (scanname.empty() || name == scanname)) return true;
    }
    return false;
}

// The facing points away from the watched side, hence the minus: with param2 0 it points to z + 1
// and the watched node is at z - 1.
tv::Pos front_of(tv::Pos pos, const tv::Node& node) { return pos - tv::facedir_to_dir(node.param2); }

bool node_scan(tv::Server& s, tv::Pos pos, const tv::Node& node) {
    const std::string scanname = s.get_meta(pos).get_string("scanname");
    const std::string front = s.get_node(front_of(pos, node)).name;
    // An empty scanname means any node, and air and ignore do not count as one. A scanname of air
    // goes to the comparison below and does match empty space.
    if (scanname.empty()) return front != "air" && front != "ignore";
    return front == scanname;
}

// A channel may be any kind of value, so its type is tested before it is read as a string.
bool same_channel(tv::Server& s, tv::Pos pos, const tv::Value& channel) {
    return channel.is_string() && channel.as_string() == s.get_meta(pos).get_string("bitlane_channel");
}

// Kind and state vary independently: the kind decides tiles, facing and how messages are handled,
// the state decides drop, groups, description and the receptor's state.
tv::NodeDef detector_def(bool node_detector, bool on) {
    tv::NodeDef def;
    def.name = node_detector ? (on ? NODE_ON : NODE_OFF) : (on ? OBJECT_ON : OBJECT_OFF);
    def.paramtype = "light";
    def.walkable = true;
    def.sounds = default_::node_sound_stone_defaults();
    const std::string steel = "default_steel_block.png";
    if (node_detector) {
        // Only the node detector has a watched side and so needs a facing; the player detector
        // looks all round within a radius.
        def.paramtype2 = "facedir";
        def.tiles = {steel, steel, steel, steel, steel, on ? "kervo_node_detector_on.png" : "kervo_node_detector_off.png"};
    } else {
        const std::string side = on ? "kervo_object_detector_on.png" : "kervo_object_detector_off.png";
        def.tiles = {steel, steel, side, side, side, side};
    }
    if (on) {
        def.groups = {{"cracky", 3}, {"not_in_creative_inventory", 1}};
        def.drop = tv::Drop::of(node_detector ? NODE_OFF : OBJECT_OFF);
    } else {
        def.description = node_detector ? "Node Detector" : "Player Detector";
        def.groups = {{"cracky", 3}};
    }
    def.on_construct = [node_detector](tv::Server& s, tv::Pos pos) { write_form(s, pos, node_detector); };
    // Anyone shown the form may change the setting; the engine escapes the values where
    // they land in the form.
    def.on_receive_fields = [node_detector](tv::Server& s, tv::Pos pos, const std::string&, const tv::Fields& fields, tv::Player*) {
        auto name = fields.find("scanname"), channel = fields.find("bitlane_channel");
        // Both fields must be present, so that a partial submission cannot blank the other
        // setting.
        if (name == fields.end() || channel == fields.end()) return;
        auto meta = s.get_meta(pos);
        meta.set_string("scanname", name->second);
        meta.set_string("bitlane_channel", channel->second);
        write_form(s, pos, node_detector);
    };
    bitlane::DeviceHook hook;
    if (node_detector) {
        def.after_place_node = [](tv::Server& s, tv::Pos pos, tv::Player* placer, tv::ItemStack&, const tv::PointedThing&) {
            // Without a placer there is no direction to take, and the node keeps the param2 it
            // has.
            if (!placer) return false;
            tv::Vec3 from = placer->pos();
            from.y += 1.5;   // the eye
            tv::Node n = s.get_node(pos);
            // The vector runs from the placer's eye to the node, and true allows the vertical
            // directions too. Placed from straight above, the detector points down, and through
            // front_of it watches the node above it.
            n.param2 = uint8_t(tv::dir_to_facedir(tv::to_vec(pos) - from, true));
            s.set_node(pos, n);
            s.log(tv::LogLevel::action, "real (6d) facedir: " + std::to_string(n.param2));
            return false;
        };
        // A string on the detector's own channel is either GET, answered on that channel with the
        // name of the node in front, or a new scanname.
        hook.effector.action = [](tv::Server& s, tv::Pos pos, const tv::Node& node, const tv::Value& channel, const tv::Value& msg) {
            if (!same_channel(s, pos, channel) || !msg.is_string()) return;
            if (msg.as_string() == "GET") {
                bitlane::Bitlane& bl = bitlane::table(s);
                // Calling an empty std::function throws, so presence is tested before sending.
                if (bl.present()) bl.receptor_send(s, pos, bl.rules.default_, channel, tv::Value(s.get_node(front_of(pos, node)).name));
                return;
            }
            s.get_meta(pos).set_string("scanname", msg.as_string());
            write_form(s, pos, true);
        };
    } else {
        // There is no GET here: any string, GET included, becomes the player name to look for.
        hook.effector.action = [](tv::Server& s, tv::Pos pos, const tv::Node&, const tv::Value& channel, const tv::Value& msg) {
            if (!same_channel(s, pos, channel) || !msg.is_string()) return;
            s.get_meta(pos).set_string("scanname", msg.as_string());
            write_form(s, pos, false);
        };
    }
    def.ext.set(std::move(hook));
    sparvel::set_device(def, {.receptor = sparvel::Receptor{on ? sparvel::state::on : sparvel::state::off, {}}, .effector = {}, .conductor = {}});
    return def;
}

void scan_rule(tv::Server& s, const std::string& nodename, bool node_detector, bool on) {
    tv::AbmDef abm;
    // The label tells what the rule does, not where it applies: the rule on the on node is the one
    // that turns it off.
    abm.label = std::string(node_detector ? "node" : "player") + " detector " + (on ? "off" : "on");
    abm.nodenames = {nodename};
    abm.interval = 1;
    abm.chance = 1;
    abm.action = [node_detector, on](tv::Server& s, tv::Pos pos, const tv::Node& node, int, int) {
        bool found = node_detector ? node_scan(s, pos, node) : object_scan(s, pos);
        // Each rule belongs to one state, so an equal result needs no work and the circuit hears
        // of changes only.
        if (found == on) return;
        // The node detector must keep its param2, because front_of depends on it.
        tv::Node n = node_detector ? node : tv::Node();
        n.name = node_detector ? (found ? NODE_ON : NODE_OFF) : (found ? OBJECT_ON : OBJECT_OFF);
        // The swap comes before the signal, so the circuit finds the detector already in its new
        // state.
        s.swap_node(pos, n);
        if (found) sparvel::receptor_on(s, pos);
        else sparvel::receptor_off(s, pos);
    };
    s.register_abm(abm);
}

void init(tv::Server& s) {
    for (bool node_detector : {false, true})
        for (bool on : {false, true}) {
            const tv::NodeDef& def = s.registry().register_node(detector_def(node_detector, on));
            scan_rule(s, def.name, node_detector, on);
        }
    const std::string st = "default:steel_ingot", g = "group:sparvel_conductor_craftable";
    const std::string lc = "duroruze_doridovadadez:doridovadadez0000";
    // The two recipes differ in where the conductor goes: below the chip for the player detector,
    // above it for the node detector.
    sparvel::register_shaped(s, OBJECT_OFF, {{st, st, st}, {st, lc, st}, {st, g, st}});
    sparvel::register_shaped(s, NODE_OFF, {{st, g, st}, {st, lc, st}, {st, st, st}});
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def = sparvel::device_package("duroruze_detector", TV_PACKAGE_DIR, init);
    // The chip used in both recipes comes from this package.
    def.optional_depends = {"duroruze_doridovadadez"};
    return def;
}

}  // namespace duroruze_detector
