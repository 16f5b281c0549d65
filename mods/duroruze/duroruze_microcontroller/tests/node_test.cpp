// The microcontroller as players use it: placed, programmed through its form, driven by
// switches on its ports and seen through lamps on them.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

// The full node name adds four output digits in the order D, C, B, A: 0100 means C is on and 0010
// means B.
const std::string MC = "duroruze_microcontroller:microcontroller";
const std::string SWITCH = "duroruze_switch:sparvel_switch_off", SWITCH_ON = "duroruze_switch:sparvel_switch_on";
const std::string LAMP = "duroruze_lamp:lamp_off", LAMP_ON = "duroruze_lamp:lamp_on";
const Pos AT{0, 1, 0};
// Index i belongs to the letter 'A' + i, which chip and flip rely on. The offsets from AT are the
// sides that port_bit in ports.cpp knows.
const Pos PORT[4] = {{-1, 1, 0}, {0, 1, 1}, {1, 1, 0}, {0, 1, -1}};   // A, B, C, D

// Works on a copy, so the shared list stays unchanged for other tests.
std::vector<std::string> packages() {
    auto p = CIRCUIT_PACKAGES;
    p.push_back("duroruze_microcontroller");
    return p;
}

// Writes every byte except letters and digits as a percent code, "(" as %28, so that blanks,
// quotes and "=" in a program do not break up the fields line. The unsigned type keeps bytes from
// 0x80 up valid for isalnum and as table indexes.
std::string escaped(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) out += char(c);
        else out += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

std::string meta(tv::testing::TestWorld& w, const std::string& key) { return w.server().get_meta(AT).get_string(key); }

// A microcontroller at AT with a switch on each port named in `switches` and a lamp on
// every other port; the queue's first seconds already passed and (settled) the run that
// follows the placement done.
std::unique_ptr<tv::testing::TestWorld> chip(const std::string& switches = "AB", bool settle = true) {
    auto w = world(packages());
    // The floor reaches two nodes out, so the chip and its four neighbours all stand on stone.
    stone(*w, {-2, 0, -2}, {2, 0, 2});
    for (int i = 0; i < 4; ++i) {
        bool sw = switches.find(char('A' + i)) != std::string::npos;
        w->run("set " + pos_text(PORT[i]) + " " + (sw ? SWITCH : LAMP));
    }
    idle(*w);
    // The neighbours are set first and the chip is placed last, by a player, so it goes through
    // the normal placing.
    wield(*w, "sam", MC + "0000");
    place_on_floor(*w, "sam", AT);
    if (settle) w->run("step 0.2");
    return w;
}

// The form is opened before it is submitted, as a player would do it. The position in the fields
// line is AT written out, so both have to change together.
void program(tv::testing::TestWorld& w, const std::string& fields) {
    w.run("rightclick sam " + pos_text(AT) + "\nfields sam nodemeta:0,1,0 " + fields);
}
// Sends the text with the Program button, in contrast to the preset buttons, which bring their own
// program.
void program_code(tv::testing::TestWorld& w, const std::string& code) { program(w, "code=" + escaped(code) + " program="); }

// Toggles the switch on that port and steps long enough for the chip to react. The port must have
// been named in chip(), or the punch hits a lamp.
void flip(tv::testing::TestWorld& w, char port) { w.run("punch sam " + pos_text(PORT[port - 'A']) + "\nstep 0.3"); }

}  // namespace

TEST(Microcontroller, PlacedItRunsTheEmptyProgramOnTheNextStep) {
    // Without settling, the state between placing and the first run can be seen.
    auto w = chip("AB", false);
    EXPECT_EQ(name_at(*w, AT), MC + "0000");
    EXPECT_EQ(meta(*w, "infotext"), "Unprogrammed Microcontroller");
    EXPECT_EQ(meta(*w, "eeprom"), std::string(256, '0'));
    EXPECT_NE(meta(*w, "formspec").find("field[0.256,-0.2;9,2;code;Code:;]"), std::string::npos);
    w->run("step 0.1");
    // The empty program is valid, so nothing follows the line break.
    EXPECT_EQ(meta(*w, "infotext"), "Working Microcontroller\n");
}

