/*
 * Runs one script in its own Lua state under limits on memory, steps and time, and carries values
 * between C++ and Lua as plain Data. A Run is filled with libraries, values and host functions,
 * then compile loads the source and starts the clock, and call executes the chunk once. The
 * allocator, the count hook and charge all watch the limits and record the first one broken in the
 * shared State. From then on each of them refuses to go on, and error_text turns the recorded
 * reason into the message returned.
 */
#include "engine/script/sandbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/script/sandbox_internal.h"

namespace tv::script {

namespace {

// Instructions between two hook calls: small enough that the deadline is seen promptly,
// large enough that the hook costs little.
constexpr int HOOK_PERIOD = 1000;
// Steps between two looks at the clock.
constexpr std::uint64_t CLOCK_PERIOD = 1000;
// Growing allocations at least this big look at the clock, so that a few instructions that
// move large strings cannot outlast the deadline between two hook calls.
constexpr std::size_t CLOCKED_ALLOCATION = 64u << 10;

const char* stop_text(Stop s) {
    switch (s) {
    case Stop::memory: return "memory limit exceeded";
    case Stop::instructions: return "instruction limit exceeded";
    case Stop::time: return "time limit exceeded";
    case Stop::none: break;
    }
    return "error";
}

// used follows the sizes Lua reports, so every path must keep it exact. With a limit of 1000 and
// 900 in use, growing a block from 50 to 200 asks for 150 more and is refused, and the old block
// stays valid. Shrinking and freeing are not subject to the limit.
void* allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* s = static_cast<Run::State*>(ud);
    if (nsize == 0) {
        std::free(ptr);
        s->used -= osize;
        return nullptr;
    }
    if (nsize > osize && s->host == 0) {
        const std::size_t grow = nsize - osize;
        // After a stop no growth is granted, so a script that catches the error cannot carry on
        // allocating.
        if (s->stop != Stop::none) return nullptr;
        // Testing grow alone first rejects outsized requests before the sum is formed, where they
        // could wrap around.
        if (grow > s->limits.memory || s->used + grow > s->limits.memory) {
            s->stop = Stop::memory;
            return nullptr;
        }
        if (grow >= CLOCKED_ALLOCATION && Clock::now() > s->deadline) {
            s->stop = Stop::time;
            return nullptr;
        }
    }
    void* p = std::realloc(ptr, nsize);
    // Here the system itself is out of memory and stop stays none; error_text reports that case as
    // the memory limit.
    if (!p) return nullptr;
    s->used = s->used - osize + nsize;
    if (s->used > s->peak) s->peak = s->used;
    return p;
}

// The collector of this Lua runs on its own schedule and never when an allocation is
// refused, so garbage alone could reach the cap: near the cap, collect before that happens,
// at most once per eighth of the cap allocated since the last time.
void collect_near_cap(lua_State* L, Run::State& s) {
    const std::size_t cap = s.limits.memory;
    // With a cap of 1000 nothing happens below 750. If a collection leaves 700 in use, the next
    // one waits until 825, so a script whose live data sits near the cap does not collect on every
    // hook call.
    if (s.used < cap / 4 * 3 || s.used < s.used_after_collect + cap / 8) return;
    lua_gc(L, LUA_GCCOLLECT, 0);
    s.used_after_collect = s.used;
}

// A period adds 1000 steps, which is also CLOCK_PERIOD, so each full period looks at the clock.
// charge comes first, so a stopped run does not spend time collecting.
void count_hook(lua_State* L, lua_Debug*) {
    charge(L, HOOK_PERIOD);
    collect_near_cap(L, *state_of(L));
}

[[noreturn]] void fail(lua_State* L, Run::State& s, Stop why) {
    // The first reason is kept, so later failures caused by the stop do not hide what broke the
    // limit.
    if (s.stop == Stop::none) s.stop = why;
    // From here on every instruction fails, so nothing can catch the error and go on.
    lua_sethook(L, count_hook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", stop_text(s.stop));
    std::abort();  // luaL_error does not return
}

int host_trampoline(lua_State* L);

// The host function's C++ side: everything with a destructor lives here, and nothing here
// raises a Lua error. Returns the number of results, or -1 with the message pushed.
int call_host(lua_State* L, Run::State& s, Host& h, Run& run, std::uint64_t& entries) noexcept {
    HostSection section(s);
    try {
        // The call is counted once its arguments are read and before the function runs, so a
        // function that throws still counts.
        HostCall c{run, read_values(L, 1, lua_gettop(L)), {}, ++h.calls};
        // The entries are only added up here. Charging may raise a Lua error, which must wait
        // until the C++ objects of this function are gone.
        for (const auto& t : c.args.tables) entries += t.size();
        h.fn(c);
        const int n = int(c.results.items.size());
        lua_checkstack(L, n + 8);
        // Each push_value builds its own set of tables, so two results that refer to the same
        // table reach the script as two separate tables.
        for (int i = 0; i < n; ++i) push_value(L, c.results, std::size_t(i));
        return n;
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        lua_pushstring(L, "host function failed");
    }
    return -1;
}

int host_trampoline(lua_State* L) {
    // Host functions may be slow: every call looks at the clock.
    state_of(L)->next_clock_check = 0;
    charge(L, 1);
    auto* h = static_cast<Host*>(lua_touserdata(L, lua_upvalueindex(1)));
    auto* run = static_cast<Run*>(lua_touserdata(L, lua_upvalueindex(2)));
    std::uint64_t entries = 0;
    const int n = call_host(L, *state_of(L), *h, *run, entries);
    // Reading the arguments' tables is work too: a loop handing over a big table pays for it.
    if (entries > 0) charge(L, entries / 4);
    // luaL_where gives the position of the script code that called the host function; it is moved
    // below the message and joined to it, so the error reads like one raised by the script.
    if (n < 0) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
        return lua_error(L);
    }
    return n;
}

// Turns a relative index into a fixed one, so it stays right when more is pushed: with five values
// on the stack, -1 becomes 5. Positive and pseudo indices pass through unchanged.
int absolute(lua_State* L, int i) { return i > 0 || i <= LUA_REGISTRYINDEX ? i : lua_gettop(L) + i + 1; }

// Plain datum of the value at i; a new table is added to d and to the bookkeeping tables.
Datum datum_at(lua_State* L, int i, Data& d, int list, int index_of) {
    switch (lua_type(L, i)) {
    case LUA_TBOOLEAN: return Datum::of(bool(lua_toboolean(L, i)));
    case LUA_TNUMBER: return Datum::of(double(lua_tonumber(L, i)));
    // lua_tolstring is called on real strings only. On a number it would change the value in
    // place, and a number key changed that way would confuse lua_next in read_values.
    case LUA_TSTRING: {
        std::size_t len = 0;
        const char* p = lua_tolstring(L, i, &len);
        return Datum::of(std::string(p, len));
    }
    case LUA_TTABLE: {
        lua_pushvalue(L, i);
        lua_rawget(L, index_of);
        // A table met before yields its existing position, so shared tables stay shared and cyclic
        // ones end. index_of maps a table to its position, and list maps the position plus one
        // back to the table.
        if (lua_isnumber(L, -1)) {
            const auto at = std::size_t(lua_tointeger(L, -1));
            lua_pop(L, 1);
            return Datum::table_at(at);
        }
        lua_pop(L, 1);
        const Datum t = d.new_table();
        lua_pushvalue(L, i);
        lua_pushinteger(L, lua_Integer(t.table));
        lua_rawset(L, index_of);
        lua_pushvalue(L, i);
        lua_rawseti(L, list, int(t.table) + 1);
        return t;
    }
    case LUA_TNIL: return {};
    default: {
        Datum d;
        d.kind = Datum::Kind::other;
        return d;
    }
    }
}

// Lua raises an error when a raw store uses nil or NaN as the key, so push_value skips such
// entries.
bool pushable_key(const Datum& k) {
    return !(k.kind == Datum::Kind::nil || k.kind == Datum::Kind::other || (k.kind == Datum::Kind::number && std::isnan(k.number)));
}

void push_datum(lua_State* L, const Datum& v, int list) {
    switch (v.kind) {
    case Datum::Kind::nil:
    case Datum::Kind::other: lua_pushnil(L); break;
    case Datum::Kind::boolean: lua_pushboolean(L, v.boolean); break;
    case Datum::Kind::number: lua_pushnumber(L, v.number); break;
    case Datum::Kind::string: lua_pushlstring(L, v.text.data(), v.text.size()); break;
    case Datum::Kind::table: lua_rawgeti(L, list, int(v.table) + 1); break;
    }
}

}  // namespace

