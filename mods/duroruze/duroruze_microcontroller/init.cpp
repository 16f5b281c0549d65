// The microcontroller: a chip whose four ports follow a one-line program in the command
// language, run on programming and on every input change.
#include "mods/duroruze/duroruze_microcontroller/init.h"
#include <climits>
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_microcontroller/src/language.h"
#include "mods/duroruze/duroruze_gates/ports.h"

namespace duroruze_microcontroller {

namespace {

const std::string BASENAME = "duroruze_microcontroller:microcontroller";
// The variant with no port driven is also the item that players hold, craft and get back.
const std::string ITEM = BASENAME + "0000";
// Pending actions are saved under this name, so changing it would cut pieces already in a queue
// file off from after_execute().
const std::string AFTER_FUNCTION = "yc_command_after_execute";

// Digits are written in the order D, C, B, A, so a chip that drives only A is "0001" and one that
// drives A and C is "0101".
std::string digits(const Ports& p) {
    return std::string{p.d ? '1' : '0', p.c ? '1' : '0', p.b ? '1' : '0', p.a ? '1' : '0'};
}

// The driven record from a node name; nullopt for a node that is no microcontroller.
std::optional<Ports> driven_of(const std::string& name) {
    size_t at = name.find(":microcontroller");
    if (at == std::string::npos) return std::nullopt;
    // The searched text is 16 characters long, so the digits begin right behind it. Missing digits
    // count as 0, and they are read back to front: "0100" sets just C.
    std::string d = name.substr(at + 16, 4);
    while (d.size() < 4) d += '0';
    return Ports{d[3] == '1', d[2] == '1', d[1] == '1', d[0] == '1'};
}

// Names of the variants that drive a single port, indexed A to D. apply() looks up their rules to
// signal one port without touching the others.
const char* const SINGLE[4] = {"0001", "0010", "0100", "1000"};

// The program text is escaped because brackets and semicolons have a meaning in a formspec and
// would otherwise end the field early. The button names have to match the keys in PRESETS.
std::string form(const std::string& code) {
    return "size[9,2.5]"
           "field[0.256,-0.2;9,2;code;Code:;" + tv::formspec_escape(code) + "]"
           "button[0  ,0.2;1.5,3;band;AND]"
           "button[1.5,0.2;1.5,3;bxor;XOR]"
           "button[3  ,0.2;1.5,3;bnot;NOT]"
           "button[4.5,0.2;1.5,3;bnand;NAND]"
           "button[6  ,0.2;1.5,3;btflop;T-Flop]"
           "button[7.5,0.2;1.5,3;brsflop;RS-Flop]"
           "button_exit[3.5,1;2,3;program;Program]";
}

const std::pair<const char*, const char*> PRESETS[] = {
    {"band", "sbi(C, A&B) :A and B are inputs, C is output"},
    {"bxor", "sbi(C, A~B) :A and B are inputs, C is output"},
    {"bnot", "sbi(B, !A) :A is input, B is output"},
    {"bnand", "sbi(C, !A|!B) :A and B are inputs, C is output"},
    {"btflop", "if(A)sbi(1,1);if(!A&#1)sbi(B,!B)sbi(1,0); if(C)off(B,1); :A is input, B is output (Q), C is reset, "
               "toggles with falling edge"},
    {"brsflop", "if(A)on(C);if(B)off(C); :A is S (Set), B is R (Reset), C is output (R dominates)"},
};

// Ids of timed pieces only ever grow, so a piece of an earlier program (pending in the
// saved queue, perhaps from before a restart) can never match a later "afterid".
struct AfterIds {
    int last = -1;   // -1: not yet read from the queue
};

// The first call reads the highest id still pending: with 4 and 9 in the queue, it returns 10.
// With nothing pending it returns 1, so 0 is never handed out and can stand for "no piece
// expected". On reaching INT_MAX the count starts again from the pending ids.
int next_after_id(tv::Server& s) {
    AfterIds& ids = s.state<AfterIds>();
    if (ids.last < 0 || ids.last == INT_MAX) {
        ids.last = 0;
        for (const auto& a : sparvel::get_queue(s).actions_of(AFTER_FUNCTION))
            if (!a.params.empty() && a.params[0].is_number()) {
                double id = a.params[0].as_number();
                // The range is checked before the cast, since converting a double that does not
                // fit an int is undefined. Leaving out INT_MAX itself keeps the increment below
                // from overflowing.
                if (id > ids.last && id < INT_MAX) ids.last = int(id);
            }
    }
    return ++ids.last;
}

// Connects a running program to its node: printed lines go to the console, memory to the node's
// metadata, and delayed code to the action queue. It keeps a reference to the server and is made
// anew for each run.
class NodeHost : public Host {
public:
    NodeHost(tv::Server& s, tv::Pos pos) : s_(s), pos_(pos) {}
    void print(const std::string& line) override { s_.console(line); }
    void store_memory(const std::string& memory) override { s_.get_meta(pos_).set_string("eeprom", memory); }
    void schedule(double seconds, const std::string& code) override {
        int id = next_after_id(s_);
        // The node remembers just the latest id. If a program schedules two pieces as 5 and 6, the
        // metadata holds 6 and after_execute() ignores piece 5.
        s_.get_meta(pos_).set_int("afterid", id);
        sparvel::queue::add_action(s_, pos_, AFTER_FUNCTION, {tv::Value(id), tv::Value(code)}, seconds, std::nullopt, 1);
    }
private:
    tv::Server& s_;
    tv::Pos pos_;
};

// Swaps the node to the record's variant and tells the ports that changed.
void apply(tv::Server& s, tv::Pos pos, const Ports& record) {
    tv::Node node = s.get_node(pos);
    Ports old = driven_of(node.name).value_or(Ports{});
    node.name = BASENAME + digits(record);
    // Swapping keeps the metadata, on which the stored program, the memory and the pending id
    // depend. The node takes its new form before the signals go out.
    s.swap_node(pos, node);
    const bool was[4] = {old.a, old.b, old.c, old.d}, now[4] = {record.a, record.b, record.c, record.d};
    for (int i = 0; i < 4; ++i) {
        // Unchanged ports send nothing. Going from "0001" to "0101" sends one signal, on for port
        // C, using the rules of the "0100" variant.
        if (was[i] == now[i]) continue;
        const sparvel::RuleSet* rules = sparvel::get_rules(s, BASENAME + SINGLE[i]);
        if (!rules) continue;
        if (now[i]) sparvel::receptor_on(s, pos, *rules);
        else sparvel::receptor_off(s, pos, *rules);
    }
}

// Runs code against the node's present state and applies the ports it leaves driven. It returns
// false if the node is no microcontroller or the code fails to run, and the ports then stay as
// they were.
bool parsecode(tv::Server& s, tv::Pos pos, const std::string& code) {
    auto driven = driven_of(s.get_node(pos).name);
    if (!driven) return false;
    RunState st;
    // Inputs are what the surroundings feed into the ports; the driven record is what the chip
    // itself puts out, and that is kept in the node name.
    PortStates real = yc_get_real_portstates(s, pos);
    st.input = {real.a, real.b, real.c, real.d};
    st.driven = *driven;
    st.memory = s.get_meta(pos).get_string("eeprom");
    NodeHost host(s, pos);
    if (!run(code, st, host)) return false;
    apply(s, pos, st.driven);
    return true;
}

// Brings the chip to a fresh start: ports off, memory new. An id of 0 matches no scheduled piece,
// so delayed code of the previous program no longer runs.
void reset(tv::Server& s, tv::Pos pos) {
    apply(s, pos, Ports{});
    auto meta = s.get_meta(pos);
    meta.set_int("afterid", 0);
    meta.set_string("eeprom", fresh_memory());
}

// Runs the stored program, after programming and after an input change. An overheated chip is
// removed and dropped as a plain item, without its program.
void update(tv::Server& s, tv::Pos pos) {
    if (sparvel::do_overheat(s, pos)) {
        s.remove_node(pos);
        // The node is gone when this runs, so it cannot tell which ports it drove, and the off
        // signal goes out along all the flat rules. The position is captured by value because the
        // call comes after update() has returned.
        s.after(0.2, [pos](tv::Server& s) { sparvel::receptor_off(s, pos, sparvel::rules::flat()); });
        s.add_item(tv::Vec3{double(pos.x), double(pos.y), double(pos.z)}, tv::ItemStack::from_string(ITEM));
        // Going on would run code and write metadata at a position that no longer holds the chip.
        return;
    }
    // The prepared text is what runs and what the infotext shows; the metadata keeps the text as
    // it was entered.
    std::string code = prepare(s.get_meta(pos).get_string("code"));
    bool valid = parsecode(s, pos, code);
    s.get_meta(pos).set_string("infotext", (valid ? "Working Microcontroller\n" : "Code not valid!\n") + code);
}

void after_execute(tv::Server& s, tv::Pos pos, std::vector<tv::Value>& params) {
    // Records come back from the queue file too: anything malformed is dropped.
    if (params.size() < 2 || !params[0].is_number() || !params[1].is_string()) return;
    if (!s.is_loaded(pos)) return;
    int id = s.get_meta(pos).get_int("afterid");
    // An id of 0 means the chip was reset, and a different id means that a later piece has
    // replaced this one. In both cases the old code must not run.
    if (id == 0 || double(id) != params[0].as_number()) return;
    bool valid = parsecode(s, pos, params[1].as_string());
    s.get_meta(pos).set_string("infotext", valid ? "Working Microcontroller" : "Code in after() not valid!");
}

// A preset button wins over the text field, since a form can send both together. If neither is
// there, the program stays as it is.
void receive_fields(tv::Server& s, tv::Pos pos, const tv::Fields& fields) {
    std::optional<std::string> code;
    if (auto it = fields.find("code"); it != fields.end()) code = it->second;
    for (const auto& [button, text] : PRESETS)
        if (fields.count(button)) {
            code = text;
            break;
        }
    if (!code) return;
    auto meta = s.get_meta(pos);
    meta.set_string("code", *code);
    meta.set_string("formspec", form(*code));
    // The order matters: update() reads the code from the metadata, so it is stored first, and the
    // reset comes before the run so that the new program does not start with old ports or memory.
    reset(s, pos);
    update(s, pos);
}

// Builds one of the sixteen nodes, one for each combination of driven ports. The look, the inputs
// and the outputs all follow from that combination.
tv::NodeDef variant(const Ports& p) {
    tv::NodeDef def;
    std::string d = digits(p);
    def.name = BASENAME + d;
    def.description = "Microcontroller";
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.sunlight_propagates = true;
    def.walkable = true;
    def.node_box.type = "fixed";
    def.node_box.fixed = {{-8 / 16.0, -8 / 16.0, -8 / 16.0, 8 / 16.0, -7 / 16.0, 8 / 16.0},
                          {-5 / 16.0, -7 / 16.0, -5 / 16.0, 5 / 16.0, -6 / 16.0, 5 / 16.0},
                          {-3 / 16.0, -6 / 16.0, -3 / 16.0, 3 / 16.0, -5 / 16.0, 3 / 16.0}};
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-8 / 16.0, -8 / 16.0, -8 / 16.0, 8 / 16.0, -5 / 16.0, 8 / 16.0}};
    std::string top = "kervo_microcontroller_top.png";
    const bool on[4] = {p.a, p.b, p.c, p.d};
    const char* const leds[4] = {"A", "B", "C", "D"};
    // Lays one LED picture over the top texture for each driven port; with A and C driven, the
    // LED_A and LED_C pictures are added.
    for (int i = 0; i < 4; ++i)
        if (on[i]) top += std::string("^kervo_microcontroller_LED_") + leds[i] + ".png";
    const std::string side = "kervo_microcontroller_sides.png";
    def.tiles = {top, "kervo_microcontroller_bottom.png", side, side, side, side};
    def.groups = {{"dig_immediate", 2}, {"sparvel", 3}, {"overheat", 1}};
    // Just the "0000" variant is offered in the creative inventory, and it is what every variant
    // drops.
    if (d != "0000") def.groups["not_in_creative_inventory"] = 1;
    def.drop = tv::Drop::of(ITEM + " 1");
    def.sounds = default_::node_sound_stone_defaults();

