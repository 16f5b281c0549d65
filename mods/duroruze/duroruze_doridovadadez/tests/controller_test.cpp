// The programmable controller as players use it: placed, programmed through its form,
// driven by switches on its ports and seen through lamps and wires on them.
#include <cmath>
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_doridovadadez/bitlane.h"
#include "mods/duroruze/duroruze_doridovadadez/src/run.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

// The node name carries a four-digit suffix read as ports D, C, B, A from left to right: port A
// alone gives "0001", port C alone "0100", B and D together "1010".
const std::string LC = "duroruze_doridovadadez:doridovadadez";
const std::string BURNT = LC + "_burnt";
const std::string SWITCH = "duroruze_switch:sparvel_switch_off", SWITCH_ON = "duroruze_switch:sparvel_switch_on";
const std::string LAMP = "duroruze_lamp:lamp_off", LAMP_ON = "duroruze_lamp:lamp_on";
const std::string WIRE = "duroruze:wire_00000000_off";
// The controller stands on the stone floor that chip() lays at y = 0, so its four neighbours lie
// at the same height in PORT.
const Pos AT{0, 1, 0};
const Pos PORT[4] = {{-1, 1, 0}, {0, 1, 1}, {1, 1, 0}, {0, 1, -1}};   // A, B, C, D

std::vector<std::string> packages() {
    // Works on a copy of the shared circuit package list, so adding this package leaves the list
    // unchanged for other users of it.
    auto p = CIRCUIT_PACKAGES;
    p.push_back("duroruze_doridovadadez");
    return p;
}

// Percent-encodes each byte that is not alphanumeric, so that code with spaces, quotes or newlines
// stays one field on one command line. "a = 1" becomes "a%20%3D%201"; a raw newline would
// otherwise end the "fields" command early.
std::string escaped(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: std::isalnum is undefined for negative values other than EOF, and
    // the shift and mask below must give indexes from 0 to 15 for bytes above 127 too.
    for (unsigned char c : text) {
        if (std::isalnum(c)) out += char(c);
        else out += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

std::string meta(tv::testing::TestWorld& w, const std::string& key) { return w.server().get_meta(AT).get_string(key); }

// A controller at AT with a switch on each port named in `switches` and a lamp on every
// other port, placed by a player after the queue's first seconds.
std::unique_ptr<tv::testing::TestWorld> chip(const std::string& switches = "B") {
    auto w = world(packages());
    stone(*w, {-3, 0, -3}, {3, 0, 3});
    for (int i = 0; i < 4; ++i) {
        // The letters in `switches` are matched by port index, 0 for 'A' up to 3 for 'D'; an empty
        // string would put lamps on all four ports.
        bool sw = switches.find(char('A' + i)) != std::string::npos;
        w->run("set " + pos_text(PORT[i]) + " " + (sw ? SWITCH : LAMP));
    }
    // The queue has to be past its starting period before the controller is placed, since the
    // tests expect port changes and interrupts to be handled within fractions of a second.
    idle(*w);
    wield(*w, "sam", LC + "0000");
    place_on_floor(*w, "sam", AT);
    // This short step leaves the heat of the placement run in place: the first test still reads 1
    // after chip() returns and sees 0 only 1.2 seconds later.
    w->run("step 0.2");
    return w;
}

// Opens the form as sam and submits it with a "program" field, which stands for a press of the run
// button. The field's value is empty; its presence is what counts, as the test that sends "exit"
// instead shows. No step follows, so callers see the program's own run at once but must step to
// see lamps change.
void program(tv::testing::TestWorld& w, const std::string& code) {
    w.run("rightclick sam " + pos_text(AT) + "\nfields sam nodemeta:0,1,0 code=" + escaped(code) + " program=");
}

// `port` must be a capital from 'A' to 'D', as it indexes PORT directly, and that port must hold a
// switch. The step gives the queue time to carry the change to the controller and on to the lamps.
void flip(tv::testing::TestWorld& w, char port) { w.run("punch sam " + pos_text(PORT[port - 'A']) + "\nstep 0.3"); }

std::vector<std::string> console_since(tv::testing::TestWorld& w, size_t from) {
    std::vector<std::string> out;
    // Drops the "[OK]" status lines and strips the nine characters of "console: ", so tests can
    // compare printed values and error texts exactly. `from` is an output size taken before the
    // action under test.
    for (const auto& line : lines_since(w, from, "console: "))
        if (line.rfind("console: [OK]", 0) != 0) out.push_back(line.substr(9));
    return out;
}

size_t pending_interrupts(tv::testing::TestWorld& w) {
    size_t n = 0;
    // The queue is shared by the whole server, so entries count only if both the function name and
    // the position match this controller.
    for (const auto& a : sparvel::get_queue(w.server()).actions())
        if (a.func == "lc_interrupt" && a.pos == AT) ++n;
    return n;
}

// The server still answers a console line.
bool answers(tv::testing::TestWorld& w) {
    size_t from = w.output().size();
    w.run("get 0 1 0");
    return !lines_since(w, from, "node 0 1 0 ").empty();
}

}  // namespace

TEST(Controller, PlacedItIsUnprogrammedWithItsForm) {
    auto w = chip();
    EXPECT_EQ(name_at(*w, AT), LC + "0000");
    EXPECT_EQ(meta(*w, "code"), "");
    EXPECT_EQ(meta(*w, "heat"), "1") << "the placement ran the empty program";
    w->run("step 1.2");
    EXPECT_EQ(meta(*w, "heat"), "0");
    // The id is checked by range instead of by value; a result of 0 would mean it was not set,
    // since the lowest accepted value is 1.
    const int id = w->server().get_meta(AT).get_int("luac_id");
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 1000000);
    EXPECT_EQ(meta(*w, "formspec"),
              "size[10,8]background[-0.2,-0.25;10.4,8.75;kervo_luac_background.png]"
              "textarea[0.2,0.6;10.2,5;code;;]image_button[3.75,6;2.5,1;kervo_luac_runbutton.png;program;]"
              "image_button_exit[9.72,-0.25;0.425,0.4;kervo_close_window.png;exit;]label[0.1,5;]");
    // Whatever ports are on, and even when burnt, the node drops the all-off item, so items in an
    // inventory carry no port state.
    EXPECT_EQ(drop_of(*w, LC + "1010"), LC + "0000");
    EXPECT_EQ(drop_of(*w, BURNT), LC + "0000");
}

