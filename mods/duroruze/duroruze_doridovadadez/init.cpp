// The programmable controller: a chip whose four ports are driven by a program a player
// types into its form, run on programming, on input changes, on its own interrupts and on
// data-wire messages.
#include "mods/duroruze/duroruze_doridovadadez/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_doridovadadez/bitlane.h"
#include "mods/duroruze/duroruze_doridovadadez/src/run.h"
#include "mods/duroruze/duroruze_gates/ports.h"

namespace duroruze_doridovadadez {

namespace {

// The chip with all ports off; the digits stand for ports d, c, b and a, in that order.
const std::string ITEM = BASENAME + "0000";

// Code and error are escaped, because a ] or ; in them would otherwise be read as part of the
// form's own syntax.
std::string form(const std::string& code, const std::string& error) {
    return "size[10,8]"
           "background[-0.2,-0.25;10.4,8.75;kervo_luac_background.png]"
           "textarea[0.2,0.6;10.2,5;code;;" + tv::formspec_escape(code) + "]"
           "image_button[3.75,6;2.5,1;kervo_luac_runbutton.png;program;]"
           "image_button_exit[9.72,-0.25;0.425,0.4;kervo_close_window.png;exit;]"
           "label[0.1,5;" + tv::formspec_escape(error) + "]";
}

// Gives the chip new code, a cold start and a new id. It does not touch lc_memory, so what a
// program kept in mem outlives reprogramming.
void reset_meta(tv::Server& s, tv::Pos pos, const std::string& code = "", const std::string& error = "") {
    auto meta = s.get_meta(pos);
    meta.set_string("code", code);
    meta.set_string("formspec", form(code, error));
    meta.set_int("heat", 0);
    // lc_interrupt compares this id with the one stored in its record, so a new id cuts off
    // interrupts queued by the earlier program.
    meta.set_int("luac_id", int(s.random().range(1, 1000000)));
}

// Each pair is off and set as a real boolean, so action signals only ports that were on. On a
// burnt chip the name differs too, and this turns it back into a working one.
void reset(tv::Server& s, tv::Pos pos) { action(s, pos, PortRecord{{false, true}, {false, true}, {false, true}, {false, true}}); }

void program(tv::Server& s, tv::Pos pos, const tv::Fields& fields) {
    auto it = fields.find("code");
    // A submission without a code field counts as an empty program.
    const std::string code = it == fields.end() ? std::string() : it->second;
    reset(s, pos);
    // The new code must be in the metadata before the run, since lc_update reads it from there.
    reset_meta(s, pos, code);
    Event e;
    e.type = "program";
    if (auto error = lc_update(s, pos, e)) {
        s.console(*error);
        // The code goes back into the form beside the error, so the player can correct it. The id
        // changes once more, which also drops interrupts the failed run had queued.
        reset_meta(s, pos, code, *error);
    }
}

// Each texture is put together on first use and then kept. Ports count 1, 2, 4 and 8: with a and c
// on, n is 5 and the overlays are LED_A and LED_C.
const std::string& top_tile(const PortStates& p) {
    static std::string tiles[16];
    const int n = p.a + 2 * p.b + 4 * p.c + 8 * p.d;
    if (tiles[n].empty()) {
        std::string top = "kervo_doridovadadez_top.png";
        const bool on[4] = {p.a, p.b, p.c, p.d};
        for (int i = 0; i < 4; ++i)
            if (on[i]) top += std::string("^kervo_doridovadadez_LED_") + char('A' + i) + ".png";
        tiles[n] = top;
    }
    return tiles[n];
}

void shape(tv::NodeDef& def) {
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.sunlight_propagates = true;
    def.node_box.type = "fixed";
    // Three slabs, each 1/16 high and narrower than the one below, fill the height from -8/16 to
    // -5/16; the selection box covers them as one.
    def.node_box.fixed = {{-8 / 16.0, -8 / 16.0, -8 / 16.0, 8 / 16.0, -7 / 16.0, 8 / 16.0},
                          {-5 / 16.0, -7 / 16.0, -5 / 16.0, 5 / 16.0, -6 / 16.0, 5 / 16.0},
                          {-3 / 16.0, -6 / 16.0, -3 / 16.0, 3 / 16.0, -5 / 16.0, 3 / 16.0}};
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-8 / 16.0, -8 / 16.0, -8 / 16.0, 8 / 16.0, -5 / 16.0, 8 / 16.0}};
    def.sounds = default_::node_sound_stone_defaults();
    // A chip in any state, burnt included, drops as the one with all ports off.
    def.drop = tv::Drop::of(ITEM);
    def.on_construct = [](tv::Server& s, tv::Pos pos) { reset_meta(s, pos); };
}

void tiles(tv::NodeDef& def, const std::string& top) {
    const std::string side = "kervo_microcontroller_sides.png";
    def.tiles = {top, "kervo_microcontroller_bottom.png", side, side, side, side};
    def.inventory_image = top;
}