TEST(Microcontroller, PresetsProgramIt) {
    struct Case {
        const char* button;
        const char* prepared;
        std::vector<std::pair<std::string, std::string>> flips;   // ports to flip, node digits after
    };
    // The flips of a row build on each other. For band, A on gives 0000, B on as well gives 0100,
    // and A off again gives 0000.
    const Case cases[] = {
        {"band", "sbi(C,A&B)", {{"A", "0000"}, {"B", "0100"}, {"A", "0000"}}},
        {"bxor", "sbi(C,A~B)", {{"A", "0100"}, {"B", "0000"}, {"A", "0100"}}},
        {"bnot", "sbi(B,!A)", {{"A", "0000"}, {"A", "0010"}}},
        {"bnand", "sbi(C,!A|!B)", {{"A", "0100"}, {"B", "0000"}, {"B", "0100"}}},
    };
    for (const auto& c : cases) {
        // bnot drives B, so that port gets a lamp and only A a switch.
        auto w = chip(std::string(c.button) == "bnot" ? "A" : "AB");
        // The submitted code field has to lose against the preset button.
        program(*w, std::string(c.button) + "=x code=ignored");
        // The infotext shows the prepared program, without blanks and comment.
        EXPECT_EQ(meta(*w, "infotext"), std::string("Working Microcontroller\n") + c.prepared) << c.button;
        for (const auto& [port, digits] : c.flips) {
            flip(*w, port[0]);
            EXPECT_EQ(name_at(*w, AT), MC + digits) << c.button << " after flipping " << port;
        }
    }
    // The lamp on the driven port follows.
    auto w = chip("AB");
    program(*w, "band=1");
    // The stored code keeps its blanks, unlike the infotext.
    EXPECT_NE(meta(*w, "code").find("sbi(C, A&B)"), std::string::npos);
    flip(*w, 'A');
    flip(*w, 'B');
    // The chip has already switched; the extra step gives the lamp time to follow.
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, PORT[2]), LAMP_ON);
    flip(*w, 'B');
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, PORT[2]), LAMP);
}

TEST(Microcontroller, FlipFlopPresets) {
    // T-Flop: A in, B out, C reset; B toggles as A falls.
    auto w = chip("AC");
    program(*w, "btflop=1");
    EXPECT_EQ(name_at(*w, AT), MC + "0000");
    // The first flip turns A on, the second turns it off. Only the second may change B.
    flip(*w, 'A');
    EXPECT_EQ(name_at(*w, AT), MC + "0000") << "not on the rising edge";
    flip(*w, 'A');
    EXPECT_EQ(name_at(*w, AT), MC + "0010");
    // Two flips make one full pulse, so each pair toggles B once.
    flip(*w, 'A');
    flip(*w, 'A');
    EXPECT_EQ(name_at(*w, AT), MC + "0000");
    flip(*w, 'A');
    flip(*w, 'A');
    EXPECT_EQ(name_at(*w, AT), MC + "0010");
    flip(*w, 'C');
    EXPECT_EQ(name_at(*w, AT), MC + "0000") << "C resets";

    // RS-Flop: A set, B reset, C out; reset dominates.
    w = chip("AB");
    program(*w, "brsflop=1");
    // Sets the output while B is off.
    flip(*w, 'A');
    EXPECT_EQ(name_at(*w, AT), MC + "0100");
    flip(*w, 'A');
    EXPECT_EQ(name_at(*w, AT), MC + "0100") << "kept after A is released";
    flip(*w, 'B');
    EXPECT_EQ(name_at(*w, AT), MC + "0000");
    // B is still on from the flip before, so set and reset are both active now.
    flip(*w, 'A');
    EXPECT_EQ(name_at(*w, AT), MC + "0000") << "B wins while both are on";
}

TEST(Microcontroller, InvalidProgramKeepsOutputsAndEarlierMemoryWrites) {
    auto w = chip("A");
    program_code(*w, "on(C)");
    ASSERT_EQ(name_at(*w, AT), MC + "0100");
    // Lets the lamp light up, so the run below starts from an output that is really on.
    w->run("step 0.2");
    ASSERT_EQ(name_at(*w, PORT[2]), LAMP_ON);
    // Programming resets the outputs first; this program then fails at its third command.
    program_code(*w, "sbi(1,1) sbi(2,1) on(B) nope(C)");
    // No step comes between programming and this check: the program runs as part of the
    // submission.
    EXPECT_EQ(meta(*w, "infotext"), "Code not valid!\nsbi(1,1)sbi(2,1)on(B)nope(C)");
    // Both writes came before the unknown command and are kept, as memory is stored after each
    // command.
    EXPECT_EQ(meta(*w, "eeprom").substr(0, 3), "110");
    // on(B) changed just the run's own record, which is not applied after a failure. C is off from
    // the reset.
    EXPECT_EQ(name_at(*w, AT), MC + "0000");
    // A change at a port runs the same failing program again, which must not switch anything
    // either. It also leaves A on for the next program.
    flip(*w, 'A');
    EXPECT_EQ(name_at(*w, AT), MC + "0000");
    program_code(*w, "if(A)on(B)");
    EXPECT_EQ(meta(*w, "infotext"), "Working Microcontroller\nif(A)on(B)") << "A is on now";
    flip(*w, 'A');
    // With A off the run has to skip the then-part, and there is no ";" to find. The same text was
    // valid while A was on, because the condition alone decided.
    EXPECT_EQ(meta(*w, "infotext"), "Code not valid!\nif(A)on(B)");
    EXPECT_EQ(name_at(*w, AT), MC + "0010") << "the last valid run's outputs stay";
}