TEST(Controller, PortsFollowTheProgramThroughLampsAndWires) {
    auto w = chip("B");
    // A wire from port C to a lamp two nodes out.
    w->run("set 1 1 0 " + WIRE + "\nset 2 1 0 " + LAMP + "\nstep 0.3");
    program(*w, "port.a = pin.b\nport.c = not pin.b");
    w->run("step 0.3");
    // Switch B is off, so pin.b is false: port.a stays off and port.c turns on, which gives
    // "0100". Flipping the switch inverts both and gives "0001".
    EXPECT_EQ(name_at(*w, AT), LC + "0100");
    EXPECT_EQ(name_at(*w, {2, 1, 0}), LAMP_ON);
    EXPECT_EQ(name_at(*w, PORT[0]), LAMP);
    flip(*w, 'B');
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, AT), LC + "0001");
    EXPECT_EQ(name_at(*w, PORT[0]), LAMP_ON);
    EXPECT_EQ(name_at(*w, {2, 1, 0}), LAMP);
    EXPECT_EQ(name_at(*w, PORT[3]), LAMP);
    flip(*w, 'B');
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, AT), LC + "0100");
    EXPECT_EQ(name_at(*w, PORT[0]), LAMP);
    EXPECT_EQ(name_at(*w, {2, 1, 0}), LAMP_ON);
}

