// The restricted library. Stock functions are used only where their cost is bounded by
// their arguments, and then charged for it; repetition, formatting and the pattern functions
// are checked against the memory cap before they build anything.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lualib.h>
}

#include "engine/script/sandbox_internal.h"

namespace tv::script {

namespace {

// Bytes of string arguments per charged step, and table elements per step.
constexpr std::size_t BYTES_PER_STEP = 8;
constexpr std::size_t ELEMENTS_PER_STEP = 4;

std::uint64_t argument_cost(lua_State* L, bool sorting) {
    std::uint64_t cost = 1;
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        const int t = lua_type(L, i);
        if (t == LUA_TSTRING) {
            cost += lua_objlen(L, i) / BYTES_PER_STEP;
        } else if (t == LUA_TTABLE) {
            const std::uint64_t len = lua_objlen(L, i);
            // A sort compares about n log n times, each costing a few instructions' worth.
            std::uint64_t factor = 1;
            if (sorting)
                for (std::uint64_t m = len; m > 1; m >>= 1) factor += ELEMENTS_PER_STEP;
            cost += len * factor / ELEMENTS_PER_STEP;
        }
    }
    return cost;
}

// A stock function (upvalue 1) called after charging for the size of its arguments.
int charged_call(lua_State* L, bool sorting) {
    charge(L, argument_cost(L, sorting));
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}
int charged(lua_State* L) { return charged_call(L, false); }
int charged_sort(lua_State* L) { return charged_call(L, true); }

// maxn walks the keyed part too, which the array length does not measure: charge as it goes.
int sandbox_maxn(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_Number max = 0;
    std::uint64_t seen = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            const lua_Number v = lua_tonumber(L, -1);
            if (v > max) max = v;
        }
        if (++seen % ELEMENTS_PER_STEP == 0) charge(L, 1);
    }
    lua_pushnumber(L, max);
    return 1;
}

int sandbox_tostring(lua_State* L) {
    luaL_checkany(L, 1);
    switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
        lua_pushvalue(L, 1);
        lua_tostring(L, -1);
        break;
    case LUA_TSTRING: lua_pushvalue(L, 1); break;
    case LUA_TBOOLEAN: lua_pushstring(L, lua_toboolean(L, 1) ? "true" : "false"); break;
    case LUA_TNIL: lua_pushliteral(L, "nil"); break;
    // No address: it would tell a program about the host's memory.
    default: lua_pushstring(L, lua_typename(L, lua_type(L, 1))); break;
    }
    return 1;
}

int sandbox_tonumber(lua_State* L) {
    const int base = luaL_optint(L, 2, 10);
    if (base == 10) {
        luaL_checkany(L, 1);
        if (lua_isnumber(L, 1)) {
            lua_pushnumber(L, lua_tonumber(L, 1));
            return 1;
        }
    } else {
        const char* s1 = luaL_checkstring(L, 1);
        luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
        char* s2 = nullptr;
        const unsigned long n = std::strtoul(s1, &s2, base);
        if (s1 != s2) {
            while (std::isspace(static_cast<unsigned char>(*s2))) ++s2;
            if (*s2 == '\0') {
                lua_pushnumber(L, lua_Number(n));
                return 1;
            }
        }
    }
    lua_pushnil(L);
    return 1;
}

