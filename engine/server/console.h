#pragma once
// The operator console: one command a line, replies and events one a line. It owns the
// server so that `restart` can stop it and start it again on the same world.
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "engine/server/server.h"

namespace tv {

class Console;
// A command gets its words after the command name; it prints through Console::reply and
// returns false with a reason in *error for a bad line.
using ConsoleCommand = std::function<bool(Console&, const std::vector<std::string>& args, std::string* error)>;

class Console {
public:
    explicit Console(ServerConfig config);
    ~Console();
    bool start();                          // false: the world was refused (error printed)
    Server& server() { return *server_; }
    // Runs one line; a bad line prints "error: WHY" and the server goes on.
    void run_line(const std::string& line);
    // Reads lines until the end of input or `quit`, then shuts down cleanly. Interactive:
    // the server also runs in real time between commands.
    void run_stream(std::istream& in, bool interactive);
    bool quit_requested() const { return quit_; }
    // A reply line, as it is (it reaches the sink with an empty kind).
    void reply(const std::string& line);
    // syntax: the command's words as `help` shows them ("set X Y Z NAME [PARAM2]").
    void add_command(const std::string& name, const std::string& syntax, ConsoleCommand cmd);
    void add_command(const std::string& name, ConsoleCommand cmd) { add_command(name, name, std::move(cmd)); }
    // A kind for `registered KIND`: the names, in registration order.
    void add_registered_kind(const std::string& kind, std::function<std::vector<std::string>(Server&)> names);
    const ServerConfig& config() const { return config_; }
    // The line being run after its command name and the first N words, as written: repeated
    // spaces kept, only the spaces before it and at its end dropped (chat text, save strings).
    std::string rest_of_line(size_t n) const;
    bool restart();
    // False (an error printed) when the final save failed.
    bool shutdown();
    // Some shutdown of this console (a restart's or the last) failed to save.
    bool save_failed() const { return save_failed_; }
    // `help [COMMAND]`: prints "help SYNTAX" for every command (or the one named).
    bool help(const std::vector<std::string>& args, std::string* error);

private:
    ServerConfig config_;
    std::unique_ptr<Server> server_;
    struct Command {
        std::string syntax;
        ConsoleCommand run;
    };
    std::map<std::string, Command> commands_;
    std::map<std::string, std::function<std::vector<std::string>(Server&)>> registered_kinds_;
    bool quit_ = false;
    bool save_failed_ = false;
    std::string line_;  // the line being run, its comment removed
    void run_interactive();
};

// Each area adds its console commands.
void add_map_commands(Console&);      // engine/server
void add_player_commands(Console&);   // engine/players
void add_mapgen_commands(Console&);   // engine/mapgen

// Helpers for commands.
bool parse_int(const std::string& s, int* out);
bool parse_number(const std::string& s, double* out);
// Three whole numbers; within_edge: refused when the position's block lies beyond the
// world's edge (the only positions a command may compute with).
bool parse_pos(const std::vector<std::string>& args, size_t at, Pos* out, std::string* error, bool within_edge = true);
std::string percent_decode(const std::string& s);
std::string escape_line(const std::string& s);   // keeps a value on one line

}  // namespace tv