TEST(Controller, TruthyPortValuesDriveAndAnUnchangedRecordSwapsNothing) {
    auto w = chip("B");
    // The number 1 is truthy but not a boolean. The port must drive as it would for true, and the
    // other ports must stay off.
    program(*w, "port.a = 1");
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, AT), LC + "0001");
    EXPECT_EQ(name_at(*w, PORT[0]), LAMP_ON);
    EXPECT_EQ(name_at(*w, PORT[2]), LAMP);
    // A run that leaves the record as it was: no swap, no request.
    program(*w, "port.a = true");
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, AT), LC + "0001");
    duroruze_doridovadadez::Event e;
    e.type = "interrupt";
    // Calls the run directly, without a step, so that anything it queued is still in the queue
    // when the loop below looks.
    EXPECT_FALSE(duroruze_doridovadadez::lc_update(w->server(), AT, e).has_value());
    // A changed port would show up as a queued function whose name starts with "receptor" at this
    // position. Entries for other positions, or with other names, are allowed.
    for (const auto& a : sparvel::get_queue(w->server()).actions())
        EXPECT_TRUE(a.func.rfind("receptor", 0) != 0 || a.pos != AT) << a.func;
    flip(*w, 'B');
    EXPECT_EQ(name_at(*w, AT), LC + "0001");
    EXPECT_EQ(name_at(*w, PORT[0]), LAMP_ON);
}

TEST(Controller, ErrorTextsInTheLabelAndOnTheConsole) {
    struct Case { const char* code; const char* error; };
    // The prohibited words are looked for in the raw text: "for" is found inside "string.format",
    // and "while" inside a comment. In the runtime and syntax errors the quoted chunk name is the
    // first line of the code, with "..." added when more lines follow.
    const Case cases[] = {
        {"port.a = true x = string.format('%d', 1)", "Prohibited command: for"},
        {"port.a = true -- while", "Prohibited command: while"},
        {"port.a = true repeat", "Prohibited command: repeat"},
        {"local function f() end", "Prohibited command: function"},
        {"goto x", "Prohibited command: goto"},
        {"\x1bLua port.a = true", "You Hacker You! Don't use binary code!"},
        {"port.a = = true", "[string \"port.a = = true\"]:1: unexpected symbol near '='"},
        {"port.a = true\nlocal x = nil + 1", "[string \"port.a = true...\"]:2: attempt to perform arithmetic on a nil value"},
        {"port.a = true port = 5", "The ports you set are invalid"},
    };
    for (const auto& c : cases) {
        // Each case starts from a new controller with port A already on, so the later check for
        // "0000" shows that the failure switched it off and that "port.a = true" in the failing
        // code had no effect.
        auto w = chip("B");
        program(*w, "port.a = true");
        w->run("step 0.3");
        ASSERT_EQ(name_at(*w, PORT[0]), LAMP_ON);
        size_t from = w->output().size();
        program(*w, c.code);
        w->run("step 0.3");
        EXPECT_EQ(console_since(*w, from), std::vector<std::string>{c.error}) << c.code;
        // The error text contains brackets and other characters with a meaning in a formspec, so
        // the label holds it escaped, while the console line above shows it raw.
        EXPECT_NE(meta(*w, "formspec").find("label[0.1,5;" + tv::formspec_escape(c.error) + "]"), std::string::npos)
            << c.code;
        // The code is stored even though it failed, so the player finds it in the form and can
        // correct it.
        EXPECT_EQ(meta(*w, "code"), c.code);
        EXPECT_EQ(name_at(*w, AT), LC + "0000") << c.code;
        EXPECT_EQ(name_at(*w, PORT[0]), LAMP) << c.code;
        // Later runs of the failing program pass without a word.
        from = w->output().size();
        // The error is reported when the program is entered. A run caused by a port change fails
        // silently, which keeps a switching circuit from filling the console.
        flip(*w, 'B');
        EXPECT_TRUE(console_since(*w, from).empty()) << c.code;
    }
}

TEST(Controller, PrintWritesTheFirstArgumentOnOneLine) {
    auto w = chip("B");
    size_t from = w->output().size();
    // The doubled backslashes reach Lua as \t and \n, so that string holds a real tab and newline
    // by the time it is printed.
    program(*w, "print('a', 'b') print(12.5) print({1, x = {y = true}}) print(tostring(tostring)) print(tostring({}))"
                " print('tab\\there\\nnext')");
    const auto lines = console_since(*w, from);
    // Six calls give six lines: 'b' is ignored, and the nested table and the string with a newline
    // each stay on one line.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "\"a\"");
    EXPECT_EQ(lines[1], "12.5");
    EXPECT_EQ(lines[2].find('\n'), std::string::npos);
    EXPECT_NE(lines[2].find("y = true"), std::string::npos) << lines[2];
    // tostring gives only the type name for functions and tables, so a program sees no memory
    // address.
    EXPECT_EQ(lines[3], "\"function\"");
    EXPECT_EQ(lines[4], "\"table\"");
    EXPECT_EQ(lines[5].find_first_of("\t\n"), std::string::npos);
}

