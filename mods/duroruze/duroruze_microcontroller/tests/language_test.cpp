// The command language on its own: programs against port and memory states.
#include <gtest/gtest.h>
#include <chrono>
#include <vector>
#include "mods/duroruze/duroruze_microcontroller/src/language.h"

using namespace duroruze_microcontroller;

namespace {

// Stands in for the world: each call is kept in order and nothing is carried out, so a scheduled
// piece is recorded but not run.
struct Recorder : Host {
    std::vector<std::string> printed, stored;
    std::vector<std::pair<double, std::string>> scheduled;
    void print(const std::string& line) override { printed.push_back(line); }
    void store_memory(const std::string& m) override { stored.push_back(m); }
    void schedule(double t, const std::string& code) override { scheduled.emplace_back(t, code); }
};

Ports ports(const std::string& abcd) {
    return {abcd.find('A') != std::string::npos, abcd.find('B') != std::string::npos,
            abcd.find('C') != std::string::npos, abcd.find('D') != std::string::npos};
}

// The reverse of ports(), in fixed order A to D, so results compare as plain text.
std::string names(const Ports& p) {
    std::string s;
    if (p.a) s += 'A';
    if (p.b) s += 'B';
    if (p.c) s += 'C';
    if (p.d) s += 'D';
    return s;
}

// After an invalid run, driven still shows the changes made before the failure.
struct Outcome {
    bool valid;
    std::string driven;
};

// Prepares the program and runs it once. A given memory is both input and output, and it is
// written back after a failed run as well; without one the run starts from fresh cells. Without a
// recorder the host calls are dropped.
Outcome run_with(const std::string& program, const std::string& input, const std::string& driven = "",
                 std::string* memory = nullptr, Recorder* rec = nullptr) {
    Recorder local;
    Recorder& r = rec ? *rec : local;
    RunState st{ports(input), ports(driven), memory ? *memory : fresh_memory()};
    bool ok = run(prepare(program), st, r);
    if (memory) *memory = st.memory;
    return {ok, names(st.driven)};
}

}  // namespace

TEST(Language, ProgramsDriveThePorts) {
    struct Case {
        const char* program;
        const char* input;
        bool valid;
        const char* driven;
    };
    // Programs repeated with other inputs take both branches. In "if(A)on(B);if(C)on(D)>off(D);"
    // with C alone on, the first ";" ends the search for an else, so the run goes on at the second
    // if instead of borrowing its else-part.
    const Case cases[] = {
        {"", "", true, ""},
        {"on(A,C)", "", true, "AC"},
        {"on(X,A)", "", true, "A"},
        {"on(1,Q,)", "", true, ""},
        {"on(A);off(A)", "", true, ""},
        {"on(A);;;on(B)", "", true, "AB"},
        {"blink(A)", "", false, ""},
        {"on(A)x", "", false, "A"},
        {"on(A", "", false, ""},
        // if with and without else, and where the then-part ends
        {"if(A)on(B)", "", false, ""},
        {"if(A)on(B)", "A", true, "B"},
        {"if(A)on(B)>off(B);", "A", true, "B"},
        {"if(A)on(B)>off(B);", "", true, ""},
        {"if(A)on(B);if(C)on(D)>off(D);", "C", true, "D"},
        {"if(A)on(B);if(C)on(D)>off(D);", "A", true, "B"},
        {"if(A)on(B)>on(C);on(D)", "", true, "CD"},
        {"if(A)on(B)>on(C);on(D)", "A", true, "BD"},
        {"if((A))on(B);", "A", false, ""},   // conditions know no brackets
        {"if(A&B)on(C);", "A", true, ""},
        {"if(A", "A", false, ""},
        {"if(2)on(C);", "", false, ""},
        {"if(!!1)on(C);", "", false, ""},
        {"on(A)>on(B)", "", false, "A"},
        // nested conditions: the inner if is counted by both searches
        {"if(A)if(B)on(C)>on(D);>on(A);", "AB", true, "C"},
        {"if(A)if(B)on(C)>on(D);>on(A);", "A", true, "D"},
        {"if(A)if(B)on(C)>on(D);>on(A);", "B", true, "A"},
        // sbi on ports, the presets
        {"sbi(C, A&B) :A and B are inputs, C is output", "AB", true, "C"},
        {"sbi(C, A&B) :A and B are inputs, C is output", "A", true, ""},
        {"sbi(C, A~B) :A and B are inputs, C is output", "A", true, "C"},
        {"sbi(C, A~B) :A and B are inputs, C is output", "AB", true, ""},
        {"sbi(B, !A) :A is input, B is output", "", true, "B"},
        {"sbi(B, !A) :A is input, B is output", "A", true, ""},
        {"sbi(C, !A|!B) :A and B are inputs, C is output", "AB", true, ""},
        {"sbi(C, !A|!B) :A and B are inputs, C is output", "B", true, "C"},
        {"if(A)on(C);if(B)off(C); :A is S (Set), B is R (Reset), C is output", "AB", true, ""},
        {"sbi(A)", "", false, ""},
        {"sbi(A,1,2)", "", false, ""},
        {"sbi(A,#)", "", false, ""},
        // comments end at the first colon outside quotes
        {"print(\"a:b\");on(A):on(B)", "", true, "A"},
    };
    for (const auto& c : cases) {
        Outcome o = run_with(c.program, c.input);
        EXPECT_EQ(o.valid, c.valid) << c.program << " with " << c.input;
        // For an invalid program only the refusal is checked; the driven column of those rows is
        // not compared.
        if (c.valid) {
            EXPECT_EQ(o.driven, c.driven) << c.program << " with " << c.input;
        }
    }
}

