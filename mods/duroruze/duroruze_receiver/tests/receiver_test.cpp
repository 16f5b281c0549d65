// The receiver relay: made behind the wall a lever or button hangs on, and removed again.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_receiver/receiver.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

// A device name ending in _off is the resting state; LEVER_ON lets a test start with a lever that
// already gives a signal.
const std::string LEVER = "duroruze_walllever:wall_lever_off", LEVER_ON = "duroruze_walllever:wall_lever_on";
const std::string BUTTON = "duroruze_button:button_off";
const std::string WIRE = "duroruze:wire_00000000_off";
const std::string RELAY = "duroruze_receiver:receiver_off", RELAY_ON = "duroruze_receiver:receiver_on";
const Pos D{0, 1, 0};   // where the devices hang

// param2 is the state byte the hung device should get, yaw the direction the player looks in, dir
// the step from the device to its wall, and face the side of the wall that is clicked.
struct Facing { int param2; int yaw; Pos dir; const char* face; };
// The facing a player gets by looking along dir, and the face of the wall they point at.
const Facing FACINGS[] = {
    {0, 0, {0, 0, 1}, "-z"},
    {1, 270, {1, 0, 0}, "-x"},
    {2, 180, {0, 0, -1}, "+z"},
    {3, 90, {-1, 0, 0}, "+x"},
};

Pos times(Pos p, int k) { return {p.x * k, p.y * k, p.z * k}; }

// The stone floor lies at y = 0, so wires and devices stand at y = 1.
std::unique_ptr<tv::testing::TestWorld> floor_world() {
    auto w = world();
    stone(*w, {-5, 0, -5}, {5, 0, 5});
    return w;
}

void lay_wire(tv::testing::TestWorld& w, Pos p, const std::string& player = "sam") {
    wield(w, player, WIRE);
    place_on_floor(w, player, p);
}

// The player hangs the device on the wall at D + dir, looking along dir.
void hang(tv::testing::TestWorld& w, const std::string& item, const Facing& f, const std::string& player = "sam") {
    wield(w, player, item, f.yaw);
    Pos wall = D + f.dir;
    w.run("place " + player + " " + pos_text(wall) + " " + f.face);
}

// The wall at D + dir, floor wires at the relay position and one beyond, then the device
// hung on the wall.
struct Hung { Pos relay, beyond; };
// The wires come first, so the relay has to be made by the hook for placed devices; WireLaidLater
// covers the other order.
Hung hang_over_wires(tv::testing::TestWorld& w, const std::string& device, const Facing& f) {
    stone(w, D + f.dir, D + f.dir);
    Hung h{D + times(f.dir, 2), D + times(f.dir, 3)};
    lay_wire(w, h.relay);
    lay_wire(w, h.beyond);
    hang(w, device, f);
    return h;
}

// Counts the objects within three nodes that are not players, which is where a dropped wire would
// show up.
size_t items_near(tv::testing::TestWorld& w, Pos p) {
    size_t n = 0;
    for (auto* o : w.server().objects_inside_radius({double(p.x), double(p.y), double(p.z)}, 3))
        if (!o->is_player()) ++n;
    return n;
}

}  // namespace