TEST(Controller, TheEventAndTheEnvironment) {
    auto w = chip("B");
    size_t from = w->output().size();
    program(*w, "print(event.type) print(heat) print(heat_max) print(pin.b) print(port.a)"
                " print(type) print(pairs) print(bitlane_send)");
    // Heat reads 1 although the placement run had already left it at 1, so programming starts the
    // count afresh. The last three values are nil because type, pairs and, without a data wire,
    // bitlane_send are not in the environment.
    EXPECT_EQ(console_since(*w, from),
              (std::vector<std::string>{"\"program\"", "1", "20", "false", "false", "nil", "nil", "nil"}));
    // The guard on event.type keeps the run made by the program button silent, so only the run
    // caused by the switch prints.
    program(*w, "if event.type ~= 'program' then print(event.type) print(event.pin.name) print(event.pin.z) "
                "print(pin.b) end");
    from = w->output().size();
    flip(*w, 'B');
    // event.pin is the rule of the changed port: B lies at z + 1 from the controller, hence the
    // name "B" and z = 1.
    EXPECT_EQ(console_since(*w, from), (std::vector<std::string>{"\"on\"", "\"B\"", "1", "true"}));
    // The place service's notification lists every input rule.
    program(*w, "if event.type ~= 'program' then print(event.type) print(#event.pin) print(event.pin[1].name) "
                "print(event.pin[4].name) end");
    from = w->output().size();
    // Calls the notification directly. Here event.pin is a list of four named rules in the order A
    // to D, not a single rule as with a switch, so programs have to expect both shapes.
    sparvel::on_placenode(w->server(), AT, w->server().get_node(AT));
    w->run("step 0.3");
    EXPECT_EQ(console_since(*w, from), (std::vector<std::string>{"\"on\"", "4", "\"A\"", "\"D\""}));
}

TEST(Controller, MemoryCountsRunsAcrossARestart) {
    auto w = chip("B");
    size_t from = w->output().size();
    // One run from the button and two from the switch print 1, 2 and 3. The flip after the restart
    // must print 4, which also shows that loading the world caused no extra run.
    program(*w, "mem.n = (mem.n or 0) + 1 print(mem.n)");
    flip(*w, 'B');
    flip(*w, 'B');
    ASSERT_TRUE(w->restart());
    // The controller is at the origin but ports A and D are at -1, so the neighbouring blocks on
    // the negative sides must be loaded too. Sam has to join again to punch, and the long step
    // carries the queue past its start.
    w->run("load 0 0 0\nload -16 0 0\nload 0 0 -16\nload -16 0 -16\njoin sam\nstep 6");
    flip(*w, 'B');
    EXPECT_EQ(console_since(*w, from), (std::vector<std::string>{"1", "2", "3", "4"}));

    // A new table assigned to mem is dropped; the old one stays as it was.
    from = w->output().size();
    // Reprogramming keeps the memory, so the first run prints 4. Assigning to mem only rebinds the
    // program's name; what gets stored is the table handed in at the start, so the second run
    // prints 4 again.
    program(*w, "print(mem.n) mem = {n = 100}");
    flip(*w, 'B');
    EXPECT_EQ(console_since(*w, from), (std::vector<std::string>{"4", "4"}));

    // Shared tables stay shared and cycles are kept; functions are left out.
    from = w->output().size();
    // The first run only fills mem; the second, from the switch, compares what came back. The key
    // 1.5 and the infinite value check that unusual numbers do not spoil the stored text for the
    // rest.
    program(*w, "if mem.a then print(mem.a == mem.b and mem.self == mem and mem.f == nil) end "
                "mem.a = mem.a or {} mem.b = mem.a mem.self = mem mem.f = print mem[1.5] = math.huge");
    flip(*w, 'B');
    EXPECT_EQ(console_since(*w, from), (std::vector<std::string>{"true"}));

    // A failed run keeps nothing of what it did to mem.
    from = w->output().size();
    // The assignment comes before the error, so it did happen inside the run. The next program
    // still reads 4, because a failed run does not write its memory back.
    program(*w, "mem.n = 50 x = nil + 1");
    program(*w, "print(mem.n)");
    EXPECT_EQ(console_since(*w, from).back(), "4");
}