// Checks the result text itself, including texts that if would refuse, such as "hello" or the
// empty one.
TEST(Language, ConditionsRewriteTheirText) {
    struct Case {
        const char* condition;
        const char* merged;
        std::optional<std::string> result;
    };
    const std::string none;
    // "0|1~0|1" gives 0 because both equal parts collapse in one round; strict left-to-right
    // evaluation would give 1. An operator in front stays, one at the end is an error. #257 is one
    // past the last fresh cell and reads as empty.
    const Case cases[] = {
        {"A", "A", "1"},
        {"A&B", "A", "0"},
        {"A|B", "A", "1"},
        {"A~B", "AB", "0"},
        {"!A", "", "1"},
        {"!!0", "", "0"},
        {"!!1", "", "!0"},
        {"0|1~0|1", "", "0"},
        {"1=1", "", "1"},
        {"1=0&1", "", "0"},
        {"A=B", "A", "0"},
        {"&1", "", "&1"},
        {"1&", "", std::nullopt},
        {"x&1", "", std::nullopt},
        {"1=", "", std::nullopt},
        {"#1", "", "0"},
        {"#0", "", ""},
        {"#257", "", ""},
        {"#99999999999999999999999", "", ""},
        {"#", "", std::nullopt},
        {"#x", "", std::nullopt},
        {"hello", "", "hello"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.condition, ports(c.merged), fresh_memory()), c.result) << c.condition;
}

TEST(Language, MemoryCells) {
    std::string memory = fresh_memory();
    ASSERT_EQ(memory.size(), 256u);
    Recorder rec;
    // Written and read back in the same run.
    EXPECT_TRUE(run_with("sbi(1,A)if(#1)on(B);", "A", "", &memory, &rec).valid);
    // Cell 1 is the first character: cell numbers start at 1, string positions at 0.
    EXPECT_EQ(memory[0], '1');
    EXPECT_EQ(run_with("if(#1)on(B);", "", "", &memory).driven, "B") << "and in later runs";
    // #12 beside #1: each reference reads its own cell.
    memory = fresh_memory();
    // Position 11 is cell 12, while cell 1 is still 0, so the two references must differ.
    memory[11] = '1';
    EXPECT_EQ(run_with("if(#1&#12)on(C);", "", "", &memory).driven, "");
    memory[0] = '1';
    // Replacing #1 inside #12 as well would leave "1&12" and then "12", which if refuses, so C
    // would stay off.
    EXPECT_EQ(run_with("if(#1&#12)on(C);", "", "", &memory).driven, "C");
    // The longer reference comes first here, so the order of the two does not matter: 1~1 is 0.
    EXPECT_EQ(evaluate("#12~#1", {}, memory), "0");
    // A cell past the end or a target that is no number changes nothing.
    std::string before = fresh_memory();
    memory = before;
    // In turn: past the end, below the first cell, no number, not whole, and hexadecimal, which
    // decimal() does not read. Each is passed over and the run still counts as valid.
    EXPECT_TRUE(run_with("sbi(300,A);sbi(0,1);sbi(x,1);sbi(1.5,1);sbi(0x1,1)", "A", "", &memory).valid);
    EXPECT_EQ(memory, before);
    // 256 is the last fresh cell, and 2.0 is accepted because its value is whole.
    EXPECT_TRUE(run_with("sbi(256,1);sbi(2.0,1)", "", "", &memory).valid);
    EXPECT_EQ(memory.substr(0, 3), "010");
    EXPECT_EQ(memory.back(), '1');
    // A result of several characters makes the memory longer.
    memory = fresh_memory();
    EXPECT_TRUE(run_with("sbi(2,xyz)", "", "", &memory).valid);
    // Three characters took the place of one: 256 - 1 + 3.
    EXPECT_EQ(memory.size(), 258u);
    EXPECT_EQ(memory.substr(0, 5), "0xyz0");
}

