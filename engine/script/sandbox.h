#pragma once
// The script sandbox: every text a player or an operator writes in the embedded language
// runs here. Each run gets a Lua state of its own, sees only the environment its caller
// built, and is held to its limits by this layer (allocator, instruction hook, deadline,
// source size), never by the program's good manners.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tv::script {

struct Limits {
    std::size_t memory = 16u << 20;          // bytes a run may allocate
    std::uint64_t instructions = 10'000'000; // VM instructions a run may execute
    double seconds = 1.0;                    // wall-clock deadline of a run
    std::size_t source = 256u << 10;         // bytes of source text
};

// ---- Settings files -----------------------------------------------------------------------

enum class ValueType { number, string, boolean };
struct SettingWanted { std::string name; ValueType type; };
using SettingValue = std::variant<double, std::string, bool>;
struct SettingsRead {
    std::map<std::string, SettingValue> values; // the wanted names the file assigned, with the wanted type
    std::string error;                          // empty when the file ran cleanly; else names the file and why
    bool found = false;                         // the file existed and was read
};
// Runs the file's text in an empty environment (none of the library) under the limits and
// reads back the wanted globals. A missing file: found = false, error empty.
SettingsRead run_settings_file(const std::string& path, const std::vector<SettingWanted>& wanted, const Limits& limits = {});
// The same on a text (chunkname names it in errors).
SettingsRead run_settings_text(const std::string& text, const std::string& chunkname, const std::vector<SettingWanted>& wanted, const Limits& limits = {});

// ---- Plain data ---------------------------------------------------------------------------

// A value as plain data. Tables are indices into Data::tables, so a table reached twice is
// one table and cycles end. Functions and other host objects read as `other`, without their
// contents; table entries holding them are left out.
struct Datum {
    enum class Kind : std::uint8_t { nil, boolean, number, string, table, other };
    Kind kind = Kind::nil;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::size_t table = 0;

    static Datum of(bool b) { Datum d; d.kind = Kind::boolean; d.boolean = b; return d; }
    static Datum of(double n) { Datum d; d.kind = Kind::number; d.number = n; return d; }
    static Datum of(int n) { return of(double(n)); }
    static Datum of(std::string s) { Datum d; d.kind = Kind::string; d.text = std::move(s); return d; }
    static Datum of(const char* s) { return of(std::string(s)); }
    static Datum table_at(std::size_t i) { Datum d; d.kind = Kind::table; d.table = i; return d; }
    bool is_nil() const { return kind == Kind::nil; }
    bool truthy() const { return !(kind == Kind::nil || (kind == Kind::boolean && !boolean)); }
    friend bool operator==(const Datum& a, const Datum& b);
};

struct Data {
    struct Entry { Datum key, value; };
    std::vector<std::vector<Entry>> tables;
    std::vector<Datum> items;  // the values read (one global, or a host function's arguments)

    // A new empty table; returns the datum that names it.
    Datum new_table() { tables.emplace_back(); return Datum::table_at(tables.size() - 1); }
    void set(const Datum& table, Datum key, Datum value) { tables.at(table.table).push_back({std::move(key), std::move(value)}); }
    // The value stored under key in a table datum (first match), nil when absent.
    const Datum& field(const Datum& table, const Datum& key) const;
    const Datum& field(const Datum& table, const char* key) const { return field(table, Datum::of(key)); }
    const Datum& item(std::size_t i = 0) const;
};

// ---- Runs ---------------------------------------------------------------------------------

// The restricted library, by name; callers pick what their environment holds.
enum Library : unsigned {
    lib_string = 1u << 0,   // byte char find format gmatch gsub len lower upper match rep reverse sub
    lib_math = 1u << 1,     // the maths functions and constants, no seeding
    lib_table = 1u << 2,    // insert maxn remove sort
    lib_tostring = 1u << 3,
    lib_tonumber = 1u << 4,
    lib_all = 0x1fu,
};

class Run;

// Raised by a host function to end the program with a message.
struct HostError : std::runtime_error { using std::runtime_error::runtime_error; };

struct HostCall {
    Run& run;
    Data args;            // args.items are the arguments, in order
    Data results;         // results.items are returned to the program, in order
    std::uint64_t call;   // 1 for the first call of this function in this run
};
using HostFunction = std::function<void(HostCall&)>;

// One run: a fresh state, an environment, one chunk. Not reusable.
class Run {
public:
    explicit Run(const Limits& limits = {});
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Adds the picked library names to the environment.
    void open(unsigned libraries);
    // env[name] = data.item(index); tables are built afresh in the state. The handle reads
    // back the value handed in, whatever the program later assigns to name.
    struct Handle { int ref = -1; };
    Handle set(std::string_view name, const Data& data, std::size_t index = 0);
    void set(std::string_view name, const Datum& scalar);
    // A host function under name. Each call first checks the budget and the deadline.
    void add_function(std::string_view name, HostFunction fn);

    // Compiles the source (binary chunks refused) and runs it with the environment as its only
    // globals. Returns the error text, or an empty text on success. An empty chunkname names
    // the chunk after its text, as the language does for a loaded string.
    std::string run(std::string_view source, std::string_view chunkname);
    // The same in two steps: compile (the deadline starts here), then call the chunk once.
    std::string compile(std::string_view source, std::string_view chunkname);
    std::string call();

    // env[name] after (or before) the run, as plain data in item(0).
    Data get(std::string_view name) const;
    // The value handed in by set, as plain data in item(0).
    Data get(Handle handle) const;

    const Limits& limits() const;
    std::uint64_t instructions_used() const;  // instructions and charged library work
    std::size_t memory_used() const;
    std::size_t memory_peak() const;
    // How many times the host function under name was called.
    std::uint64_t calls(std::string_view name) const;

    struct State;
private:
    std::unique_ptr<State> s_;
};

}  // namespace tv::script