// Tables are equal when their positions are, which means something only within one Data. NaN
// differs from itself, as usual for doubles.
bool operator==(const Datum& a, const Datum& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case Datum::Kind::nil:
    case Datum::Kind::other: return true;
    case Datum::Kind::boolean: return a.boolean == b.boolean;
    case Datum::Kind::number: return a.number == b.number;
    case Datum::Kind::string: return a.text == b.text;
    case Datum::Kind::table: return a.table == b.table;
    }
    return false;
}

// Scans the entries in order and returns the first match. A missing key, a datum that is not a
// table or a position out of range gives a shared nil, so the reference is valid in every case.
const Datum& Data::field(const Datum& table, const Datum& key) const {
    static const Datum nil;
    if (table.kind != Datum::Kind::table || table.table >= tables.size()) return nil;
    for (const auto& e : tables[table.table])
        if (e.key == key) return e.value;
    return nil;
}

const Datum& Data::item(std::size_t i) const {
    static const Datum nil;
    return i < items.size() ? items[i] : nil;
}

// Every kind of work pays through this function, and it does not return once a limit is broken.
// The limit itself may be reached: with 5000 allowed, five hook periods pass and the sixth stops
// the run. Callers must hold no C++ objects with destructors, because the error may jump past
// them.
void charge(lua_State* L, std::uint64_t n) {
    Run::State& s = *state_of(L);
    if (s.stop != Stop::none) fail(L, s, s.stop);
    s.steps += n;
    if (s.steps > s.limits.instructions) fail(L, s, Stop::instructions);
    if (s.steps >= s.next_clock_check) {
        s.next_clock_check = s.steps + CLOCK_PERIOD;
        if (Clock::now() > s.deadline) fail(L, s, Stop::time);
    }
}