TEST(Language, MemoryGrowthStopsAtItsCap) {
    std::string memory = fresh_memory();
    // The row of x has no operator, so evaluate returns all 100 characters as the result.
    std::string program = "sbi(1," + std::string(100, 'x') + ")";
    // Each run adds 99 characters. Seven runs reach 949; the eighth would need 1048 and is
    // refused. The limit of 100 stops the test from looping forever if the cap failed.
    int runs = 0;
    while (run_with(program, "", "", &memory).valid) ASSERT_LT(++runs, 100);
    EXPECT_LE(memory.size(), EEPROM_MAX);
    // The refused write leaves the memory as it was, so its size ends within one step of the cap.
    EXPECT_GT(memory.size(), EEPROM_MAX - 100);
    // Writes that do not grow it still work at the cap.
    EXPECT_TRUE(run_with("sbi(2,1)", "", "", &memory).valid);
    EXPECT_EQ(memory[1], '1');
}

TEST(Language, AnInvalidRunKeepsWhatItDidBeforeTheFailure) {
    Recorder rec;
    std::string memory = fresh_memory();
    // Commands need no ";" between them, since each ends at its own ")". The unknown name stops
    // the run before cell 3 is written.
    Outcome o = run_with("sbi(1,1)sbi(2,1)bad(A)sbi(3,1)", "", "", &memory, &rec);
    EXPECT_FALSE(o.valid);
    EXPECT_EQ(memory.substr(0, 3), "110");
    // The failing command returns before its own store, so two copies arrive and not three.
    ASSERT_EQ(rec.stored.size(), 2u) << "memory is stored after each command";
    EXPECT_EQ(rec.stored.back().substr(0, 3), "110");
}

TEST(Language, PrintJoinsItsItems) {
    Recorder rec;
    EXPECT_TRUE(run_with("print(\"A is \", A, \"!\")", "A", "", nullptr, &rec).valid);
    EXPECT_EQ(rec.printed, std::vector<std::string>{"Ais1!"}) << "blanks inside the quotes are gone";
    rec.printed.clear();
    // "hello" evaluates to itself, which is neither 0 nor 1; the line printed before it stays.
    EXPECT_FALSE(run_with("print(\"x\")print(hello)", "", "", nullptr, &rec).valid);
    EXPECT_EQ(rec.printed, std::vector<std::string>{"x"});
    // Control characters never reach the console line.
    rec.printed.clear();
    // Goes to run directly, without prepare, with every port off.
    RunState st;
    st.memory = fresh_memory();
    // The line break, the escape character and 0x7f are dropped, while "[2J" is printable and
    // stays.
    EXPECT_TRUE(run("print(\"a\nb\x1b[2Jc\x7f\")", st, rec));
    EXPECT_EQ(rec.printed, std::vector<std::string>{"ab[2Jc"});
}