tv::NodeDef variant(const PortStates& p) {
    tv::NodeDef def;
    PortRecord r{{p.a, true}, {p.b, true}, {p.c, true}, {p.d, true}};
    def.name = generate_name(r);
    def.description = "Doridovadadez";
    shape(def);
    tiles(def, top_tile(p));
    def.groups = {{"dig_immediate", 2}, {"overheat", 1}};
    if (def.name != ITEM) def.groups["not_in_creative_inventory"] = 1;

    std::vector<sparvel::Rule> out, in;
    const bool on[4] = {p.a, p.b, p.c, p.d};
    // A port the chip drives is an output and the rest are inputs. With only a on, signals are
    // taken at b, c and d.
    for (int i = 0; i < 4; ++i) (on[i] ? out : in).push_back(chipports::port_rule(i));
    sparvel::DeviceDef device;
    sparvel::Effector eff;
    eff.rules = sparvel::RuleSet::flat(in);
    eff.action_change = [](tv::Server& s, tv::Pos pos, const tv::Node&, const sparvel::RuleName& rule,
                           const std::string& newstate) {
        // Must come before the run, as create_environment reads the real port states to build the
        // pin table.
        lc_update_real_portstates(s, pos, rule, newstate);
        Event e;
        e.type = newstate;
        e.pin = rule;
        lc_update(s, pos, e);
    };
    device.effector = std::move(eff);
    // The state is on in all sixteen variants, because the rules list just the driven ports; with
    // none driven the list is empty.
    device.receptor = sparvel::Receptor{sparvel::state::on, sparvel::RuleSet::flat(out)};
    sparvel::set_device(def, std::move(device));
    // Lets driven_of read the ports from the definition, with no need to take the name apart.
    def.ext.set(ControllerDef{p, true});

    bitlane::DeviceHook hook;
    hook.effector.action = [](tv::Server& s, tv::Pos pos, const tv::Node&, const tv::Value& channel,
                              const tv::Value& msg) {
        Event e;
        e.type = "bitlane";
        e.channel = channel;
        e.msg = msg;
        lc_update(s, pos, e);
    };
    def.ext.set(std::move(hook));

    def.on_receive_fields = [](tv::Server& s, tv::Pos pos, const std::string&, const tv::Fields& fields, tv::Player*) {
        // Only the program button runs the code; closing the form leaves the chip as it is.
        if (fields.count("program")) program(s, pos, fields);
    };
    return def;
}

tv::NodeDef burnt() {
    tv::NodeDef def;
    def.name = BURNT;
    shape(def);
    tiles(def, "kervo_doridovadadez_burnt_top.png");
    def.groups = {{"dig_immediate", 2}, {"not_in_creative_inventory", 1}};
    sparvel::DeviceDef device;
    sparvel::Effector eff;
    eff.rules = sparvel::rules::flat();
    // A burnt chip runs nothing, but it still records the signals at its ports, so the pin states
    // are right when it is programmed again.
    eff.action_change = [](tv::Server& s, tv::Pos pos, const tv::Node&, const sparvel::RuleName& rule,
                           const std::string& newstate) { lc_update_real_portstates(s, pos, rule, newstate); };
    device.effector = std::move(eff);
    sparvel::set_device(def, std::move(device));
    // Without this, driven_of would return null for the burnt node, and action could not turn it
    // back into a working chip.
    def.ext.set(ControllerDef{PortStates{}, true});
    def.on_receive_fields = [](tv::Server& s, tv::Pos pos, const std::string&, const tv::Fields& fields, tv::Player*) {
        // Here anything but closing the form programs the chip, whether or not the program button
        // was used.
        if (!fields.count("quit")) program(s, pos, fields);
    };
    return def;
}

void init(tv::Server& s) {
    // Bits 0 to 3 of n are ports a to d: n 5 has a and c on and gets the name ending in 0101.
    for (int n = 0; n < 16; ++n)
        s.registry().register_node(variant(PortStates{(n & 1) != 0, (n & 2) != 0, (n & 4) != 0, (n & 8) != 0}));
    s.registry().register_node(burnt());
    // Queue records hold the function's name, so it has to be registered for records read from the
    // file to find it.
    sparvel::queue::add_function(s, INTERRUPT_FUNCTION, lc_interrupt);
    const std::string si = "duroruze_materials:silicon", wire = "group:sparvel_conductor_craftable";
    sparvel::register_shaped(s, ITEM + " 2", {{si, si, wire}, {si, si, wire}, {wire, wire, ""}});
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def = sparvel::device_package("duroruze_doridovadadez", TV_PACKAGE_DIR, init);
    def.optional_depends = {"duroruze_materials"};
    return def;
}

}  // namespace duroruze_doridovadadez