std::size_t memory_left(const Run::State& s) {
    if (s.host > 0) return SIZE_MAX;
    // Usage can stand above the cap, since growth is not limited while host is above zero; the
    // comparison keeps the subtraction from wrapping around.
    return s.used >= s.limits.memory ? 0 : s.limits.memory - s.used;
}

// Allocates nothing: it stops the run before a large operation begins, instead of letting it fail
// halfway.
void reserve(lua_State* L, std::size_t n) {
    Run::State& s = *state_of(L);
    if (n > memory_left(s)) fail(L, s, Stop::memory);
}

// Copies stack values into Data that no longer depends on Lua. A function or userdata among the
// items becomes a datum of kind other, so positions are kept, while a table entry holding one is
// left out.
Data read_values(lua_State* L, int first, int last) {
    Data d;
    first = absolute(L, first);
    last = absolute(L, last);
    lua_checkstack(L, 16);
    lua_newtable(L);
    const int list = lua_gettop(L);
    lua_newtable(L);
    const int index_of = lua_gettop(L);
    for (int i = first; i <= last; ++i) d.items.push_back(datum_at(L, i, d, list, index_of));
    // Breadth first through a list of the tables met, so the Lua and C stacks stay flat
    // however deep the nesting.
    for (std::size_t t = 0; t < d.tables.size(); ++t) {
        lua_rawgeti(L, list, int(t) + 1);
        const int table = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            const int kt = lua_type(L, -2), vt = lua_type(L, -1);
            const bool plain = kt != LUA_TFUNCTION && kt != LUA_TUSERDATA && kt != LUA_TTHREAD &&
                               kt != LUA_TLIGHTUSERDATA && vt != LUA_TFUNCTION && vt != LUA_TUSERDATA &&
                               vt != LUA_TTHREAD && vt != LUA_TLIGHTUSERDATA;
            if (plain) {
                // The key is at table + 1 and the value at table + 2. Both are converted before
                // d.tables[t] is looked up, because datum_at may add a table and move the storage;
                // the outer loop uses an index for the same reason.
                Datum k = datum_at(L, table + 1, d, list, index_of);
                Datum v = datum_at(L, table + 2, d, list, index_of);
                d.tables[t].push_back({std::move(k), std::move(v)});
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return d;
}

void push_value(lua_State* L, const Data& d, std::size_t index) {
    lua_checkstack(L, 16);
    lua_createtable(L, int(d.tables.size()), 0);
    const int list = lua_gettop(L);
    // All tables are created empty before any is filled, so an entry may refer to a later table or
    // to its own.
    for (std::size_t t = 0; t < d.tables.size(); ++t) {
        lua_newtable(L);
        lua_rawseti(L, list, int(t) + 1);
    }
    for (std::size_t t = 0; t < d.tables.size(); ++t) {
        lua_rawgeti(L, list, int(t) + 1);
        for (const auto& e : d.tables[t]) {
            if (!pushable_key(e.key)) continue;
            push_datum(L, e.key, list);
            push_datum(L, e.value, list);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    push_datum(L, d.item(index), list);
    // Removing the list leaves exactly one new value on the stack, which the callers rely on.
    lua_remove(L, list);
}

Run::Run(const Limits& limits) : s_(std::make_unique<State>()) {
    s_->limits = limits;
    HostSection section(*s_);
    s_->L = lua_newstate(allocate, s_.get());
    if (!s_->L) throw std::bad_alloc();
    // Collect eagerly: under a hard cap, garbage left for later is memory refused now.
    lua_gc(s_->L, LUA_GCSETPAUSE, 100);
    lua_gc(s_->L, LUA_GCSETSTEPMUL, 400);
    // This table serves as the script's globals. compile makes it the environment of the chunk,
    // and open, set, add_function and get by name work on it through its registry reference.
    lua_newtable(s_->L);
    s_->env = luaL_ref(s_->L, LUA_REGISTRYINDEX);
}

Run::~Run() {
    if (s_->L) {
        // Raising host lifts the limits in allocate, so closing the state is not refused memory
        // after a stop.
        s_->host++;
        lua_close(s_->L);
    }
}

void Run::open(unsigned libraries) {
    HostSection section(*s_);
    lua_rawgeti(s_->L, LUA_REGISTRYINDEX, s_->env);
    open_library(s_->L, lua_gettop(s_->L), libraries);
    lua_settop(s_->L, 0);
}

Run::Handle Run::set(std::string_view name, const Data& data, std::size_t index) {
    HostSection section(*s_);
    lua_State* L = s_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, s_->env);
    lua_pushlstring(L, name.data(), name.size());
    push_value(L, data, index);
    // The copy is for the registry reference. The handle therefore keeps leading to this same
    // table even if the script assigns something else to the name.
    lua_pushvalue(L, -1);
    Handle h{luaL_ref(L, LUA_REGISTRYINDEX)};
    lua_rawset(L, -3);
    lua_settop(L, 0);
    return h;
}

Data Run::get(Handle handle) const {
    HostSection section(*s_);
    lua_State* L = s_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, handle.ref);
    Data d = read_values(L, -1, -1);
    lua_settop(L, 0);
    return d;
}

void Run::set(std::string_view name, const Datum& scalar) {
    Data d;
    d.items.push_back(scalar);
    set(name, d);
}

void Run::add_function(std::string_view name, HostFunction fn) {
    HostSection section(*s_);
    auto h = std::make_unique<Host>();
    h->name = std::string(name);
    h->fn = std::move(fn);
    lua_State* L = s_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, s_->env);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushlightuserdata(L, h.get());
    // The closure holds two raw pointers. The Host stays in place because hosts owns it through a
    // unique_ptr, but the Run must not change its address while the script can call the function.
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, host_trampoline, 2);
    lua_rawset(L, -3);
    lua_settop(L, 0);
    s_->hosts.push_back(std::move(h));
}