TEST(Controller, MemoryTextReadsBackOrGivesAnEmptyTable) {
    using namespace duroruze_doridovadadez;
    tv::script::Data d;
    // Builds a table with n = 3 and a reference to itself, then adds it as the root item. A writer
    // that followed references without tracking tables would not finish on this.
    const auto t = d.new_table();
    d.set(t, tv::script::Datum::of("n"), tv::script::Datum::of(3));
    d.set(t, tv::script::Datum::of("self"), t);
    d.items.push_back(t);
    const auto back = memory_from_text(memory_to_text(d));
    // Exactly one table must come back: the cycle has to resolve to the root, not to a second
    // copy.
    ASSERT_EQ(back.tables.size(), 1u);
    EXPECT_EQ(back.field(back.item(), "n"), tv::script::Datum::of(3));
    EXPECT_EQ(back.field(back.item(), "self"), back.item());
    for (const char* bad : {"", "garbage", "return 5", "return {{{{t = 7}, 1}}}", "return {{1}}", "return {}",
                            "return {{{1, 2, 3}}}", "os.exit()"}) {
        // Empty text, broken Lua and well-formed Lua of the wrong shape all end the same way, in
        // one empty table, so a run can start whatever the stored text holds.
        const auto empty = memory_from_text(bad);
        ASSERT_EQ(empty.tables.size(), 1u) << bad;
        EXPECT_TRUE(empty.tables[0].empty()) << bad;
    }
}

TEST(Controller, InterruptsWithAndWithoutIds) {
    auto w = chip("B");
    // Of the five calls, the two with id 'x' merge into one entry, the two without an id both
    // stay, and the one whose time is not a number is ignored without an error: 1 + 2 + 0 = 3
    // pending.
    program(*w, "if event.type == 'program' then interrupt(2, 'x') interrupt(2, 'x') interrupt(2) interrupt(2) "
                "interrupt('soon') end if event.type == 'interrupt' then print(event.iid) end");
    EXPECT_EQ(pending_interrupts(*w), 3u);
    size_t from = w->output().size();
    w->run("step 2.5");
    auto lines = console_since(*w, from);
    // All entries fall due together, so the test sorts the lines instead of relying on an order;
    // the quote character sorts before the 'n' of nil.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"\"x\"", "nil", "nil"}));
    EXPECT_EQ(pending_interrupts(*w), 0u);
}

TEST(Controller, AnInterruptSurvivesARestart) {
    auto w = chip("B");
    // The interrupt is due after 3 seconds and the restart comes after 1, so it can only fire if
    // the queue entry was stored with the world. The id must come back as the number 7, not as
    // text.
    program(*w, "if event.type == 'program' then interrupt(3, 7) end if event.type == 'interrupt' then "
                "port.a = true print(event.iid) end");
    w->run("step 1");
    ASSERT_TRUE(w->restart());
    // Taken after the restart, so the line counted below was printed by the reloaded server.
    size_t from = w->output().size();
    w->run("load 0 0 0\nload -16 0 0\nload 0 0 -16\nload -16 0 -16\njoin sam\nstep 8");
    EXPECT_EQ(console_since(*w, from), std::vector<std::string>{"7"});
    EXPECT_EQ(name_at(*w, AT), LC + "0001");
    EXPECT_EQ(name_at(*w, PORT[0]), LAMP_ON);
}

TEST(Controller, ReprogrammingMakesAPendingInterruptDoNothing) {
    auto w = chip("B");
    program(*w, "if event.type == 'program' then interrupt(1, 'old') end");
    // The entry is known to be queued before the program is replaced, so the silence later is not
    // due to a missing interrupt.
    EXPECT_EQ(pending_interrupts(*w), 1u);
    // The new program would print on an interrupt event, so an empty console shows that the old
    // request does not reach it.
    program(*w, "if event.type == 'interrupt' then print('fired') end");
    size_t from = w->output().size();
    w->run("step 2");
    EXPECT_TRUE(console_since(*w, from).empty());
}

