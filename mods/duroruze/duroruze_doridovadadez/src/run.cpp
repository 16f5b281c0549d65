/*
 * Runs a controller's stored program once for an event and turns the result into port signals.
 * lc_update leads: after the overheating check it reads code and memory from the metadata, has the
 * script's globals filled and the code compiled, and calls it. Memory and ports are kept only if
 * the run ends without error, memory first. An interrupt asked for by the program goes through the
 * action queue and returns by lc_interrupt, which starts another run. Values cross between script
 * and game as Data, converted here to and from tv::Value.
 */
#include "mods/duroruze/duroruze_doridovadadez/src/run.h"

#include <cmath>
#include "engine/core/serialize.h"
#include "mods/duroruze/duroruze_doridovadadez/bitlane.h"
#include "mods/duroruze/duroruze_gates/ports.h"

namespace duroruze_doridovadadez {

namespace {

using tv::script::Data;
using tv::script::Datum;
using tv::script::HostCall;
using tv::script::HostError;

// Nesting and size bounds for values leaving a run as trees (printed, sent on the data wire).
constexpr int TREE_DEPTH = 32;
// Counts tables over the whole value, not for each level. A table reached by two paths is copied
// twice and counts twice, so a small value with much sharing cannot grow without bound.
constexpr int TREE_TABLES = 1000;

tv::Value tree_of(const Data& d, const Datum& v, int depth, int& budget, std::vector<std::size_t>& path) {
    switch (v.kind) {
    case Datum::Kind::nil:
    case Datum::Kind::other: return {};
    case Datum::Kind::boolean: return v.boolean;
    case Datum::Kind::number: return v.number;
    case Datum::Kind::string: return v.text;
    case Datum::Kind::table: break;
    }
    // Beyond a limit, or for a reference outside the table list, the value becomes nil and the
    // rest of the tree is still copied.
    if (depth >= TREE_DEPTH || budget <= 0 || v.table >= d.tables.size()) return {};
    for (std::size_t p : path)
        if (p == v.table) return {};  // a cycle ends here
    --budget;
    path.push_back(v.table);
    tv::Table t;
    const auto& entries = d.tables[v.table];
    for (const auto& e : entries) {
        tv::Value value = tree_of(d, e.value, depth + 1, budget, path);
        const Datum& k = e.key;
        // Whole keys from 1 to the number of entries go into the list. The upper bound keeps the
        // list no longer than the table: a lone key 1000000 becomes a text field instead of a list
        // with a million places.
        if (k.kind == Datum::Kind::number && k.number >= 1 && k.number <= double(entries.size()) &&
            k.number == std::floor(k.number)) {
            const auto i = std::size_t(k.number);
            // Entries may come in any order. If key 3 comes first, the list gets three places, and
            // 1 and 2 are filled when their entries arrive.
            if (t.list.size() < i) t.list.resize(i);
            t.list[i - 1] = std::move(value);
        } else if (k.kind == Datum::Kind::string) {
            t.fields[k.text] = std::move(value);
        } else if (k.kind == Datum::Kind::number) {
            t.fields[tv::format_number(k.number)] = std::move(value);
        } else if (k.kind == Datum::Kind::boolean) {
            t.fields[k.boolean ? "true" : "false"] = std::move(value);
        }
    }
    // The table leaves the path again, so path holds only the tables around the current one. A
    // table used by two siblings is copied for both and is not taken for a cycle.
    path.pop_back();
    return tv::Value(std::move(t));
}

// Each value starts with a full budget and an empty path.
tv::Value tree_of(const Data& d, const Datum& v) {
    int budget = TREE_TABLES;
    std::vector<std::size_t> path;
    return tree_of(d, v, 0, budget, path);
}

// The way back from tv::Value. Items that turn out nil get no entry, but the others keep their
// places: a list of 1, nil, 3 gives the keys 1 and 3. Tables nested 32 deep or more become nil.
Datum datum_of(Data& d, const tv::Value& v, int depth = 0) {
    if (v.is_bool()) return Datum::of(v.as_bool());
    if (v.is_number()) return Datum::of(v.as_number());
    if (v.is_string()) return Datum::of(v.as_string());
    if (!v.is_table() || depth >= TREE_DEPTH) return {};
    const Datum t = d.new_table();
    const tv::Table& table = v.as_table();
    for (std::size_t i = 0; i < table.list.size(); ++i) {
        Datum value = datum_of(d, table.list[i], depth + 1);
        if (!value.is_nil()) d.set(t, Datum::of(double(i + 1)), std::move(value));
    }
    for (const auto& [key, value] : table.fields) {
        Datum item = datum_of(d, value, depth + 1);
        if (!item.is_nil()) d.set(t, Datum::of(key), std::move(item));
    }
    return t;
}

// A rule's own name goes before the port letter; port 2 gives C. If the rule has no name and
// matches no port, the table has no name field.
Datum rule_table(Data& d, const sparvel::Rule& r) {
    const Datum t = d.new_table();
    d.set(t, Datum::of("x"), Datum::of(r.x));
    d.set(t, Datum::of("y"), Datum::of(r.y));
    d.set(t, Datum::of("z"), Datum::of(r.z));
    std::string name = r.name;
    if (name.empty()) {
        const int port = chipports::port_of_rule(r);
        if (port >= 0) name = std::string(1, char('A' + port));
    }
    if (!name.empty()) d.set(t, Datum::of("name"), Datum::of(name));
    return t;
}

// Builds the event table the program sees. The shape of pin follows the signal: one table for a
// single rule, a list of tables for a rule set. Values that are nil are left out.
Data event_data(const Event& e) {
    Data d;
    const Datum t = d.new_table();
    d.set(t, Datum::of("type"), Datum::of(e.type));
    if (e.type == "on" || e.type == "off") {
        if (const sparvel::Rule* r = sparvel::rule_of(e.pin)) {
            d.set(t, Datum::of("pin"), rule_table(d, *r));
        } else if (const auto* list = std::get_if<sparvel::RuleSet>(&e.pin)) {
            const Datum pins = d.new_table();
            int i = 0;
            for (const auto& r : list->rules) d.set(pins, Datum::of(++i), rule_table(d, r));
            d.set(t, Datum::of("pin"), pins);
        }
    } else if (e.type == "interrupt") {
        Datum iid = datum_of(d, e.iid);
        if (!iid.is_nil()) d.set(t, Datum::of("iid"), std::move(iid));
    } else if (e.type == "bitlane") {
        Datum channel = datum_of(d, e.channel), msg = datum_of(d, e.msg);
        if (!channel.is_nil()) d.set(t, Datum::of("channel"), std::move(channel));
        if (!msg.is_nil()) d.set(t, Datum::of("msg"), std::move(msg));
    }
    // A new table only sits in the store; the entry in items makes it the value that is handed
    // over.
    d.items.push_back(t);
    return d;
}

Data port_data(const PortStates& p) {
    Data d;
    const Datum t = d.new_table();
    d.set(t, Datum::of("a"), Datum::of(p.a));
    d.set(t, Datum::of("b"), Datum::of(p.b));
    d.set(t, Datum::of("c"), Datum::of(p.c));
    d.set(t, Datum::of("d"), Datum::of(p.d));
    d.items.push_back(t);
    return d;
}

// Keeps apart whether the field counts as on and whether it is a real boolean. With port.a = 1 the
// result is on but not boolean, which action treats differently from true.
PortValue port_value(const Data& d, const char* field) {
    const Datum& v = d.field(d.item(), field);
    return {v.truthy(), v.kind == Datum::Kind::boolean};
}

// Null means that the node is not a controller. The pointer leads into the registered definition,
// so it is not a copy.
const PortStates* driven_of(tv::Server& s, const std::string& name) {
    const tv::NodeDef* def = s.registry().node(name);
    const ControllerDef* c = def ? def->ext.get<ControllerDef>() : nullptr;
    return c ? &c->virtual_portstates : nullptr;
}

// Leaves out control characters, line breaks among them, so one print cannot spread over several
// console lines. The limit counts bytes that are kept.
std::string printable(const std::string& text, std::size_t limit) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) continue;
        if (out.size() >= limit) break;
        out += char(c);
    }
    return out;
}