namespace {

std::string error_text(lua_State* L, const Run::State& s, int status) {
    std::string error;
    // Raising a limit's error needs memory for its text, which allocate refuses after a stop, so a
    // time or step limit can also arrive here as LUA_ERRMEM. The recorded reason then gives the
    // right message.
    if (status == LUA_ERRMEM) {
        error = stop_text(s.stop == Stop::none ? Stop::memory : s.stop);
    } else if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t len = 0;
        const char* p = lua_tolstring(L, -1, &len);
        error.assign(p, len);
    } else {
        error = "error object is not a text";
    }
    // Callers take an empty string as success, so an empty error text is replaced.
    return error.empty() ? "error" : error;
}

}  // namespace

std::string Run::compile(std::string_view source, std::string_view chunkname) {
    State& s = *s_;
    lua_State* L = s.L;
    if (s.ran) return "a run's state is used only once";
    // Set before the checks below, so a source that is refused also uses up this Run.
    s.ran = true;
    // Lua would read a leading '=' or '@' in the text as the mark of a given name, so such a
    // source gets the name "?".
    if (!source.empty() && (source[0] == '=' || source[0] == '@') && chunkname.empty()) chunkname = "?";
    if (source.size() > s.limits.source)
        return "source text too long (" + std::to_string(source.size()) + " bytes, the limit is " +
               std::to_string(s.limits.source) + ")";
    // Byte 27 opens Lua's precompiled format, which luaL_loadbuffer would otherwise accept as
    // readily as text.
    if (!source.empty() && static_cast<unsigned char>(source[0]) == 27) return "binary chunks are not accepted";

    // Lua names a chunk after its text (shortened) when the name has no '=' or '@'.
    std::string name = chunkname.empty() ? std::string(source) : "=" + std::string(chunkname);
    // A day at most: a larger figure would overflow the clock.
    const double seconds = s.limits.seconds > 0 ? std::min(s.limits.seconds, 86400.0) : 0;
    // The deadline is set once and call does not renew it, so compiling, running and the time
    // between them share it. A limit that is zero, negative or NaN counts as 0 seconds.
    s.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    s.next_clock_check = 0;
    lua_settop(L, 0);
    lua_sethook(L, count_hook, LUA_MASKCOUNT, HOOK_PERIOD);
    const int status = luaL_loadbuffer(L, source.data(), source.size(), name.c_str());
    std::string error;
    if (status == 0) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, s.env);
        lua_setfenv(L, -2);
        // luaL_ref may grow the registry outside a protected call, where a refused allocation
        // would end in Lua's panic function.
        HostSection section(s);
        s.chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        error = error_text(L, s, status);
    }
    lua_sethook(L, nullptr, 0, 0);
    lua_settop(L, 0);
    return error;
}

