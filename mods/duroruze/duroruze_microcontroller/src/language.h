#pragma once
// The microcontroller's command language: on, off, print, sbi, after and if, with
// conditions over the ports and the memory. Pure: a run reaches the world only through
// its Host.
#include <cstddef>
#include <optional>
#include <string>

namespace duroruze_microcontroller {

// One flag per port.
struct Ports {
    bool a = false, b = false, c = false, d = false;
    friend bool operator==(const Ports&, const Ports&) = default;
};
Ports merge(const Ports& real, const Ports& driven);

constexpr int EEPROM_SIZE = 255;                 // cells are 1 .. EEPROM_SIZE + 1
// Results of several characters make the memory longer; it never grows past this.
constexpr std::size_t EEPROM_MAX = 1024;
// Prepared programs (and timed pieces) longer than this are refused before they run.
constexpr std::size_t CODE_MAX = 4096;
constexpr double AFTER_MAX = 200;                // seconds

std::string fresh_memory();                      // EEPROM_SIZE + 1 cells "0"

// What a run does outside its own state.
class Host {
public:
    virtual ~Host() = default;
    virtual void print(const std::string& line) = 0;
    virtual void store_memory(const std::string& memory) = 0;
    virtual void schedule(double seconds, const std::string& code) = 0;
};

struct RunState {
    Ports input;          // powered from outside, read once at the start
    Ports driven;         // the chip's own outputs, changed by the commands
    std::string memory;
};

// One run of a prepared program: true when it ended cleanly (the caller then applies the
// driven record). An invalid run keeps what it did before the failure.
bool run(const std::string& code, RunState& state, Host& host);

// A condition's result text, or nullopt when it is not valid.
std::optional<std::string> evaluate(const std::string& condition, const Ports& merged, const std::string& memory);

// The text before the first ":" outside double quotes.
std::string remove_commentary(const std::string& code);
// The comment cut and every blank and tab deleted, as programs are run.
std::string prepare(const std::string& code);

// A decimal number (sign, digits, optional fraction); nullopt for anything else.
std::optional<double> decimal(const std::string& text);
// Printable text: control characters are dropped.
std::string printable(const std::string& text);

}  // namespace duroruze_microcontroller