    std::vector<sparvel::Rule> out, in;
    for (int i = 0; i < 4; ++i) {
        // A port is either an output or an input of a variant: "0101" sends on A and C and listens
        // on B and D.
        if (on[i]) out.push_back(sparvel::invertRule(sparvel::invertRule(chipports::port_rule(i))));
        else in.push_back(chipports::port_rule(i));
    }
    sparvel::DeviceDef device;
    sparvel::Effector eff;
    eff.rules = sparvel::RuleSet::flat(in);
    eff.action_change = [](tv::Server& s, tv::Pos pos, const tv::Node& node, const sparvel::RuleName& rule,
                           const std::string& newstate) {
        // The port states have to be recorded first, because update() runs the program, which
        // reads them as its inputs.
        yc_update_real_portstates(s, pos, node, rule, newstate);
        update(s, pos);
    };
    device.effector = std::move(eff);
    // With no driven port there is nothing to send, so "0000" gets no receptor.
    if (d != "0000") device.receptor = sparvel::Receptor{sparvel::state::on, sparvel::RuleSet::flat(out)};
    sparvel::set_device(def, std::move(device));

    def.on_construct = [](tv::Server& s, tv::Pos pos) {
        auto meta = s.get_meta(pos);
        meta.set_string("code", "");
        meta.set_string("formspec", form(""));
        meta.set_string("infotext", "Unprogrammed Microcontroller");
        meta.set_string("eeprom", fresh_memory());
    };
    def.on_receive_fields = [](tv::Server& s, tv::Pos pos, const std::string&, const tv::Fields& fields, tv::Player*) {
        receive_fields(s, pos, fields);
    };
    def.after_dig_node = [](tv::Server& s, tv::Pos pos, const tv::Node& old, const tv::MetaTable&, tv::Player*) {
        // The node is already dug, so the ports it drove are looked up by its old name, and
        // whatever they fed is switched off.
        if (const sparvel::RuleSet* rules = sparvel::get_rules(s, old.name)) sparvel::receptor_off(s, pos, *rules);
    };
    return def;
}