// An interrupt id goes into the queue and its file: only values that can be written there.
tv::Value interrupt_id(const Datum& id, std::size_t max_text) {
    switch (id.kind) {
    case Datum::Kind::nil: return {};
    case Datum::Kind::boolean: return id.boolean;
    case Datum::Kind::number:
        // Infinity and NaN leave the switch and reach the error at the end.
        if (std::isfinite(id.number)) return id.number;
        break;
    case Datum::Kind::string:
        if (id.text.size() <= max_text) return id.text;
        throw HostError("Interrupt id too long (at most " + std::to_string(max_text) + " bytes)");
    case Datum::Kind::table:
    case Datum::Kind::other: break;
    }
    throw HostError("Invalid interrupt id: use nil, a boolean, a finite number or a short string");
}

void add_functions(tv::Server& s, tv::Pos pos, tv::script::Run& run, const RunLimits& lim) {
    // The caps are copied into the functions: a run never sees them change under it.
    run.add_function("print", [&s, lim](HostCall& c) {
        // The limit applies to one run, and each function has its own count of calls.
        if (c.call > std::uint64_t(lim.prints))
            throw HostError("Too many prints in one run (at most " + std::to_string(lim.prints) + ")");
        s.console(printable(tv::dump(tree_of(c.args, c.args.item(0))), lim.print_line));
    });
    run.add_function("interrupt", [&s, pos, lim](HostCall& c) {
        if (c.call > std::uint64_t(lim.interrupts))
            throw HostError("Too many interrupts in one run (at most " + std::to_string(lim.interrupts) + ")");
        const Datum& time = c.args.item(0);
        // A time that is not a number, nil included, makes the call do nothing, while infinity or
        // NaN raises an error.
        if (time.kind != Datum::Kind::number) return;
        if (!std::isfinite(time.number)) throw HostError("Invalid interrupt time");
        const tv::Value iid = interrupt_id(c.args.item(1), lim.interrupt_id);
        // The chip's id at this moment travels with the record, so lc_interrupt can tell whether
        // the chip was reprogrammed in the meantime.
        const int run_id = s.get_meta(pos).get_int("luac_id");
        std::optional<tv::Value> owcheck;
        // A call without an id passes no owcheck at all, which differs from passing one that holds
        // nil.
        if (!iid.is_nil()) owcheck = iid;
        sparvel::queue::add_action(s, pos, INTERRUPT_FUNCTION, {iid, tv::Value(run_id)}, time.number, owcheck, 1);
    });
    // Without a data-wire package the function does not exist for the program.
    if (bitlane::table(s).present()) {
        run.add_function("bitlane_send", [&s, pos, lim](HostCall& c) {
            if (c.call > std::uint64_t(lim.sends))
                throw HostError("Too many messages in one run (at most " + std::to_string(lim.sends) + ")");
            tv::Value channel = tree_of(c.args, c.args.item(0)), msg = tree_of(c.args, c.args.item(1));
            // Sending is put off until the run is over, so a message cannot start another program
            // in the middle of this one. Channel and message are captured as copies because the
            // call's arguments are gone by then, and presence is asked again at delivery.
            s.after(0, [pos, channel, msg](tv::Server& s) {
                bitlane::Bitlane& b = bitlane::table(s);
                if (b.present()) b.receptor_send(s, pos, b.rules.default_, channel, msg);
            });
        });
    }
}