int sandbox_rep(lua_State* L) {
    std::size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const lua_Number n = luaL_checknumber(L, 2);
    if (!(n >= 1) || len == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    const double total = std::floor(n) * double(len);
    if (total > double(memory_left(*state_of(L)))) reserve(L, SIZE_MAX);
    const auto size = std::size_t(total);
    reserve(L, size);
    charge(L, 1 + size / (BYTES_PER_STEP * 4));
    auto* buf = static_cast<char*>(lua_newuserdata(L, size));
    std::memcpy(buf, s, len);
    for (std::size_t done = len; done < size;) {
        const std::size_t step = done < size - done ? done : size - done;
        std::memcpy(buf + done, buf, step);
        done += step;
    }
    lua_pushlstring(L, buf, size);
    return 1;
}

// string.format after a bound on its result is checked against the cap: each directive
// yields at most its argument's length (four times that quoted) or a short number.
int sandbox_format(lua_State* L) {
    std::size_t flen = 0;
    const char* f = luaL_checklstring(L, 1, &flen);
    std::size_t bound = flen;
    int arg = 1;
    for (std::size_t i = 0; i < flen; ++i) {
        if (f[i] != '%') continue;
        if (++i < flen && f[i] == '%') continue;
        while (i < flen && std::strchr("-+ #0123456789.", f[i])) ++i;
        if (i >= flen) break;
        ++arg;
        const char c = f[i];
        const bool text = lua_type(L, arg) == LUA_TSTRING;
        const std::size_t len = text ? lua_objlen(L, arg) : 0;
        if (c == 's') bound += (text ? len : 0) + 128;
        else if (c == 'q') bound += (text ? 4 * len : 0) + 130;
        else bound += 512;
    }
    reserve(L, bound);
    return charged(L);
}

void copy_field(lua_State* L, int from, int to, const char* name) {
    lua_getfield(L, from, name);
    lua_setfield(L, to, name);
}

void wrap_field(lua_State* L, int from, int to, const char* name, lua_CFunction wrapper) {
    lua_getfield(L, from, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, to, name);
}

// Opens a stock library into the state's own (unreachable) globals and leaves its table on
// the stack.
void stock(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_call(L, 0, 0);
    lua_getglobal(L, name);
    lua_pushnil(L);
    lua_setglobal(L, name);
}

}  // namespace

void open_library(lua_State* L, int env, unsigned libraries) {
    lua_checkstack(L, 16);
    if (libraries & lib_tostring) {
        lua_pushcfunction(L, sandbox_tostring);
        lua_setfield(L, env, "tostring");
    }
    if (libraries & lib_tonumber) {
        lua_pushcfunction(L, sandbox_tonumber);
        lua_setfield(L, env, "tonumber");
    }
    if (libraries & lib_string) {
        stock(L, luaopen_string, "string");
        const int from = lua_gettop(L);
        lua_createtable(L, 0, 13);
        const int to = lua_gettop(L);
        for (const char* name : {"byte", "char", "len", "lower", "upper", "reverse", "sub"})
            wrap_field(L, from, to, name, charged);
        wrap_field(L, from, to, "format", sandbox_format);
        lua_pushcfunction(L, sandbox_rep);
        lua_setfield(L, to, "rep");
        lua_pushcfunction(L, pattern_find);
        lua_setfield(L, to, "find");
        lua_pushcfunction(L, pattern_match);
        lua_setfield(L, to, "match");
        lua_pushcfunction(L, pattern_gmatch);
        lua_setfield(L, to, "gmatch");
        lua_pushcfunction(L, pattern_gsub);
        lua_setfield(L, to, "gsub");
        // Method calls on texts reach this table and nothing else.
        lua_pushliteral(L, "");
        lua_createtable(L, 0, 1);
        lua_pushvalue(L, to);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
        lua_setfield(L, env, "string");
        lua_pop(L, 1);
    } else {
        lua_pushliteral(L, "");
        lua_pushnil(L);
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
    }
    if (libraries & lib_math) {
        stock(L, luaopen_math, "math");
        const int from = lua_gettop(L);
        lua_createtable(L, 0, 29);
        const int to = lua_gettop(L);
        for (const char* name : {"abs", "acos", "asin", "atan", "atan2", "ceil", "cos", "cosh", "deg", "exp",
                                 "floor", "fmod", "frexp", "huge", "ldexp", "log", "log10", "max", "min", "modf",
                                 "pi", "pow", "rad", "random", "sin", "sinh", "sqrt", "tan", "tanh"})
            copy_field(L, from, to, name);
        lua_setfield(L, env, "math");
        lua_pop(L, 1);
    }
    if (libraries & lib_table) {
        stock(L, luaopen_table, "table");
        const int from = lua_gettop(L);
        lua_createtable(L, 0, 4);
        const int to = lua_gettop(L);
        wrap_field(L, from, to, "insert", charged);
        wrap_field(L, from, to, "remove", charged);
        lua_pushcfunction(L, sandbox_maxn);
        lua_setfield(L, to, "maxn");
        wrap_field(L, from, to, "sort", charged_sort);
        lua_setfield(L, env, "table");
        lua_pop(L, 1);
    }
}

}  // namespace tv::script
