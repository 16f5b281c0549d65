#pragma once
// What the sandbox's own sources share. Code reached from Lua must not hold C++ objects with
// destructors across a call that can raise a Lua error (errors unwind by longjmp).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/script/sandbox.h"

namespace tv::script {

using Clock = std::chrono::steady_clock;

struct Host {
    std::string name;
    HostFunction fn;
    std::uint64_t calls = 0;
};

enum class Stop : std::uint8_t { none, memory, instructions, time };

struct Run::State {
    Limits limits;
    lua_State* L = nullptr;
    std::size_t used = 0;
    std::size_t peak = 0;
    std::size_t used_after_collect = 0;
    int host = 0;            // > 0 while host code runs: the cap is not enforced there
    Stop stop = Stop::none;  // the first limit hit; once set every later check fails too
    std::uint64_t steps = 0;
    std::uint64_t next_clock_check = 0;
    Clock::time_point deadline = Clock::time_point::max();
    int env = LUA_NOREF;
    int chunk = LUA_NOREF;  // compiled, not yet called
    bool ran = false;
    std::vector<std::unique_ptr<Host>> hosts;
};

inline Run::State* state_of(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<Run::State*>(ud);
}

// Charges n steps of work to the run: raises the limit's error once the instruction budget
// is spent or the deadline has passed, and on every later call.
void charge(lua_State* L, std::uint64_t n);
// Raises the memory error unless n more bytes fit under the cap.
void reserve(lua_State* L, std::size_t n);
// Bytes still free under the cap (no limit inside host code).
std::size_t memory_left(const Run::State& s);

// Keeps the cap off while host code runs; construct and destroy outside any raising call.
struct HostSection {
    explicit HostSection(Run::State& s) : s_(s) { ++s_.host; }
    ~HostSection() { --s_.host; }
    HostSection(const HostSection&) = delete;
    HostSection& operator=(const HostSection&) = delete;
private:
    Run::State& s_;
};

// Plain data in and out of a state; both run inside a host section and use a fixed amount
// of the Lua stack whatever the nesting.
Data read_values(lua_State* L, int first, int last);
void push_value(lua_State* L, const Data& d, std::size_t index);

// The restricted library (library.cpp) and the pattern functions (pattern.cpp).
void open_library(lua_State* L, int env, unsigned libraries);
int pattern_find(lua_State* L);
int pattern_match(lua_State* L);
int pattern_gmatch(lua_State* L);
int pattern_gsub(lua_State* L);

}  // namespace tv::script