// Booleans, finite numbers and strings are stored as they are. Infinity and NaN become a table
// such as {n = "inf"}. Table references count from 1, so the table at index 0 is written as {t =
// 1}.
tv::Value encode(const Datum& v) {
    switch (v.kind) {
    case Datum::Kind::nil:
    case Datum::Kind::other: return {};
    case Datum::Kind::boolean: return v.boolean;
    case Datum::Kind::number:
        if (std::isfinite(v.number)) return v.number;
        {
            tv::Table t;
            t["n"] = std::isnan(v.number) ? "nan" : v.number > 0 ? "inf" : "-inf";
            return tv::Value(std::move(t));
        }
    case Datum::Kind::string: return v.text;
    case Datum::Kind::table: {
        tv::Table t;
        t["t"] = double(v.table + 1);
        return tv::Value(std::move(t));
    }
    }
    return {};
}

// Reads what encode writes and returns false for anything else, nil included, so the caller can
// reject the whole text.
bool decode(const tv::Value& v, std::size_t tables, Datum& out) {
    if (v.is_bool()) out = Datum::of(v.as_bool());
    else if (v.is_number()) out = Datum::of(v.as_number());
    else if (v.is_string()) out = Datum::of(v.as_string());
    else if (v.is_table() && v.as_table().list.empty() && v.as_table().fields.size() == 1) {
        const tv::Table& t = v.as_table();
        if (const tv::Value& ref = v["t"]; ref.is_number()) {
            const double i = ref.as_number();
            // The reference must be a whole number within the list. With 2 tables, 3 and 1.5 are
            // refused, and t = 1 gives index 0. Written as a negated test, it refuses NaN as well.
            if (!(i >= 1 && i <= double(tables) && i == std::floor(i))) return false;
            out = Datum::table_at(std::size_t(i) - 1);
        } else if (const tv::Value& n = v["n"]; n.is_string()) {
            const std::string& word = n.as_string();
            if (word == "inf") out = Datum::of(HUGE_VAL);
            else if (word == "-inf") out = Datum::of(-HUGE_VAL);
            else if (word == "nan") out = Datum::of(std::nan(""));
            else return false;
        } else {
            (void)t;
            return false;
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

// One set of limits for each server, shared by its controllers and handed out by reference so that
// callers can change them.
RunLimits& run_limits(tv::Server& s) { return s.state<RunLimits>(); }

// Stored as the list of the memory's tables (the first is the memory itself), each a list
// of {key, value} pairs; a table as a value is {t = its place in the list}, so a table
// reached twice is stored once and cycles are kept.
std::string memory_to_text(const Data& memory) {
    tv::Value all = tv::make_table();
    for (const auto& entries : memory.tables) {
        tv::Table t;
        for (const auto& e : entries) {
            tv::Table pair;
            pair.push(encode(e.key));
            pair.push(encode(e.value));
            t.push(tv::Value(std::move(pair)));
        }
        all.as_table().push(tv::Value(std::move(t)));
    }
    auto text = tv::serialize(all);
    return text ? *text : std::string();
}

// Text that does not have the exact shape gives an empty memory as a whole, not one read in part.
Data memory_from_text(const std::string& text) {
    Data empty;
    empty.items.push_back(empty.new_table());
    if (text.empty()) return empty;
    auto parsed = tv::deserialize(text);
    if (!parsed || !parsed->is_table() || !parsed->as_table().fields.empty() || parsed->as_table().list.empty())
        return empty;
    const auto& list = parsed->as_table().list;
    Data d;
    // The number of tables is known before any pair is read, so a pair may refer to a table later
    // in the list or to its own.
    d.tables.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_table() || !list[i].as_table().fields.empty()) return empty;
        for (const auto& pair : list[i].as_table().list) {
            if (!pair.is_table() || pair.as_table().list.size() != 2 || !pair.as_table().fields.empty()) return empty;
            Datum k, v;
            if (!decode(pair.as_table().list[0], list.size(), k) || !decode(pair.as_table().list[1], list.size(), v))
                return empty;
            d.tables[i].push_back({std::move(k), std::move(v)});
        }
    }
    d.items.push_back(Datum::table_at(0));
    return d;
}

// Searches the plain text and not whole words, so harmless uses are refused too: string.format and
// a comment with the word before both contain for.
std::optional<std::string> code_prohibited(const std::string& code) {
    for (const char* word : {"while", "for", "repeat", "until", "function", "goto"})
        if (code.find(word) != std::string::npos) return std::string("Prohibited command: ") + word;
    return std::nullopt;
}

// The digits run from d down to a, so a alone gives 0001.
std::string generate_name(const PortRecord& r) {
    return BASENAME + (r.d.truthy ? '1' : '0') + (r.c.truthy ? '1' : '0') + (r.b.truthy ? '1' : '0') +
           (r.a.truthy ? '1' : '0');
}

void action(tv::Server& s, tv::Pos pos, const PortRecord& record) {
    tv::Node node = s.get_node(pos);
    const PortStates* old = driven_of(s, node.name);
    // The node may have been replaced by something else, and then there is nothing to switch.
    if (!old) return;
    const std::string name = generate_name(record);
    // The name holds all four states, so an equal name means that no port went on or off.
    if (name == node.name) return;
    const PortStates was = *old;
    node.name = name;
    // The ports a chip drives belong to its node definition, so the swap must come before the
    // signals that make the circuit look at it.
    s.swap_node(pos, node);
    const bool before[4] = {was.a, was.b, was.c, was.d};
    const PortValue now[4] = {record.a, record.b, record.c, record.d};
    for (int i = 0; i < 4; ++i) {
        // A port is passed over only if it was set to a real boolean equal to its old state. If a
        // stays on while b is switched on, a = true is quiet, but a = 1 signals a again.
        if (now[i].boolean && now[i].truthy == before[i]) continue;
        // Each port is signalled with a rule set of its own, so the other sides hear nothing.
        const sparvel::RuleSet one = sparvel::RuleSet::flat({chipports::port_rule(i)});
        if (now[i].truthy) sparvel::receptor_on(s, pos, one);
        else sparvel::receptor_off(s, pos, one);
    }
}

bool lc_overheat(tv::Server& s, tv::Pos pos) {
    if (!sparvel::do_overheat(s, pos)) return false;
    tv::Node node = s.get_node(pos);
    node.name = BURNT;
    s.swap_node(pos, node);
    // The off signal goes out on all flat rules, whichever ports were on, and 0.2 s after the node
    // was swapped for the burnt one.
    s.after(0.2, [pos](tv::Server& s) { sparvel::receptor_off(s, pos, sparvel::rules::flat()); });
    return true;
}

tv::script::Run::Handle create_environment(tv::Server& s, tv::Pos pos, tv::script::Run& run, const Data& memory,
                                           const Event& event) {
    const PortStates* driven = driven_of(s, s.get_node(pos).name);
    // A node that is not a controller gets the default states here, so the run can still be set
    // up.
    const PortStates own = driven ? *driven : PortStates{};
    run.open(tv::script::lib_all);
    add_functions(s, pos, run, run_limits(s));
    // pin combines the signals from outside with the ports the chip drives. port starts with the
    // driven ones alone, so a program that does not touch it leaves the outputs as they are.
    run.set("pin", port_data(yc_merge_portstates(yc_get_real_portstates(s, pos), own)));
    run.set("port", port_data(own));
    // lc_update reads the memory back through this handle after the run, whereas it fetches port
    // by name.
    const auto mem = run.set("mem", memory);
    run.set("heat", Datum::of(s.get_meta(pos).get_int("heat")));
    run.set("heat_max", Datum::of(sparvel::OVERHEAT_MAX));
    run.set("event", event_data(event));
    return mem;
}

std::optional<std::string> create_sandbox(const std::string& code, tv::script::Run& run) {
    // Byte 27 begins a precompiled Lua chunk. It is refused before compiling, so only source text
    // gets through.
    if (!code.empty() && static_cast<unsigned char>(code[0]) == 27) return "You Hacker You! Don't use binary code!";
    std::string error = run.compile(code, "");
    if (!error.empty()) return error;
    return std::nullopt;
}

Data deep_copy(const tv::script::Run& run, tv::script::Run::Handle value) { return run.get(value); }

// Returns the error text for the caller to show, or nothing on success.
std::optional<std::string> lc_update(tv::Server& s, tv::Pos pos, const Event& event) {
    // A chip that burns out gets no run, and this is not reported as an error.
    if (lc_overheat(s, pos)) return std::nullopt;
    auto meta = s.get_meta(pos);
    const Data memory = memory_from_text(meta.get_string("lc_memory"));
    const std::string code = meta.get_string("code");
    if (auto refused = code_prohibited(code)) return refused;

    const RunLimits& lim = run_limits(s);
    tv::script::Run run(lim.sandbox);
    const auto mem = create_environment(s, pos, run, memory, event);
    if (auto error = create_sandbox(code, run)) return error;
    std::string error = run.call();
    if (!error.empty()) return error;

    const Data port = run.get("port");
    // A program can assign anything to port. With port = 5 the run ends here, and neither memory
    // nor ports change.
    if (port.item().kind != Datum::Kind::table) return "The ports you set are invalid";
    const PortRecord record{port_value(port, "a"), port_value(port, "b"), port_value(port, "c"), port_value(port, "d")};

    const std::string text = memory_to_text(deep_copy(run, mem));
    // Checked before anything is stored, so a memory that is too large leaves the old memory and
    // the old ports in place.
    if (text.size() > lim.memory_text)
        return "The memory is too large to keep (" + std::to_string(text.size()) + " bytes, at most " +
               std::to_string(lim.memory_text) + ")";
    // Stored before action, because its signals may come back to this chip and start a run that
    // has to find the new memory.
    s.get_meta(pos).set_string("lc_memory", text);
    action(s, pos, record);
    return std::nullopt;
}

void lc_interrupt(tv::Server& s, tv::Pos pos, std::vector<tv::Value>& params) {
    // Records come back from the queue file too: anything malformed is dropped.
    if (params.size() < 2 || !params[1].is_number()) return;
    // An interrupt that comes due while the chip's place is not loaded is dropped, not put off.
    if (!s.is_loaded(pos)) return;
    // Another id means that the chip was programmed again or set anew after the interrupt was
    // queued.
    if (double(s.get_meta(pos).get_int("luac_id")) != params[1].as_number()) return;
    Event e;
    e.type = "interrupt";
    // The program gets back the id it gave to interrupt, and so can tell several of them apart.
    e.iid = params[0];
    lc_update(s, pos, e);
}

}  // namespace duroruze_doridovadadez
