/*
 * Swaps the floor wire two nodes behind a wall device for a relay, and swaps it back once the
 * device is dug. Both ways turn the device's position and state byte into one relay position, and
 * stop unless the expected node lies there, the player may change it and the dig succeeds. The
 * relay takes over the device's state byte, since its own rules are read from it later.
 * Neighbouring wires are reconnected only once the new node is in place.
 */
#include "mods/duroruze/duroruze_receiver/receiver.h"
#include "engine/server/server.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace sparvel {

namespace {

const std::string RELAY_OFF = "duroruze_receiver:receiver_off";
const std::string RELAY_ON = "duroruze_receiver:receiver_on";

// The turn of a device's state byte: 0 one right, 1 none, 2 one left, 3 two right,
// anything else none.
RuleSet turned(const RuleSet& base, uint8_t param2) {
    switch (param2) {
    case 0: return rotate_rules_right(base);
    case 2: return rotate_rules_left(base);
    // Two right turns make a half turn, so {2,0,0} becomes {-2,0,0}.
    case 3: return rotate_rules_right(rotate_rules_right(base));
    default: return base;
    }
}

// The engine dig, without handing out drops: the relay takes the wire's place and gives
// it back, so a drop here would make wires from nothing.
bool dig_without_drops(tv::Server& s, tv::Pos p) {
    // The drop handler is shared by the whole server, so the destructor puts the saved one back on
    // every way out, even when dig_node throws.
    struct Restore {
        tv::Server& s;
        decltype(tv::Server::handle_node_drops) saved;
        ~Restore() { s.handle_node_drops = std::move(saved); }
    } restore{s, s.handle_node_drops};
    s.handle_node_drops = [](tv::Server&, tv::Pos, const std::vector<tv::ItemStack>&, tv::Player*) {};
    return s.dig_node(p, nullptr);
}

bool allowed(tv::Server& s, tv::Pos p, const std::string& player) {
    if (!s.is_protected(p, player)) return true;
    s.record_protection_violation(p, player);
    return false;
}

}  // namespace

RuleSet receiver_rules(uint8_t param2) { return turned(RuleSet{{1, 0, 0}, {-2, 0, 0}}, param2); }

tv::Pos receiver_get_pos_from_rcpt(tv::Server& s, tv::Pos pos, std::optional<uint8_t> param2) {
    // After a dig the device is gone from pos, so the caller has to pass its state byte; the node
    // is read only when none is given.
    uint8_t p2 = param2 ? *param2 : s.get_node(pos).param2;
    const RuleSet* stored = get_rules(s, "receiver_pos");
    const RuleSet base = stored ? *stored : RuleSet{{2, 0, 0}};
    const RuleSet t = turned(base, p2);
    return t.rules.empty() ? pos : addPosRule(pos, t.rules.front());
}

void receiver_place(tv::Server& s, tv::Pos rcpt_pos, const std::string& player) {
    tv::Node device = s.get_node(rcpt_pos);
    tv::Pos p = receiver_get_pos_from_rcpt(s, rcpt_pos, device.param2);
    if (s.get_node(p).name.find("duroruze:wire_") == std::string::npos) return;
    // Asked only after the name check, so a violation is recorded only where a wire would really
    // have been replaced.
    if (!allowed(s, p, player)) return;
    if (!dig_without_drops(s, p)) return;
    if (is_power_on(s, rcpt_pos)) {
        s.set_node(p, tv::Node(RELAY_ON, device.param2));
        // The relay is set straight into its on state, so the signal has to be sent on explicitly
        // for the wires beyond to turn on.
        receptor_on(s, p, receiver_rules(device.param2));
    } else {
        s.set_node(p, tv::Node(RELAY_OFF, device.param2));
    }
    update_autoconnect(s, p);
}

void receiver_remove(tv::Server& s, tv::Pos rcpt_pos, const tv::Node& dugnode, const std::string& player) {
    tv::Pos p = receiver_get_pos_from_rcpt(s, rcpt_pos, dugnode.param2);
    if (s.get_node(p).name.find("duroruze_receiver:receiver_") == std::string::npos) return;
    if (!allowed(s, p, player)) return;
    if (!dig_without_drops(s, p)) return;
    tv::Node wire(PLAIN_WIRE);
    s.set_node(p, wire);
    update_autoconnect(s, p);
    // Lets the new wire pick up power that still reaches it from the far side, for example from a
    // switch beyond the wall.
    on_placenode(s, p, wire);
}

}  // namespace sparvel