TEST(Language, AfterSchedulesItsPiece) {
    struct Case {
        const char* program;
        bool valid;
        double seconds;
    };
    // 200 itself is allowed and there is no lower limit. Exponents, hexadecimal, inf and nan are
    // no decimal numbers here. In "after(1,on(A))" the list ends at the first ")", which leaves
    // the unquoted text "on(A".
    const Case cases[] = {
        {"after(200,\"on(A)\")", true, 200},   {"after(0,\"on(A)\")", true, 0},
        {"after(-5,\"on(A)\")", true, -5},     {"after(1.5,\"on(A)\")", true, 1.5},
        {"after(201,\"on(A)\")", false, 0},    {"after(200.001,\"on(A)\")", false, 0},
        {"after(1e2,\"on(A)\")", false, 0},    {"after(0x10,\"on(A)\")", false, 0},
        {"after(inf,\"on(A)\")", false, 0},    {"after(nan,\"on(A)\")", false, 0},
        {"after(1,on(A))", false, 0},          {"after(1)", false, 0},
        {"after(,\"on(A)\")", false, 0},
        {"after(-99999999999999999999999999999999999999,\"on(A)\")", true, -1e38},
    };
    for (const auto& c : cases) {
        Recorder rec;
        EXPECT_EQ(run_with(c.program, "", "", nullptr, &rec).valid, c.valid) << c.program;
        if (!c.valid) {
            // A refused delay or piece must not reach the host at all.
            EXPECT_TRUE(rec.scheduled.empty()) << c.program;
            continue;
        }
        ASSERT_EQ(rec.scheduled.size(), 1u) << c.program;
        EXPECT_DOUBLE_EQ(rec.scheduled[0].first, c.seconds) << c.program;
        // The piece arrives without its outer quotes, ready to be run as a program.
        EXPECT_EQ(rec.scheduled[0].second, "on(A)");
    }
    EXPECT_FALSE(decimal(std::string(400, '9')).has_value()) << "too large to be finite";
}

TEST(Language, HostileProgramsEndQuickly) {
    // Hands the text straight to run with all ports off; the programs below contain no blanks, so
    // they need no preparing.
    auto timed = [](const std::string& program) {
        Recorder rec;
        RunState st;
        st.memory = fresh_memory();
        auto t0 = std::chrono::steady_clock::now();
        bool ok = run(program, st, rec);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return std::make_pair(ok, ms);
    };
    std::string deep;
    // A thousand times five characters is past CODE_MAX, so the length check already refuses it.
    for (int i = 0; i < 1000; ++i) deep += "if(A)";
    deep += "on(B)";
    EXPECT_FALSE(timed(deep).first) << "deep nesting without its ends";
    // About 4011 characters, so it fits. The brackets balance, but the condition keeps them and is
    // neither 0 nor 1.
    std::string parens = "if(" + std::string(2000, '(') + "1" + std::string(2000, ')') + ")on(B);";
    EXPECT_FALSE(timed(parens).first);
    std::string chain = "sbi(1,";
    // Equal triples are replaced together, so each round roughly halves the chain instead of
    // taking off one operator.
    for (int i = 0; i < 1300; ++i) chain += "1&";
    chain += "1)";
    EXPECT_TRUE(timed(chain).first);
    std::string refs = "sbi(1,";
    // The numbers repeat after 256, and one round replaces every copy of a reference, so 256
    // rounds cover all 800.
    for (int i = 0; i < 800; ++i) refs += "#" + std::to_string(i % 256 + 1) + "|";
    refs += "0)";
    EXPECT_TRUE(timed(refs).first);
    auto huge = timed(std::string(CODE_MAX + 1, ';'));
    EXPECT_FALSE(huge.first) << "longer than a program may be";
    // Exactly CODE_MAX is still accepted, and a program of nothing but ";" is valid.
    EXPECT_TRUE(timed(std::string(CODE_MAX, ';')).first);
}

TEST(Language, PreparingTheText) {
    EXPECT_EQ(prepare("on( A ,\tB ) : a comment"), "on(A,B)");
    // A colon inside quotes does not start the comment, but the blanks around it are deleted all
    // the same.
    EXPECT_EQ(prepare("print(\"a : b\") : c"), "print(\"a:b\")");
    // The first colon is quoted and stays; the second follows the closing quote and cuts the text.
    EXPECT_EQ(remove_commentary("\"x:\"y:z"), "\"x:\"y");
}