TEST(Microcontroller, ProgrammingClearsMemoryAndTheForm) {
    auto w = chip("A");
    program_code(*w, "sbi(7,1)sbi(1,xyz)");
    // "xyz" takes the place of one cell, which adds two to the 256.
    EXPECT_EQ(meta(*w, "eeprom").size(), 258u);
    // The Program button with unchanged text reprograms: memory cleared, program run once.
    program(*w, "code=" + escaped(meta(*w, "code")) + " program=");
    // Without the clearing, the second run would have made the memory longer by two more.
    EXPECT_EQ(meta(*w, "eeprom").size(), 258u);
    // Cell 7 was written before "xyz" went in, so its 1 has moved two places on, to the ninth
    // character.
    EXPECT_EQ(meta(*w, "eeprom").substr(0, 9), "xyz000001");
    program_code(*w, "");
    EXPECT_EQ(meta(*w, "eeprom"), std::string(256, '0'));
    // A submission without the code field changes nothing.
    program_code(*w, "on(C)");
    // Closing the form sends no code field, and that must not be taken for an empty program.
    program(*w, "quit=true");
    EXPECT_EQ(meta(*w, "code"), "on(C)");
    EXPECT_EQ(name_at(*w, AT), MC + "0100");
    // The form was rebuilt with the stored text, so it shows the current program when opened
    // again.
    EXPECT_NE(meta(*w, "formspec").find("code;Code:;on(C)]"), std::string::npos);
}

TEST(Microcontroller, PrintWritesOneConsoleLine) {
    auto w = chip("A");
    // Remembers where the output stood, so lines from the setup are not counted.
    size_t from = w->output().size();
    program_code(*w, "print(\"A is \", A)");
    flip(*w, 'A');
    auto lines = lines_since(*w, from, "console: ");
    // One line comes from the run at programming with A off, one from the run after the flip; the
    // exact list also rules out further runs.
    EXPECT_EQ(lines, (std::vector<std::string>{"console: Ais0", "console: Ais1"}));
}

TEST(Microcontroller, TimedPieceRunsLaterAndSurvivesARestart) {
    auto w = chip("A");
    program_code(*w, "after(3,\"on(C)\")");
    EXPECT_EQ(name_at(*w, AT), MC + "0000");
    // Two of the three seconds have passed, so the piece must still be waiting at the restart.
    w->run("step 2");
    EXPECT_EQ(name_at(*w, AT), MC + "0000");
    ASSERT_TRUE(w->restart());
    // The blocks around the chip are loaded by hand and the player joins again, since the
    // restarted world begins without them.
    w->run("load 0 0 0\nload -16 0 0\nload 0 0 -16\nload -16 0 -16\njoin sam\nstep 4.5");
    EXPECT_EQ(name_at(*w, AT), MC + "0000") << "the queue waits after every start";
    w->run("step 1");
    EXPECT_EQ(name_at(*w, AT), MC + "0100") << "the piece came back with the queue file";
    // A timed piece leaves the status line without any program text, not even the line break.
    EXPECT_EQ(meta(*w, "infotext"), "Working Microcontroller");
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, PORT[2]), LAMP_ON);

    // An invalid piece reports itself.
    program_code(*w, "after(0,\"bad()\")");
    w->run("step 0.2");
    // The program itself is valid, as after does not look into the piece; the error appears once
    // the piece runs, under its own message.
    EXPECT_EQ(meta(*w, "infotext"), "Code in after() not valid!");
}

TEST(Microcontroller, ReprogrammingCancelsATimedPiece) {
    auto w = chip("A");
    program_code(*w, "after(1,\"on(C)\")");
    // The id of the waiting piece is kept in the node, where a later programming replaces it.
    int first = w->server().get_meta(AT).get_int("afterid");
    EXPECT_GT(first, 0);
    program_code(*w, "after(1,\"on(D)\")");
    int second = w->server().get_meta(AT).get_int("afterid");
    EXPECT_GT(second, first) << "ids never repeat";
    w->run("step 1.5");
    // C stays off although its second has passed too: its piece carries the replaced id.
    EXPECT_EQ(name_at(*w, AT), MC + "1000") << "only the latest piece fires";
    program_code(*w, "after(1,\"on(B)\")");
    // The empty program schedules nothing, so the piece for B is left without a valid id.
    program_code(*w, "");
    w->run("step 1.5");
    EXPECT_EQ(name_at(*w, AT), MC + "0000");
    EXPECT_EQ(w->server().get_meta(AT).get_int("afterid"), 0);
}