void init(tv::Server& s) {
    for (int n = 0; n < 16; ++n) {
        // Bit 0 of n is port A and bit 3 is port D, so n = 5 gives A and C and the name ends in
        // "0101".
        Ports p{(n & 1) != 0, (n & 2) != 0, (n & 4) != 0, (n & 8) != 0};
        tv::NodeDef def = variant(p);
        std::vector<sparvel::Rule> out;
        const bool on[4] = {p.a, p.b, p.c, p.d};
        for (int i = 0; i < 4; ++i)
            if (on[i]) out.push_back(sparvel::invertRule(sparvel::invertRule(chipports::port_rule(i))));
        // Files each variant's output rules under its node name. apply() and the digging handler
        // depend on this lookup.
        sparvel::add_rules(s, def.name, sparvel::RuleSet::flat(std::move(out)));
        s.registry().register_node(std::move(def));
    }
    // Ties the saved name to its handler, so that delayed pieces from before a restart still find
    // it.
    sparvel::queue::add_function(s, AFTER_FUNCTION, after_execute);
    const std::string si = "duroruze_materials:silicon", wire = "group:sparvel_conductor_craftable";
    // Four silicon and three conductors make two chips.
    sparvel::register_shaped(s, ITEM + " 2", {{si, si, wire}, {si, si, wire}, {wire, wire, ""}});
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def = sparvel::device_package("duroruze_microcontroller", TV_PACKAGE_DIR, init);
    // The programmable controller has the same recipe, and the recipe registered last is
    // the one a crafting grid yields: loading after it, this package's chip is crafted.
    def.optional_depends = {"duroruze_materials", "duroruze_doridovadadez"};
    return def;
}

}  // namespace duroruze_microcontroller