TEST(Controller, BadInterruptsAreRefused) {
    struct Case { const char* code; const char* error; };
    // The 1000-byte id exceeds the limit of 256, and 0/0 is not a number. In the last case gsub
    // passes the matched 'a' as the time; such calls queue nothing, yet they count towards the
    // limit of 10.
    const Case cases[] = {
        {"interrupt(1, {})", "Invalid interrupt id"},
        {"interrupt(1, print)", "Invalid interrupt id"},
        {"interrupt(1, math.huge)", "Invalid interrupt id"},
        {"interrupt(1, string.rep('x', 1000))", "Interrupt id too long"},
        {"interrupt(0/0, 1)", "Invalid interrupt time"},
        {"string.gsub(string.rep('a', 1e6), 'a', interrupt)", "Too many interrupts"},
    };
    for (const auto& c : cases) {
        auto w = chip("B");
        size_t from = w->output().size();
        program(*w, c.code);
        const auto lines = console_since(*w, from);
        ASSERT_EQ(lines.size(), 1u) << c.code;
        EXPECT_NE(lines[0].find(c.error), std::string::npos) << c.code << ": " << lines[0];
        // A run that ends in an error leaves no interrupt in the queue.
        EXPECT_EQ(pending_interrupts(*w), 0u) << c.code;
        // Restarting makes the server write and read back its state, so a refused id or time that
        // had slipped into the queue would show here.
        w->run("restart");
        EXPECT_TRUE(answers(*w));
    }
}

TEST(Controller, BurnsAtTheTwentiethRunAndTheRunButtonRepairsIt) {
    auto w = chip("B");
    size_t from = w->output().size();
    // Ten interrupts is the most one run may request. Their ids differ so that they do not merge,
    // and the zero time makes all of them due on the next step.
    program(*w, "port.a = true print(heat) interrupt(0, 1) interrupt(0, 2) interrupt(0, 3) interrupt(0, 4) "
                "interrupt(0, 5) interrupt(0, 6) interrupt(0, 7) interrupt(0, 8) interrupt(0, 9) interrupt(0, 10)");
    // Ten runs a step: the second step holds the twentieth.
    for (int i = 0; i < 10 && name_at(*w, AT) != BURNT; ++i) w->run("step 0.05");
    EXPECT_EQ(name_at(*w, AT), BURNT);
    // Burning swaps the node at once, but the off signal goes through the queue, so the lamp stays
    // lit until the next step.
    EXPECT_EQ(name_at(*w, PORT[0]), LAMP_ON);
    const auto lines = console_since(*w, from);
    // There are 19 lines and not 20, because the twentieth run burns the controller before its
    // program gets to print.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines.front(), "1");
    EXPECT_EQ(lines.back(), "19");
    w->run("step 0.5");
    EXPECT_EQ(name_at(*w, PORT[0]), LAMP);
    EXPECT_EQ(name_at(*w, AT), BURNT);
    EXPECT_EQ(drop_of(*w, BURNT), LC + "0000");

    // Closing the form does nothing; the run button repairs and runs the program.
    w->run("rightclick sam " + pos_text(AT) + "\nfields sam nodemeta:0,1,0 quit=true");
    EXPECT_EQ(name_at(*w, AT), BURNT);
    program(*w, "port.c = true");
    EXPECT_EQ(name_at(*w, AT), LC + "0100");
    // The repair also resets the heat; otherwise the controller would burn again on the run that
    // repaired it.
    EXPECT_EQ(meta(*w, "heat"), "1");
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, PORT[2]), LAMP_ON);
}

TEST(Controller, OnlyTheRunButtonProgramsAWorkingController) {
    auto w = chip("B");
    // Sends valid code, with %3D for the equals sign, but with the "exit" field of the close
    // button in place of "program". The code must be neither stored nor run.
    w->run("rightclick sam " + pos_text(AT) + "\nfields sam nodemeta:0,1,0 code=port.a%3Dtrue exit=");
    EXPECT_EQ(meta(*w, "code"), "");
    EXPECT_EQ(name_at(*w, AT), LC + "0000");
}