// No device is placed here. The state byte is passed in, so the turning is checked by itself,
// including 4 and 23, which have to act like 1.
TEST(Receiver, RelayPositionAndRulesFollowTheFacing) {
    auto w = world({"duroruze", "duroruze_receiver"});
    struct Case { int param2; Pos relay; sparvel::RuleSet rules; };
    const Case cases[] = {
        {0, {0, 0, 2}, {{0, 0, 1}, {0, 0, -2}}},
        {1, {2, 0, 0}, {{1, 0, 0}, {-2, 0, 0}}},
        {2, {0, 0, -2}, {{0, 0, -1}, {0, 0, 2}}},
        {3, {-2, 0, 0}, {{-1, 0, 0}, {2, 0, 0}}},
        {4, {2, 0, 0}, {{1, 0, 0}, {-2, 0, 0}}},
        {23, {2, 0, 0}, {{1, 0, 0}, {-2, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param2);
        const Pos at{5, 5, 5};
        EXPECT_EQ(sparvel::receiver_get_pos_from_rcpt(w->server(), at, uint8_t(c.param2)), at + c.relay);
        EXPECT_EQ(sparvel::receiver_rules(uint8_t(c.param2)), c.rules);
        // The device's own outputs reach its relay.
        bool reaches = false;
        // A relay is of use only if the device sends its signal there, so one of the device's
        // output rules has to land on the relay's offset.
        for (const auto& r : sparvel::rules::buttonlike_get(tv::Node(LEVER, uint8_t(c.param2))).rules)
            reaches = reaches || r.pos() == c.relay;
        EXPECT_TRUE(reaches);
    }
    EXPECT_EQ(*sparvel::get_rules(w->server(), "receiver_pos"), (sparvel::RuleSet{{2, 0, 0}}));
    EXPECT_EQ(*sparvel::get_rules(w->server(), "receiver_pos_all"),
              (sparvel::RuleSet{{2, 0, 0}, {-2, 0, 0}, {0, 0, 2}, {0, 0, -2}}));
}

TEST(Receiver, MadeWhenADeviceIsHungOverAWire) {
    for (const std::string& device : {LEVER, BUTTON})
        for (const Facing& f : FACINGS) {
            SCOPED_TRACE(device + " facing " + std::to_string(f.param2));
            auto w = floor_world();
            auto [relay, beyond] = hang_over_wires(*w, device, f);
            ASSERT_EQ(name_at(*w, D), device);
            // The relay copies this byte, so a wrong facing here would make the checks below fail
            // for another reason.
            ASSERT_EQ(param2_at(*w, D), f.param2);
            EXPECT_EQ(name_at(*w, relay), RELAY);
            EXPECT_EQ(param2_at(*w, relay), f.param2);
            // The wire beyond turned towards the relay only.
            auto cond = sparvel::rules_link_anydir(w->server(), relay, beyond);
            EXPECT_TRUE(cond);
            EXPECT_NE(name_at(*w, beyond), WIRE);
            EXPECT_EQ(items_near(*w, relay), 0u) << "the wire went into the relay, nothing dropped";
        }
}

// The signal goes from the lever at z = 0 through the wall at z = 1 to the relay at z = 2 and on
// to the wire at z = 3. The second punch has to take it back the same way.
TEST(Receiver, LeverCarriesItsSignalThroughTheWall) {
    const Facing& f = FACINGS[0];
    auto w = floor_world();
    auto [relay, beyond] = hang_over_wires(*w, LEVER, f);
    idle(*w);
    w->run("punch sam 0 1 0\nstep 0.1");
    EXPECT_EQ(name_at(*w, relay), RELAY_ON);
    EXPECT_EQ(name_at(*w, beyond), "duroruze:wire_00010000_on");
    w->run("punch sam 0 1 0\nstep 0.1");
    EXPECT_EQ(name_at(*w, relay), RELAY);
    EXPECT_EQ(name_at(*w, beyond), "duroruze:wire_00010000_off");
}

TEST(Receiver, WireLaidLater) {
    struct Case { const char* what; std::string device; Pos wire; std::string expect; };
    const Case cases[] = {
        {"at the relay position of an off lever", LEVER, {0, 1, 2}, RELAY},
        {"at the relay position of an on lever", LEVER_ON, {0, 1, 2}, RELAY_ON},
        {"two nodes away, but not the relay position", LEVER, {0, 1, -2}, "duroruze:wire_00000000_off"},
        {"beside the device", LEVER, {1, 1, 0}, "duroruze:wire_00000000_off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = floor_world();
        // The device is set directly with param2 0, so its wall is at z = 1 and its relay position
        // at z = 2.
        w->run("set 0 1 1 default:stone\nset 0 1 0 " + c.device + " 0");
        // Three nodes from the device, this wire is too far away to become a relay itself. It
        // shows whether the relay passes its state on.
        lay_wire(*w, {0, 1, 3});
        idle(*w);
        lay_wire(*w, c.wire);
        // Checked before any step, since a relay has to get the right state at the moment it is
        // made.
        EXPECT_EQ(name_at(*w, c.wire), c.expect);
        // The relay's signal waits in the queue, so the wire beyond turns on only after a step.
        w->run("step 0.1");
        const bool at_relay = c.wire == Pos{0, 1, 2};
        // Beside a relay the far wire turns towards it and takes its state; in the other cases it
        // has no neighbour and keeps the plain shape.
        const std::string beyond = c.expect == RELAY_ON ? "duroruze:wire_00010000_on"
                                   : at_relay           ? "duroruze:wire_00010000_off"
                                                        : WIRE;
        EXPECT_EQ(name_at(*w, {0, 1, 3}), beyond);
    }
}

// The state byte 7 is none of 0, 2 or 3, so the offset is not turned and the relay belongs at
// (2,1,0). The relay keeps the 7 rather than a reduced value.
TEST(Receiver, DeviceWithFacingAboveThreeLooksTowardsPlusX) {
    auto w = floor_world();
    w->run("set 1 1 0 default:stone\nset 0 1 0 " + LEVER + " 7");
    lay_wire(*w, {0, 1, 2});
    EXPECT_EQ(name_at(*w, {0, 1, 2}), WIRE) << "not its relay position";
    lay_wire(*w, {2, 1, 0});
    EXPECT_EQ(name_at(*w, {2, 1, 0}), RELAY);
    EXPECT_EQ(param2_at(*w, {2, 1, 0}), 7);
}

// Only names containing duroruze:wire_ are replaced, so hanging the lever must leave whatever else
// lies at its relay position as it was.
TEST(Receiver, NothingButAFloorWireBecomesARelay) {
    for (std::string what : {"air", "default:stone", "duroruze_lamp:lamp_off"}) {
        SCOPED_TRACE(what);
        auto w = floor_world();
        w->run("set 0 1 1 default:stone\nset 0 1 2 " + what);
        hang(*w, LEVER, FACINGS[0]);
        EXPECT_EQ(name_at(*w, {0, 1, 2}), what);
    }
}

TEST(Receiver, UnloadedRelayPositionIsLeftAlone) {
    auto w = world();
    auto& s = w->server();
    // A lever facing +x at the edge of the loaded area: its relay position lies in the
    // next block, which holds a wire and is saved and unloaded.
    const Pos lever{14, 1, 0}, relay{16, 1, 0};
    // With param2 1 the offset is {2,0,0}, which takes the lever at x = 14 to x = 16.
    w->run("load 16 0 0\nset " + pos_text(relay) + " " + WIRE + "\nset " + pos_text(lever) + " " + LEVER + " 1");
    ASSERT_TRUE(s.unload_block(relay));
    ASSERT_FALSE(s.is_loaded(relay));
    // Both functions are called directly, with no place or dig around them. Each has to return
    // without loading the block, and the wire must still be there when the block is loaded again.
    sparvel::receiver_place(s, lever);
    sparvel::receiver_remove(s, lever, tv::Node(LEVER, 1));
    EXPECT_FALSE(s.is_loaded(relay)) << "nothing is done there, not even a load";
    w->run("load 16 0 0");
    EXPECT_EQ(name_at(*w, relay), WIRE);
    EXPECT_EQ(name_at(*w, lever), LEVER);
}

// Digging the lever has to leave a wire at z = 2 that is linked with the one at z = 3 and has the
// right power at once.
TEST(Receiver, RemovedWhenTheDeviceIsDug) {
    struct Case { const char* what; bool fed; std::string after; };
    const Case cases[] = {
        {"unfed, the new wire links with the wire beyond", false, "duroruze:wire_01000000_off"},
        {"fed from beyond, the new wire takes the power", true, "duroruze:wire_01000000_on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = floor_world();
        stone(*w, {0, 1, 1}, {0, 1, 1});
        lay_wire(*w, {0, 1, 2});
        lay_wire(*w, {0, 1, 3});
        hang(*w, LEVER, FACINGS[0]);
        ASSERT_EQ(name_at(*w, {0, 1, 2}), RELAY);
        idle(*w);
        if (c.fed) {
            // The switch at z = 4 feeds the wire at z = 3, which turns the relay on from the far
            // side while the lever stays off.
            w->run("set 0 1 4 duroruze_switch:sparvel_switch_off\npunch sam 0 1 4\nstep 0.1");
            ASSERT_EQ(name_at(*w, {0, 1, 2}), RELAY_ON);
        }
        w->run("dig sam 0 1 0\nstep 0.1");
        EXPECT_EQ(name_at(*w, {0, 1, 2}), c.after);
        EXPECT_EQ(items_near(*w, {0, 1, 2}), 0u) << "the relay turned back into the wire, nothing dropped";
        w->run("pinv sam main");
        // A wire handed out by the swap would show up as a second stack in sam's inventory.
        EXPECT_FALSE(w->has_line("pinv sam main 2 " + WIRE)) << "no wire came from nowhere";
    }
}

// The button is dug while it still gives its signal, so both the new wire and the wire beyond have
// to end up off.
TEST(Receiver, DiggingAPressedButtonSwitchesTheRelayOff) {
    auto w = floor_world();
    stone(*w, {0, 1, 1}, {0, 1, 1});
    lay_wire(*w, {0, 1, 2});
    lay_wire(*w, {0, 1, 3});
    hang(*w, BUTTON, FACINGS[0]);
    idle(*w);
    w->run("punch sam 0 1 0\nstep 0.1");
    ASSERT_EQ(name_at(*w, {0, 1, 3}), "duroruze:wire_00010000_on");
    w->run("dig sam 0 1 0\nstep 0.1");
    EXPECT_EQ(name_at(*w, {0, 1, 2}), "duroruze:wire_01000000_off");
    EXPECT_EQ(name_at(*w, {0, 1, 3}), "duroruze:wire_00010000_off");
    // Gives the button's timed release a chance to run at a place that now holds air; it must not
    // bring a button back.
    w->run("step 1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "air") << "the pending release found nothing";
}

TEST(Receiver, RelayDugByHandDropsAWireAndLeavesTheDeviceAlone) {
    auto w = floor_world();
    stone(*w, {0, 1, 1}, {0, 1, 1});
    lay_wire(*w, {0, 1, 2});
    hang(*w, LEVER, FACINGS[0]);
    // The relay is dug directly here, not through its device, so its ordinary drop applies and sam
    // gets one wire.
    w->run("dig sam 0 1 2");
    EXPECT_EQ(name_at(*w, {0, 1, 2}), "air");
    EXPECT_EQ(name_at(*w, D), LEVER);
    // Digging the lever now finds air at the relay position, so receiver_remove returns before it
    // sets a wire.
    w->run("dig sam 0 1 0\npinv sam main");
    EXPECT_EQ(name_at(*w, {0, 1, 2}), "air") << "no relay, so no wire is made";
    EXPECT_TRUE(w->has_line("pinv sam main 2 " + WIRE)) << "the hand-dug relay gave its wire back";
}

// Each round turns the same wire into a relay and back. With no neighbour it returns to the plain
// shape, and a drop in either direction would show up on the ground or as a second inventory
// stack.
TEST(Receiver, MakingAndRemovingRelaysKeepsTheWireCount) {
    auto w = floor_world();
    stone(*w, {0, 1, 1}, {0, 1, 1});
    lay_wire(*w, {0, 1, 2});
    for (int round = 0; round < 3; ++round) {
        hang(*w, LEVER, FACINGS[0]);
        ASSERT_EQ(name_at(*w, {0, 1, 2}), RELAY);
        w->run("dig sam 0 1 0");
        ASSERT_EQ(name_at(*w, {0, 1, 2}), WIRE);
    }
    EXPECT_EQ(items_near(*w, {0, 1, 2}), 0u);
    w->run("pinv sam main");
    EXPECT_EQ(lines_since(*w, 0, "pinv sam main ").size(), 1u) << "only the levers came back";
}

TEST(Receiver, ProtectedRelayPositionIsLeftAlone) {
    {
        SCOPED_TRACE("placing the device");
        auto w = floor_world();
        stone(*w, {0, 1, 1}, {0, 1, 1});
        lay_wire(*w, {0, 1, 2}, "ann");
        // The protected area covers the relay position at z = 2 but not the device at z = 0, so
        // sam may hang or dig the lever while the relay is out of his reach.
        w->run("protect 0 0 2 0 3 2 ann");
        size_t from = w->output().size();
        hang(*w, LEVER, FACINGS[0]);
        EXPECT_EQ(name_at(*w, D), LEVER);
        EXPECT_EQ(name_at(*w, {0, 1, 2}), WIRE);
        // The refusal has to be logged exactly once for one attempt.
        EXPECT_EQ(lines_since(*w, from, "log: action: protection violation: sam at (0,1,2)").size(), 1u);
        hang(*w, LEVER, FACINGS[0], "ann");   // the owner may: a second lever is hung over the first's place
    }
    {
        SCOPED_TRACE("the owner hangs it, another player digs it");
        auto w = floor_world();
        stone(*w, {0, 1, 1}, {0, 1, 1});
        lay_wire(*w, {0, 1, 2}, "ann");
        w->run("protect 0 0 2 0 3 2 ann");
        hang(*w, LEVER, FACINGS[0], "ann");
        ASSERT_EQ(name_at(*w, {0, 1, 2}), RELAY);
        size_t from = w->output().size();
        wield(*w, "sam", WIRE);
        w->run("dig sam 0 1 0");
        EXPECT_EQ(name_at(*w, D), "air");
        // The lever is gone but the relay stays, because the player who digs the device also needs
        // the right to change the relay's position.
        EXPECT_EQ(name_at(*w, {0, 1, 2}), RELAY);
        EXPECT_EQ(lines_since(*w, from, "log: action: protection violation: sam at (0,1,2)").size(), 1u);
    }
}

// The two states share groups, drop, facing type, boxes and rules; they differ in their tiles and
// in the description, which only the off state has.
TEST(Receiver, RelayNodes) {
    auto w = world();
    struct Case { std::string node, description, top; sparvel::RuleSet rules_facing_0; };
    const Case cases[] = {
        {RELAY, "You hacker you", "receiver_top_off.png", {{0, 0, 1}, {0, 0, -2}}},
        {RELAY_ON, "", "receiver_top_on.png", {{0, 0, 1}, {0, 0, -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const tv::NodeDef* d = w->server().registry().node(c.node);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->description, c.description);
        EXPECT_EQ(d->groups, (tv::Groups{{"dig_immediate", 3}, {"not_in_creative_inventory", 1}}));
        EXPECT_EQ(drop_of(*w, c.node), WIRE);
        EXPECT_EQ(d->tiles.at(0), c.top);
        EXPECT_EQ(d->paramtype2, "facedir");
        EXPECT_EQ(d->node_box.fixed.size(), 4u);
        ASSERT_TRUE(sparvel::get_conductor(w->server(), c.node));
        EXPECT_EQ(sparvel::conductor_get_rules(w->server(), tv::Node(c.node, 0)), c.rules_facing_0);
    }
}

TEST(Receiver, LeverHungWhileOnMakesAPoweredRelay) {
    auto w = floor_world();
    stone(*w, {0, 1, 1}, {0, 1, 1});
    lay_wire(*w, {0, 1, 2});
    lay_wire(*w, {0, 1, 3});
    idle(*w);
    hang(*w, LEVER_ON, FACINGS[0]);
    EXPECT_EQ(name_at(*w, {0, 1, 2}), RELAY_ON);
    bool queued = false;
    // The relay is already on, but its signal is only queued, so the wire beyond is still off
    // until the step below.
    for (const auto& a : sparvel::get_queue(w->server()).actions())
        queued = queued || (a.func == "receptor_on" && a.pos == Pos{0, 1, 2});
    EXPECT_TRUE(queued);
    EXPECT_EQ(name_at(*w, {0, 1, 3}), "duroruze:wire_00010000_off");
    w->run("step 0.1");
    EXPECT_EQ(name_at(*w, {0, 1, 3}), "duroruze:wire_00010000_on");
}
