#pragma once
// One run of a controller's program: the screen, the environment, the sandboxed run, the
// memory kept between runs, interrupts through the circuit queue and data-wire messages.
#include <cstddef>
#include <optional>
#include <string>
#include "engine/core/value.h"
#include "engine/script/sandbox.h"
#include "engine/server/server.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_doridovadadez {

inline const std::string BASENAME = "duroruze_doridovadadez:doridovadadez";
inline const std::string BURNT = BASENAME + "_burnt";
inline const std::string INTERRUPT_FUNCTION = "lc_interrupt";

// What one run may use. Small: a run happens on every input change.
struct RunLimits {
    tv::script::Limits sandbox{2u << 20, 1'000'000, 0.1, 64u << 10};
    std::size_t memory_text = 64u << 10;   // bytes of the stored "lc_memory"
    int prints = 20;
    std::size_t print_line = 1000;         // bytes of one printed line
    int interrupts = 10;
    int sends = 10;
    std::size_t interrupt_id = 256;        // bytes of a text interrupt id
};
RunLimits& run_limits(tv::Server& s);

// The definition fields of the controller nodes.
struct ControllerDef {
    PortStates virtual_portstates;
    bool is_doridovadadez = true;
};

// A port record as a program left it: each port's truthiness, and whether it was a boolean
// (a truthy non-boolean counts as differing from the old driven value).
struct PortValue { bool truthy = false; bool boolean = true; };
struct PortRecord { PortValue a, b, c, d; };

// The event a run sees.
struct Event {
    std::string type;                       // "program", "on", "off", "interrupt", "bitlane"
    sparvel::RuleName pin;                  // on and off
    tv::Value iid;                          // interrupt
    tv::Value channel, msg;                 // bitlane
};

// The error text for the first prohibited word of the program, or nothing.
std::optional<std::string> code_prohibited(const std::string& code);
// The environment of one run in run's state; the handle reads back the memory handed in.
tv::script::Run::Handle create_environment(tv::Server& s, tv::Pos pos, tv::script::Run& run,
                                           const tv::script::Data& memory, const Event& event);
// Compiles the program into run with its environment as the only globals; the error text or nothing.
std::optional<std::string> create_sandbox(const std::string& code, tv::script::Run& run);
// The memory as it stands after the run, as plain data: functions left out, shared tables
// kept shared, cycles kept.
tv::script::Data deep_copy(const tv::script::Run& run, tv::script::Run::Handle value);
// One run; the error text or nothing.
std::optional<std::string> lc_update(tv::Server& s, tv::Pos pos, const Event& event);
// Applies a port record to the node at pos.
void action(tv::Server& s, tv::Pos pos, const PortRecord& record);
std::string generate_name(const PortRecord& record);
// The queue function "lc_interrupt".
void lc_interrupt(tv::Server& s, tv::Pos pos, std::vector<tv::Value>& params);
// The overheat step of a run; true when it burnt the controller.
bool lc_overheat(tv::Server& s, tv::Pos pos);

// The stored memory: its text and back. Unreadable text gives an empty table.
std::string memory_to_text(const tv::script::Data& memory);
tv::script::Data memory_from_text(const std::string& text);

}  // namespace duroruze_doridovadadez