std::string Run::call() {
    State& s = *s_;
    lua_State* L = s.L;
    if (s.chunk == LUA_NOREF) return "nothing compiled to run";
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.chunk);
    // The reference is dropped before the chunk runs, so a second call finds nothing to run. The
    // copy on the stack keeps the function alive until lua_pcall has finished with it.
    luaL_unref(L, LUA_REGISTRYINDEX, s.chunk);
    s.chunk = LUA_NOREF;
    lua_sethook(L, count_hook, LUA_MASKCOUNT, HOOK_PERIOD);
    const int status = lua_pcall(L, 0, 0, 0);
    std::string error;
    if (status != 0) error = error_text(L, s, status);
    // Removes the hook, including the one per instruction that fail may have installed, so that
    // later access from C++ is not charged.
    lua_sethook(L, nullptr, 0, 0);
    lua_settop(L, 0);
    return error;
}

std::string Run::run(std::string_view source, std::string_view chunkname) {
    std::string error = compile(source, chunkname);
    // The chunk is called only after a clean compile; otherwise the compile error is the result.
    return error.empty() ? call() : error;
}

Data Run::get(std::string_view name) const {
    HostSection section(*s_);
    lua_State* L = s_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, s_->env);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, -2);
    Data d = read_values(L, -1, -1);
    lua_settop(L, 0);
    return d;
}

const Limits& Run::limits() const { return s_->limits; }
// Reports charged steps rather than exact instructions. The hook adds 1000 at a time, so
// instructions after the last full period are not included, while matcher and host call charges
// are.
std::uint64_t Run::instructions_used() const { return s_->steps; }
std::size_t Run::memory_used() const { return s_->used; }
std::size_t Run::memory_peak() const { return s_->peak; }

std::uint64_t Run::calls(std::string_view name) const {
    for (const auto& h : s_->hosts)
        if (h->name == name) return h->calls;
    return 0;
}

}  // namespace tv::script