TEST(Microcontroller, DiggingSwitchesItsOutputsOffAndGivesTheItemBack) {
    auto w = chip("A");
    program_code(*w, "on(B,C)");
    w->run("step 0.3");
    ASSERT_EQ(name_at(*w, PORT[2]), LAMP_ON);
    // The position is AT. The lamps can go out only if digging also reports the driven ports as
    // off.
    w->run("dig sam 0 1 0\nstep 0.3");
    EXPECT_EQ(name_at(*w, AT), "air");
    EXPECT_EQ(name_at(*w, PORT[2]), LAMP);
    EXPECT_EQ(name_at(*w, PORT[1]), LAMP);
    // Whatever its outputs were, the chip drops as the all-off item, so dug chips do not differ by
    // state.
    EXPECT_EQ(drop_of(*w, MC + "0110"), MC + "0000");
}

TEST(Microcontroller, OverheatRemovesItAndDropsOneItem) {
    auto w = chip("A");
    program_code(*w, "on(C)");
    w->run("step 0.3");
    ASSERT_EQ(name_at(*w, PORT[2]), LAMP_ON);
    // Lets the activity of the setup cool down, so the count below starts from nothing.
    w->run("step 1.5");
    // Programming does not cool it: twenty within a second destroy it.
    for (int i = 0; i < 19; ++i) program_code(*w, "on(C)");
    // Nineteen must still be survived; together with the next one this pins the limit at exactly
    // twenty.
    ASSERT_EQ(name_at(*w, AT), MC + "0100");
    program_code(*w, "on(C)");
    EXPECT_EQ(name_at(*w, AT), "air");
    int items = 0;
    // Each output line that names an item adds one, so a second drop would show as 2.
    for (const auto& line : w->run("objects 0 1 0 1")) items += line.find("__builtin:item") != std::string::npos;
    EXPECT_EQ(items, 1);
    w->run("step 0.5");
    // The lamp goes out after overheating just as after digging.
    EXPECT_EQ(name_at(*w, PORT[2]), LAMP);
}

TEST(Microcontroller, HostileProgramsEndWithAnError) {
    auto w = chip("A");
    std::string deep;
    // Six characters 3000 times is far beyond CODE_MAX, so the length check ends it before any
    // nesting is followed.
    for (int i = 0; i < 3000; ++i) deep += "if(!A)";
    // The causes differ: the first two are too long, the delay exceeds AFTER_MAX, the
    // 3000-character result would pass EEPROM_MAX, and the brackets stay in the condition, which
    // then is neither 0 nor 1.
    const std::string programs[] = {
        std::string(20000, 'x'),
        deep + "on(C)",
        "after(99999999999999999999999999999999,\"on(C)\")",
        "sbi(1," + std::string(3000, '1') + ")",
        "if(" + std::string(1500, '(') + "A" + std::string(1500, ')') + ")on(C);",
    };
    for (const auto& p : programs) {
        program_code(*w, p);
        // rfind starting at 0 tests for a prefix without searching the long text.
        EXPECT_EQ(meta(*w, "infotext").rfind("Code not valid!\n", 0), 0u) << p.substr(0, 40);
        w->run("step 0.1");
    }
    // The server kept stepping and the chip still works.
    w->run("step 2");
    // After the cooling pause a normal program has to work again on the same chip.
    program_code(*w, "on(C)");
    EXPECT_EQ(name_at(*w, AT), MC + "0100");
}

TEST(Microcontroller, RecipeAndLoadOrder) {
    auto w = world(packages());
    const std::string si = "duroruze_materials:silicon", wire = "duroruze:wire_00000000_off";
    // The nine entries fill the grid row by row, the last one empty, and one craft gives two
    // chips.
    EXPECT_EQ(craft(*w, {si, si, wire, si, si, wire, wire, wire, ""}), MC + "0000 2");
    auto order = w->server().package_names();
    auto at = std::find(order.begin(), order.end(), "duroruze_microcontroller");
    ASSERT_NE(at, order.end());
    auto controller = std::find(order.begin(), order.end(), "duroruze_doridovadadez");
    // The order matters only where that package is loaded at all.
    if (controller != order.end()) {
        EXPECT_LT(controller, at) << "loads after the programmable controller";
    }
}