TEST(Controller, DiggingGivesTheItemBackAndSwitchesThePortsOff) {
    // The switch is on A here, so that B and D have lamps for the program to light.
    auto w = chip("A");
    program(*w, "port.b = true port.d = true");
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, AT), LC + "1010");
    EXPECT_EQ(name_at(*w, PORT[1]), LAMP_ON);
    EXPECT_EQ(name_at(*w, PORT[3]), LAMP_ON);
    // Digging must send an off signal for the driven ports, since lamps would otherwise stay lit
    // with nothing powering them.
    w->run("dig sam 0 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, AT), "air");
    EXPECT_EQ(name_at(*w, PORT[1]), LAMP);
    EXPECT_EQ(name_at(*w, PORT[3]), LAMP);
    size_t from = w->output().size();
    w->run("pinv sam main");
    bool found = false;
    for (const auto& l : lines_since(*w, from, "pinv sam main "))
        if (l.find(LC + "0000") != std::string::npos) found = true;
    EXPECT_TRUE(found);
}

// Hostile programs entered through the form: each ends in an error or a cap, and the
// server keeps answering.
TEST(ControllerHostile, EachEndsInAnErrorOrACap) {
    struct Case { std::string code; const char* error; };
    std::vector<Case> cases;
    // These names are absent from the environment, so calling one fails as a call to a nil global.
    // The library names in the next loop fail one step earlier, on indexing nil.
    for (const char* name : {"load", "loadstring", "dofile", "require", "getmetatable", "setmetatable", "getfenv",
                             "setfenv", "rawget", "rawset", "rawequal", "collectgarbage", "newproxy", "pcall",
                             "error", "unpack", "next", "select"})
        cases.push_back({std::string(name) + "('x')", "attempt to call global"});
    for (const char* lib : {"debug", "io", "os", "package", "coroutine"})
        cases.push_back({std::string(lib) + ".x()", "attempt to index global"});
    cases.push_back({"string.dump(print)", "attempt to call field 'dump'"});
    cases.push_back({"(''):dump()", "attempt to call method 'dump'"});
    // Through the method and through the library alike, a result of 2^30 bytes is refused against
    // the sandbox limit of 2 MiB.
    cases.push_back({"x = ('').rep('x', 2^30)", "memory limit exceeded"});
    cases.push_back({"x = string.rep('x', 2^30)", "memory limit exceeded"});
    cases.push_back({"x = string.find(string.rep('a', 1e5), string.rep('a?', 1e5))", "pattern too complex"});
    // Forty lazy items with a final 'b' that is not in the text make the matcher try an enormous
    // number of splits; the run has to be stopped inside this single library call. The expected
    // text is only the part common to the limit messages.
    cases.push_back({"x = string.find(string.rep('a', 40), string.rep('a-', 40) .. 'b')", "limit exceeded"});
    cases.push_back({"string.gsub(string.rep('a', 1e6), 'a', print)", "Too many prints"});
    cases.push_back({"string.gsub(string.rep('a', 1e6), 'a', interrupt)", "Too many interrupts"});
    cases.push_back({"x = " + std::string(5000, '{') + std::string(5000, '}'), "too many syntax levels"});
    // gsub calls itself back with just the match as argument, so the inner call lacks its pattern
    // and fails.
    cases.push_back({"x = string.gsub(string.rep('a', 1e5), '.', string.gsub)", "bad argument"});
    // Two doublings make s four bytes long, so the repeat asks for 40 million bytes.
    cases.push_back({"local s = 'x' s = s .. s s = s .. s s = string.rep(s, 1e7)", "memory limit exceeded"});
    // 100000 bytes fit in the sandbox but exceed the 65536 allowed for stored memory, so the
    // program itself finishes and the refusal comes when its memory is to be kept.
    cases.push_back({"mem.big = string.rep('x', 100000)", "The memory is too large to keep"});
    // Each string alone is below the 2097152-byte limit, but together they need 3 million, so the
    // limit holds for the run's total and not for single strings.
    cases.push_back({"x = string.rep('x', 1e6) .. string.rep('y', 2e6)", "memory limit exceeded"});
    for (const auto& c : cases) {
        auto w = chip("B");
        size_t from = w->output().size();
        program(*w, c.code);
        const auto lines = console_since(*w, from);
        ASSERT_FALSE(lines.empty()) << c.code;
        EXPECT_NE(lines.back().find(c.error), std::string::npos) << c.code << ": " << lines.back();
        // At most 20 prints plus the error line.
        EXPECT_LE(lines.size(), 21u) << c.code;
        EXPECT_EQ(name_at(*w, AT), LC + "0000") << c.code;
        EXPECT_TRUE(answers(*w)) << c.code;
        // The large string from the mem.big case would make the stored text at least 100000 bytes
        // long, so this shows it was not written.
        EXPECT_EQ(w->server().get_meta(AT).get_string("lc_memory").size() < 100000, true) << c.code;
    }
}

