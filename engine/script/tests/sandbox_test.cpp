#include "engine/script/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tv::script {
namespace {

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
    if (out) *out = run.get(read);
    return e;
}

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
    EXPECT_EQ(run.run("y = 5", "prog"), "a run's state is used only once");
}

TEST(SandboxRun, CompileAndRuntimeErrorsAreTheInterpretersText) {
    EXPECT_EQ(run_all("x = = 1"), "prog:1: unexpected symbol near '='");
    EXPECT_EQ(run_all("\n\nlocal a = nil + 1"), "prog:3: attempt to perform arithmetic on a nil value");
    EXPECT_EQ(run_all("\x1bLua"), "binary chunks are not accepted");
}

TEST(SandboxRun, DeniedNamesAreNotReachable) {
    const char* names[] = {"load", "loadstring", "dofile", "require", "debug", "io", "os", "package",
                           "getmetatable", "setmetatable", "getfenv", "setfenv", "rawget", "rawset",
                           "rawequal", "collectgarbage", "newproxy", "pcall", "xpcall", "_G", "coroutine",
                           "module", "loadfile", "print", "error", "next", "pairs", "unpack", "select"};
    for (const char* n : names) {
        EXPECT_EQ(result_of(std::string("r = ") + n + " == nil").boolean, true) << n;
    }
    EXPECT_EQ(result_of("r = string.dump == nil and ('').dump == nil").boolean, true);
    EXPECT_EQ(result_of("r = ('').rep == string.rep").boolean, true);
}

TEST(SandboxRun, ToStringGivesNoAddress) {
    EXPECT_EQ(result_of("r = tostring(tostring)").text, "function");
    EXPECT_EQ(result_of("r = tostring({})").text, "table");
    EXPECT_EQ(result_of("r = tostring(1.5) .. tostring(nil) .. tostring(true)").text, "1.5niltrue");
}

TEST(SandboxRun, RepIsCheckedAgainstTheCapBeforeBuilding) {
    for (const char* p : {"r = ('').rep('x', 2^30)", "r = string.rep('x', 2^30)", "r = string.rep('xy', 1e300)"}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(run_all(p).find("memory limit exceeded"), std::string::npos) << p;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0) << p;
    }
    EXPECT_EQ(result_of("r = string.rep('ab', 3)").text, "ababab");
    EXPECT_EQ(result_of("r = string.rep('', 2^30)").text, "");
}

}  // namespace
}  // namespace tv::script
