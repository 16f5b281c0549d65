/*
 * Drives the sandbox through the public Run interface and checks what a caller can observe: error
 * texts, values read back, call counts, peak memory and elapsed time. The tests follow the order a
 * caller must keep: set limits, add libraries, values and host functions, run or compile and call
 * once, then read results. Small programs go through run_all and result_of, while the hostile ones
 * build a Run directly, mostly to choose limits or to ask it for its counters. Hostile cases check
 * both that a program is stopped and that it stops promptly. The data tests cover the way in
 * through set and the way out through get, with shared and cyclic tables.
 */
#include "engine/script/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace tv::script {
namespace {

// Less memory and fewer instructions than the defaults, so a runaway program here ends sooner, but
// two seconds instead of one so a slow machine does not fail an ordinary test.
Limits test_limits() {
    Limits l;
    l.memory = 4u << 20;
    l.instructions = 2'000'000;
    l.seconds = 2.0;
    return l;
}

// Runs a program with the whole library; returns its error text ("" on success).
std::string run_all(const std::string& program, Data* out = nullptr, const char* read = "r") {
    script::Run run(test_limits());
    run.open(lib_all);
    std::string e = run.run(program, "prog");
    // Read even when the run failed, so a caller can look at what the program had assigned by
    // then.
    if (out) *out = run.get(read);
    return e;
}

// For programs that must succeed. The check is an EXPECT because an ASSERT returns without a value
// and cannot be used in a function that returns one; after a failure the caller still receives
// whatever r held.
Datum result_of(const std::string& program) {
    Data d;
    const std::string e = run_all(program, &d);
    EXPECT_EQ(e, "") << program;
    return d.item();
}

TEST(SandboxRun, GlobalsLandInTheEnvironment) {
    script::Run run(test_limits());
    run.set("x", Datum::of(20));
    EXPECT_EQ(run.run("y = x + 1", "prog"), "");
    EXPECT_EQ(run.get("y").item(), Datum::of(21));
    // A second run is refused with an error text, even though the first succeeded; each program
    // needs a new Run.
    EXPECT_EQ(run.run("y = 5", "prog"), "a run's state is used only once");
}

TEST(SandboxRun, CompileAndRuntimeErrorsAreTheInterpretersText) {
    EXPECT_EQ(run_all("x = = 1"), "prog:1: unexpected symbol near '='");
    EXPECT_EQ(run_all("\n\nlocal a = nil + 1"), "prog:3: attempt to perform arithmetic on a nil value");
    // The escape byte followed by "Lua" is the signature that opens a precompiled chunk. It is
    // refused with a message of its own, which carries no chunk name.
    EXPECT_EQ(run_all("\x1bLua"), "binary chunks are not accepted");
}

TEST(SandboxRun, DeniedNamesAreNotReachable) {
    const char* names[] = {"load", "loadstring", "dofile", "require", "debug", "io", "os", "package",
                           "getmetatable", "setmetatable", "getfenv", "setfenv", "rawget", "rawset",
                           "rawequal", "collectgarbage", "newproxy", "pcall", "xpcall", "_G", "coroutine",
                           "module", "loadfile", "print", "error", "next", "pairs", "unpack", "select"};
    for (const char* n : names) {
        // A global the environment lacks reads as nil, so comparing with nil tests for absence
        // without raising an error.
        EXPECT_EQ(result_of(std::string("r = ") + n + " == nil").boolean, true) << n;
    }
    // Strings find their methods through a metatable, a second way into the string library. Both
    // ways must lack dump, and the next check shows that both lead to the same rep function.
    EXPECT_EQ(result_of("r = string.dump == nil and ('').dump == nil").boolean, true);
    EXPECT_EQ(result_of("r = ('').rep == string.rep").boolean, true);
}

// The stock tostring writes a table or function as its type and an address. Here only the type
// name may appear, so a program learns nothing about memory layout; plain values keep their usual
// text.
TEST(SandboxRun, ToStringGivesNoAddress) {
    EXPECT_EQ(result_of("r = tostring(tostring)").text, "function");
    EXPECT_EQ(result_of("r = tostring({})").text, "table");
    EXPECT_EQ(result_of("r = tostring(1.5) .. tostring(nil) .. tostring(true)").text, "1.5niltrue");
}

TEST(SandboxRun, RepIsCheckedAgainstTheCapBeforeBuilding) {
    // 2^30 copies of one byte would need 1 GiB under a 4 MiB cap. The count 1e300 fits no integer
    // type, so the size check has to refuse it without wrapping round to a small number.
    for (const char* p : {"r = ('').rep('x', 2^30)", "r = string.rep('x', 2^30)", "r = string.rep('xy', 1e300)"}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(run_all(p).find("memory limit exceeded"), std::string::npos) << p;
        // A quick answer shows that the size was judged up front, not discovered by filling
        // memory.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0) << p;
    }
    EXPECT_EQ(result_of("r = string.rep('ab', 3)").text, "ababab");
    // Any number of copies of an empty text is zero bytes, so this must succeed, and without
    // spending the budget on 2^30 empty steps.
    EXPECT_EQ(result_of("r = string.rep('', 2^30)").text, "");
}

// Uses the steady clock, so a change of the system time during a test cannot distort the
// measurement.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Hostile programs under the default limits: each ends in an error or a cap, promptly, and
// the process goes on to the next.
TEST(SandboxHostile, EachEndsInAnErrorOrACap) {
    // expect is a fragment searched for in the error text. The looser "limit exceeded" accepts any
    // of the limits, for programs where the one reached first may depend on the machine.
    struct Case { const char* what; std::string program; const char* expect; };
    // The pattern cases aim at backtracking: forty lazy items over forty letters can share them
    // out in C(80,40) ways, about 10^23, before the final 'b' is known to fail. In the case with
    // gsub as its own callback, the inner call receives only the captured text and no pattern,
    // hence "bad argument". The three texts given to format make 18,000,000 bytes, over the
    // 16,777,216 allowed, though one alone fits.
    const Case cases[] = {
        {"a million optional items", "local s = string.rep('a', 1e6) r = string.find(s, string.rep('a?', 1e6))",
         "pattern too complex"},
        {"a million optional items, gsub", "r = string.gsub(string.rep('a', 1e5), string.rep('a?', 1e5), '')",
         "pattern too complex"},
        {"lazy items failing at the end", "r = string.find(string.rep('a', 40), string.rep('a-', 40) .. 'b')",
         "limit exceeded"},
        {"greedy items failing at the end", "r = string.match(string.rep('a', 40), string.rep('a*', 40) .. 'b')",
         "limit exceeded"},
        {"gmatch of a lazy pattern", "for x in string.gmatch(string.rep('a', 40), string.rep('a-', 40) .. 'b') do end",
         "limit exceeded"},
        {"nested tables in the source", "r = " + std::string(100000, '{') + std::string(100000, '}'),
         "too many syntax levels"},
        {"deep calls", "local function f(n) return 1 + f(n + 1) end f(1)", "stack overflow"},
        {"endless tail calls through a table of itself", "local t = {} t.f = function() return t.f() end t.f()",
         "limit exceeded"},
        {"endless loop", "while true do end", "limit exceeded"},
        {"a gsub whose callback calls gsub", "local function g() return (string.gsub('aaaa', 'a', g)) end g()",
         "stack overflow"},
        {"a gsub whose callback is gsub", "r = string.gsub(string.rep('a', 1e6), '(a)', string.gsub)",
         "bad argument"},
        {"tables until the memory runs out", "local t = {} local i = 0 while true do i = i + 1 t[i] = {i} end",
         "memory limit exceeded"},
        {"doubling a text", "local s = 'x' while true do s = s .. s end", "memory limit exceeded"},
        {"gsub building a huge text", "r = string.gsub(string.rep('a', 1e6), 'a', string.rep('b', 100))",
         "memory limit exceeded"},
        {"format of a huge text", "local s = string.rep('x', 6e6) r = string.format('%s%s%s', s, s, s)",
         "memory limit exceeded"},
        {"quoted huge text", "local s = string.rep('\\n', 3e6) r = string.format('%q', s)", "memory limit exceeded"},
        // Garbage is collected before it reaches the cap: the budget ends this one.
        {"upper of a text in a loop", "local s = string.rep('x', 4e6) while true do local u = s:upper() end",
         "limit exceeded"},
        {"concatenation in a loop", "local s = string.rep('x', 2e6) while true do local u = s .. s end",
         "limit exceeded"},
        {"sorting a big table in a loop",
         "local t = {} for i = 1, 2e5 do t[i] = -i end while true do table.sort(t) end", "limit exceeded"},
        {"maxn of a big table in a loop",
         "local t = {} for i = 1, 2e5 do t['k' .. i] = i end while true do table.maxn(t) end", "limit exceeded"},
        {"plain find of a long needle", "local s = string.rep('a', 4e6) local p = string.rep('a', 2e6) .. 'b' "
         "while true do string.find(s, p, 1, true) end", "limit exceeded"},
        {"byte of a whole long text", "r = string.byte(string.rep('a', 1e6), 1, -1)", "string slice too long"},
        {"dump through a text", "r = ('').dump(tostring)", "attempt to call field 'dump'"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        script::Run run;
        run.open(lib_all);
        const std::string e = run.run(c.program, "prog");
        const double took = seconds_since(start);
        // A program that ends without an error fails here too, since an empty text contains none
        // of the fragments.
        EXPECT_NE(e.find(c.expect), std::string::npos) << c.what << ": " << e;
        EXPECT_LT(took, run.limits().seconds + 10.0) << c.what;  // ends: no hang (a loaded machine is slow)
        // The cap is not enforced while host code runs, but these programs are given no host
        // functions, so the peak must stay within it.
        EXPECT_LE(run.memory_peak(), run.limits().memory) << c.what;
    }
}

TEST(SandboxHostile, TheDeadlineHoldsWhereTheBudgetDoesNot) {
    Limits l;
    // A budget of 10^12 instructions cannot be spent in a tenth of a second, which leaves the
    // clock as the only limit that can end these programs.
    l.instructions = 1'000'000'000'000;
    l.seconds = 0.1;
    // The find is a single library call, during which Lua's instruction hook does not fire. It
    // ends in time only if the matcher checks the deadline as it works.
    const char* programs[] = {
        "while true do end",
        "r = string.find(string.rep('a', 60), string.rep('a-', 60) .. 'b')",
        "local s = string.rep('x', 2e6) while true do local u = s .. s end",
    };
    for (const char* p : programs) {
        const auto start = std::chrono::steady_clock::now();
        script::Run run(l);
        run.open(lib_all);
        EXPECT_NE(run.run(p, "prog").find("time limit exceeded"), std::string::npos) << p;
        EXPECT_LT(seconds_since(start), 10.0) << p;  // ends: no hang (a loaded machine is slow)
    }
}

TEST(SandboxHostile, OddLimitsStillHold) {
    Limits l;
    // Far beyond what a clock's time point can hold. It must act as a distant deadline and not
    // overflow into one already past, so the instruction limit is the one reported.
    l.seconds = 1e300;
    l.instructions = 100'000;
    script::Run far(l);
    EXPECT_NE(far.run("while true do end", "prog").find("instruction limit exceeded"), std::string::npos);
    // The budget of 100,000 from above still applies, so the time error has to arrive before that
    // many instructions are spent. A NaN deadline therefore ends the run early instead of never
    // expiring.
    l.seconds = std::nan("");
    script::Run none(l);
    EXPECT_NE(none.run("while true do end", "prog").find("time limit exceeded"), std::string::npos);
    l = Limits{};
    // With no memory at all the Run can still be constructed; the failure arrives as the error
    // text of run, not as an exception.
    l.memory = 0;
    script::Run empty(l);
    EXPECT_NE(empty.run("local t = {1, 2, 3}", "prog").find("memory limit exceeded"), std::string::npos);
}

TEST(SandboxHostile, GsubOverAMillionMatchesCallingAHostFunction) {
    const auto start = std::chrono::steady_clock::now();
    script::Run run;
    run.open(lib_all);
    run.add_function("count", [](HostCall&) {});
    // select is absent from the environment, so the left side is true and gsub runs. Were it
    // present, r would be false, count would never be called and the check on calls would fail. A
    // callback that returns nothing keeps the matched text.
    const std::string e = run.run("r = select == nil and string.gsub(string.rep('a', 1e6), 'a', count)", "prog");
    // Finishing and being stopped are both accepted, because a million host calls may or may not
    // fit the limits on a given machine.
    EXPECT_TRUE(e.empty() || e.find("limit exceeded") != std::string::npos) << e;
    EXPECT_GT(run.calls("count"), 1000u);
    EXPECT_LT(seconds_since(start), run.limits().seconds + 10.0);
}

TEST(SandboxHostile, SlowHostFunctionsMeetTheDeadline) {
    Limits l;
    l.seconds = 0.1;
    script::Run run(l);
    // Sleeping spends no instructions, so only the deadline check before each host call can end
    // this loop. Five calls of 20 ms use up the 0.1 s, and the bound of 8 leaves a little slack.
    run.add_function("slow", [](HostCall&) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(run.run("while true do slow() end", "prog").find("time limit exceeded"), std::string::npos);
    EXPECT_LT(seconds_since(start), 10.0);
    EXPECT_LE(run.calls("slow"), 8u);
}

TEST(SandboxHostile, HandingBigTablesToTheHostIsCharged) {
    Limits l;
    l.instructions = 200'000;
    l.seconds = 60;  // the count is what this checks, not the clock of a loaded machine
    script::Run run(l);
    run.add_function("take", [](HostCall&) {});
    // The loops alone take far fewer than 200,000 instructions, so the limit is reached only if
    // reading the argument is charged by its size. At one step for each of the 10,000 entries,
    // about twenty calls would spend the whole budget, well under the bound of 100.
    const std::string e = run.run("local t = {} for i = 1, 10000 do t[i] = i end for i = 1, 1000 do take(t) end", "prog");
    EXPECT_NE(e.find("instruction limit exceeded"), std::string::npos) << e;
    EXPECT_LT(run.calls("take"), 100u);
}

TEST(SandboxHost, ArgumentsResultsAndErrors) {
    script::Run run;
    run.open(lib_tostring);
    std::vector<std::string> seen;
    run.add_function("put", [&](HostCall& c) {
        const Data& a = c.args;
        // An ASSERT inside the lambda leaves only this callback, not the test, but that is enough
        // to keep the indexing below within range.
        ASSERT_EQ(a.items.size(), 3u);
        EXPECT_EQ(a.items[0], Datum::of("x"));
        // The same table twice is one table.
        EXPECT_EQ(a.items[1].kind, Datum::Kind::table);
        EXPECT_EQ(a.items[1], a.items[2]);
        EXPECT_EQ(a.field(a.items[1], "n"), Datum::of(3));
        seen.push_back(std::to_string(c.call));
        c.results.items.push_back(Datum::of(c.call == 1 ? "first" : "again"));
        // The table is made in results, because a table datum is an index into the Data that holds
        // it; one taken from args would name a different table here.
        const Datum t = c.results.new_table();
        c.results.set(t, Datum::of(1), Datum::of(true));
        c.results.items.push_back(t);
    });
    run.add_function("refuse", [](HostCall&) { throw HostError("not today"); });
    const std::string e = run.run("local t = {n = 3}\n"
                                  "a, b = put('x', t, t)\n"
                                  "c = put('x', t, t)\n"
                                  "d = b[1]\n"
                                  "refuse()\n"
                                  "e = 1\n",
                                  "prog");
    EXPECT_EQ(e, "prog:5: not today");
    // Values assigned before the error stay readable after it, while e, assigned on the line after
    // the failing call, is nil.
    EXPECT_EQ(run.get("a").item(), Datum::of("first"));
    // Only the first of the two results is kept by this assignment, and c.call was 2 by then, so
    // the text is "again".
    EXPECT_EQ(run.get("c").item(), Datum::of("again"));
    EXPECT_EQ(run.get("d").item(), Datum::of(true));
    EXPECT_TRUE(run.get("e").item().is_nil());
    EXPECT_EQ(run.calls("put"), 2u);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(SandboxData, ReadBackKeepsSharingAndCyclesAndLeavesFunctionsOut) {
    script::Run run;
    run.open(lib_all);
    ASSERT_EQ(run.run("r = {1, 'two', true, x = 1.5}\n"
                      "r.self = r\n"
                      "local s = {9}\n"
                      "r.a = s r.b = s\n"
                      "r.f = tostring r[tostring] = 1\n"
                      "r[s] = 'key'\n"
                      "deep = {} for i = 1, 100000 do deep = {deep} end\n",
                      "prog"),
              "");
    const Data d = run.get("r");
    const Datum& r = d.item();
    ASSERT_EQ(r.kind, Datum::Kind::table);
    // Only r and s are tables. The self reference and the three uses of s add none, because a
    // table met again gets the index it already has.
    EXPECT_EQ(d.tables.size(), 2u);
    // Ten entries were assigned; the one with a function as its value and the one with a function
    // as its key are dropped.
    EXPECT_EQ(d.tables[r.table].size(), 8u);  // 1 2 3 x self a b [s]
    EXPECT_EQ(d.field(r, Datum::of(1)), Datum::of(1));
    EXPECT_EQ(d.field(r, Datum::of(2)), Datum::of("two"));
    EXPECT_EQ(d.field(r, "self"), r);
    EXPECT_EQ(d.field(r, "a"), d.field(r, "b"));
    // A table can serve as a key here: looking it up compares table indices, so the datum found
    // under "a" also finds the entry stored under [s].
    EXPECT_EQ(d.field(r, d.field(r, "a")), Datum::of("key"));
    EXPECT_TRUE(d.field(r, "f").is_nil());
    // Read on its own a function is reported as other, unlike inside a table, where its entry
    // disappears.
    EXPECT_EQ(run.get("tostring").item().kind, Datum::Kind::other);
    EXPECT_TRUE(run.get("nothing").item().is_nil());
    // A long chain of nested tables reads without deep recursion.
    EXPECT_EQ(run.get("deep").tables.size(), 100001u);
}

TEST(SandboxData, TheHandleReadsTheValueHandedIn) {
    Data mem;
    const Datum t = mem.new_table();
    mem.items.push_back(t);
    script::Run run;
    const auto handed = run.set("mem", mem);
    // The first statement changes the table that was handed in, the second only points the name at
    // a new one. The handle must therefore show a and not b, while reading by name shows the new
    // table.
    ASSERT_EQ(run.run("mem.a = 1 mem = {b = 2}", "prog"), "");
    const Data kept = run.get(handed);
    EXPECT_EQ(kept.field(kept.item(), "a"), Datum::of(1));
    EXPECT_TRUE(kept.field(kept.item(), "b").is_nil());
    const Data now = run.get("mem");
    EXPECT_EQ(now.field(now.item(), "b"), Datum::of(2));
}

// Walks the two-step form through its states. call succeeds only after a successful compile and
// uses the chunk up, so calling too early, twice or after a failed compile gives the same error
// text.
TEST(SandboxRun, CompileThenCall) {
    script::Run run;
    EXPECT_EQ(run.call(), "nothing compiled to run");
    ASSERT_EQ(run.compile("x = 1", "prog"), "");
    EXPECT_TRUE(run.get("x").item().is_nil()) << "compiling runs nothing";
    EXPECT_EQ(run.call(), "");
    EXPECT_EQ(run.get("x").item(), Datum::of(1));
    EXPECT_EQ(run.call(), "nothing compiled to run");
    script::Run bad;
    EXPECT_EQ(bad.compile("x = = 1", "prog"), "prog:1: unexpected symbol near '='");
    EXPECT_EQ(bad.call(), "nothing compiled to run");
}

TEST(SandboxRun, AnEmptyChunkNameNamesTheChunkAfterItsText) {
    script::Run run;
    // Lua's usual form for a chunk loaded from a string: the source itself, quoted, takes the
    // place of a file name.
    EXPECT_EQ(run.run("x = = 1", ""), "[string \"x = = 1\"]:1: unexpected symbol near '='");
}

TEST(SandboxData, SetBuildsTablesAfresh) {
    Data mem;
    const Datum t = mem.new_table();
    // Both tables exist before either is filled, so entries can refer to them in either direction,
    // including the cycle through back.
    const Datum inner = mem.new_table();
    mem.set(t, Datum::of("count"), Datum::of(4));
    mem.set(t, Datum::of("inner"), inner);
    mem.set(t, Datum::of("again"), inner);
    mem.set(inner, Datum::of("back"), t);
    // Lua raises an error when a table is indexed with nil or NaN for writing, so these entries
    // must be skipped for the set to succeed.
    mem.set(t, Datum{}, Datum::of(1));                      // nil key: left out
    mem.set(t, Datum::of(std::nan("")), Datum::of(1));      // NaN key: left out
    mem.items.push_back(t);
    script::Run run;
    run.set("mem", mem);
    // The comparisons test identity, not contents: inner must have been built once and shared, and
    // back must lead to the same outer table.
    ASSERT_EQ(run.run("mem.count = mem.count + 1\nok = mem.inner == mem.again and mem.inner.back == mem", "prog"),
              "");
    EXPECT_EQ(run.get("ok").item(), Datum::of(true));
    const Data back = run.get("mem");
    EXPECT_EQ(back.field(back.item(), "count"), Datum::of(5));
}

}  // namespace
}  // namespace tv::script