TEST(ControllerDataWire, SendsOnlyWhenTheDataWireExists) {
    auto w = chip("B");
    size_t from = w->output().size();
    program(*w, "bitlane_send('ch', 1)");
    ASSERT_EQ(console_since(*w, from).size(), 1u);
    EXPECT_NE(console_since(*w, from)[0].find("attempt to call global 'bitlane_send'"), std::string::npos);

    struct Sent { Pos pos; tv::Value channel, msg; size_t rules; };
    std::vector<Sent> sent;
    // The environment is built anew for each run, so filling in this table is enough for the same
    // controller to find bitlane_send on its next run.
    auto& b = bitlane::table(w->server());
    b.rules.default_ = sparvel::rules::flat();
    b.receptor_send = [&](tv::Server&, Pos pos, const sparvel::RuleSet& rules, const tv::Value& channel,
                          const tv::Value& msg) { sent.push_back({pos, channel, msg, rules.rules.size()}); };
    program(*w, "if event.type == 'program' then bitlane_send('ch', {n = 5, 'x'}) end "
                "if event.type == 'bitlane' then print(event.channel) print(event.msg.k) end");
    // Sending is deferred through the queue, so the receiver is not called while the program is
    // still running.
    EXPECT_TRUE(sent.empty()) << "sent on the next step";
    w->run("step 0.1");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].pos, AT);
    EXPECT_EQ(sent[0].channel.as_string(), "ch");
    // The table arrives with both its named field and its list item.
    EXPECT_EQ(sent[0].msg["n"].as_number(), 5);
    EXPECT_EQ(sent[0].msg.at(1).as_string(), "x");
    // The send uses the flat default rules set above, which hold one rule for each horizontal
    // side.
    EXPECT_EQ(sent[0].rules, 4u);

    // A message reaching the node runs the program with the data-wire event.
    const tv::NodeDef* def = w->server().registry().node(name_at(*w, AT));
    ASSERT_NE(def, nullptr);
    const auto* hook = def->ext.get<bitlane::DeviceHook>();
    ASSERT_NE(hook, nullptr);
    tv::Table msg;
    msg["k"] = "v";
    from = w->output().size();
    // Delivers the message directly, without a queue step, so the output can be checked at once.
    hook->effector.action(w->server(), AT, w->server().get_node(AT), tv::Value("in"), tv::Value(std::move(msg)));
    EXPECT_EQ(console_since(*w, from), (std::vector<std::string>{"\"in\"", "\"v\""}));
    // A burnt controller has no hook, so data-wire messages do not start runs on it.
    EXPECT_EQ(w->server().registry().node(BURNT)->ext.get<bitlane::DeviceHook>(), nullptr);

    // The send cap.
    from = w->output().size();
    // gsub calls bitlane_send for each of 100 matches, and the eleventh call passes the limit of
    // 10 sends per run.
    program(*w, "string.gsub(string.rep('a', 100), 'a', bitlane_send)");
    EXPECT_NE(console_since(*w, from).back().find("Too many messages"), std::string::npos);
}

TEST(Controller, Recipe) {
    auto w = world({"default", "duroruze", "duroruze_materials", "duroruze_doridovadadez"});
    const std::string si = "duroruze_materials:silicon", wire = "duroruze:wire_00000000_off";
    // The nine slots are given row by row with the last one empty, and one craft yields two
    // controllers.
    EXPECT_EQ(craft(*w, {si, si, wire, si, si, wire, wire, wire, ""}), LC + "0000 2");
}
