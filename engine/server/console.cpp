// The operator console: one command a line. Output lines are events ("KIND: text") and
// replies ("node X Y Z NAME PARAM1 PARAM2", ...), both through the server's sink.
#include "engine/server/console.h"
#include "engine/players/entity_area.h"
#include <poll.h>
#include <unistd.h>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace tv {

namespace {

// '#' at the start of a word starts a comment; inside a word it is text.
std::string strip_comment(const std::string& line) {
    // The cast matters: isspace is undefined for a negative char, which bytes above 0x7f can be.
    // "say a#b #c" becomes "say a#b ", and the space left over is dropped by both split_words and
    // rest_of_line.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace((unsigned char)line[i - 1]))) return line.substr(0, i);
    return line;
}

std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The error text of step repeats this limit in words, so change both together.
constexpr double MAX_STEP_SECONDS = 100000;

void add_console_commands(Console& c) {
    c.add_command("step", "step SECONDS", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        double s;
        // The comma expression stores the reason and then yields false, the form used by the
        // handlers below.
        if (a.size() != 1) return *err = "usage: step SECONDS", false;
        // parse_number has already refused nan, which would slip through both comparisons.
        if (!parse_number(a[0], &s) || s < 0 || s > MAX_STEP_SECONDS)
            return *err = "bad SECONDS '" + a[0] + "' (0 to 100000)", false;
        c.server().run_for(s);
        return true;
    });
    c.add_command("time", "time FRACTION", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        double t;
        if (a.size() != 1) return *err = "usage: time FRACTION", false;
        if (!parse_number(a[0], &t) || t < 0 || t > 1) return *err = "bad FRACTION '" + a[0] + "' (0 to 1)", false;
        c.server().set_timeofday(t);
        return true;
    });
    c.add_command("setting", "setting KEY VALUE", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        if (a.size() < 2) return *err = "usage: setting KEY VALUE", false;
        // The value comes from the line as typed, not from the split words, so repeated spaces
        // inside it survive.
        c.server().settings().set(a[0], c.rest_of_line(1));
        return true;
    });
    c.add_command("restart", "restart", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        if (!a.empty()) return *err = "usage: restart", false;
        // start() keeps the server object even when it fails, so its error can still be read here.
        return c.restart() ? true : (*err = "the world did not start again: " + c.server().error(), false);
    });
    // run_line handles quit itself; the entry is here so that help lists it.
    c.add_command("quit", "quit", [](Console&, const std::vector<std::string>&, std::string* err) {
        return *err = "unreachable", false;  // run_line stops reading before the table
    });
    c.add_command("help", "help [COMMAND]", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        return c.help(a, err);
    });
    c.add_command("registered", "registered KIND", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        // Filled by the table of kinds; see add_registered_kind.
        return *err = "unreachable", false;
    });

    // The getters take the server as an argument and must not hold on to one, since restart
    // replaces the object.
    c.add_registered_kind("nodes", [](Server& s) { return s.registry().node_names(); });
    c.add_registered_kind("items", [](Server& s) { return s.registry().item_names(); });
    c.add_registered_kind("entities", [](Server& s) { return s.registry().entity_names(); });
    c.add_registered_kind("recipes", [](Server& s) {
        // A recipe is named by its output; a fuel, which has none, by its input; tool repair,
        // which has neither, by its kind.
        std::vector<std::string> out;
        for (const auto& r : s.registry().recipes()) {
            if (r.type == CraftRecipe::Type::toolrepair) out.push_back("toolrepair");
            else out.push_back(r.output.empty() && !r.items.empty() ? r.items[0] : r.output);
        }
        return out;
    });
}

}  // namespace

Console::Console(ServerConfig config) : config_(std::move(config)) {
    if (!config_.sink)
        config_.sink = [](const std::string& kind, const std::string& text) {
            // An empty kind marks a reply, printed without a prefix.
            if (kind.empty()) std::cout << text << "\n";
            else std::cout << kind << ": " << text << "\n";
            // Flushed after each line so that a program reading through a pipe sees it at once.
            std::cout.flush();
        };
    add_console_commands(*this);
    add_map_commands(*this);
    add_player_commands(*this);
    add_mapgen_commands(*this);
    add_entity_commands(*this);
}

Console::~Console() { shutdown(); }

bool Console::start() {
    server_ = std::make_unique<Server>(config_);
    if (server_->start()) return true;
    config_.sink("error", one_line(server_->error()));
    return false;
}

// The old server is destroyed before start() builds the new one; start() alone would construct the
// second while the first still lived. A failed save does not stop the restart, but save_failed_
// keeps it on record.
bool Console::restart() {
    shutdown();
    server_.reset();
    return start();
}

// Can be called repeatedly: with no server running it reports success. save_failed_ is never
// cleared, so a later good save does not hide an earlier failure.
bool Console::shutdown() {
    if (!server_ || !server_->running()) return true;
    if (server_->shutdown()) return true;
    save_failed_ = true;
    config_.sink("error", one_line(server_->error()));
    return false;
}

// Replies escape their values already; this only keeps a missed byte from breaking a line.
void Console::reply(const std::string& line) { config_.sink("", one_line(line, false)); }

// Adding a name again replaces the earlier command.
void Console::add_command(const std::string& name, const std::string& syntax, ConsoleCommand cmd) {
    commands_[name] = Command{syntax, std::move(cmd)};
}

void Console::add_registered_kind(const std::string& kind, std::function<std::vector<std::string>(Server&)> names) {
    registered_kinds_[kind] = std::move(names);
}

// Every command with its syntax, from the table that dispatches them.
bool Console::help(const std::vector<std::string>& args, std::string* error) {
    if (args.size() > 1) return *error = "usage: help [COMMAND]", false;
    if (args.size() == 1) {
        auto it = commands_.find(args[0]);
        if (it == commands_.end()) return *error = "unknown command '" + args[0] + "'", false;
        reply("help " + it->second.syntax);
        return true;
    }
    for (auto& [name, cmd] : commands_) reply("help " + cmd.syntax);
    return true;
}

// Skips N + 1 words by alternating over spaces and text. For "setting motd  a  b " and N = 1 it
// passes "setting" and "motd" and returns "a  b". With too few words, i stops at the end and the
// result is empty.
std::string Console::rest_of_line(size_t n) const {
    auto space = [&](size_t i) { return std::isspace((unsigned char)line_[i]) != 0; };
    size_t i = 0;
    for (size_t word = 0; word <= n; ++word) {  // the command name, then N words
        while (i < line_.size() && space(i)) ++i;
        while (i < line_.size() && !space(i)) ++i;
    }
    while (i < line_.size() && space(i)) ++i;
    size_t end = line_.size();
    while (end > i && space(end - 1)) --end;
    return line_.substr(i, end - i);
}

void Console::run_line(const std::string& raw) {
    line_ = strip_comment(raw);
    std::vector<std::string> words = split_words(line_);
    if (words.empty()) return;
    std::string name = words[0];
    words.erase(words.begin());
    // Comes before the check for a running server, so quit also works after a failed start.
    if (name == "quit") {
        quit_ = true;
        shutdown();
        return;
    }
    auto it = commands_.find(name);
    if (it == commands_.end()) {
        config_.sink("error", one_line("unknown command '" + name + "'"));
        return;
    }
    // Commands may use server() freely because of this check. Only restart and help get past it
    // without a running server.
    if (name != "restart" && name != "help" && (!server_ || !server_->running())) {
        config_.sink("error", "the server is not running");
        return;
    }
    std::string why;
    bool ok = false;
    // A standard exception from a command becomes an error line, and the console goes on to the
    // next one.
    try {
        if (name == "registered") {
            if (words.size() != 1) {
                why = "usage: registered KIND";
            } else if (auto k = registered_kinds_.find(words[0]); k == registered_kinds_.end()) {
                std::string kinds;
                // The map is sorted, so the kinds added above read "entities, items, nodes,
                // recipes".
                for (auto& [kind, fn] : registered_kinds_) kinds += (kinds.empty() ? "" : ", ") + kind;
                why = "unknown kind '" + words[0] + "' (" + kinds + ")";
            } else {
                for (const auto& n : k->second(*server_)) reply("registered " + words[0] + " " + n);
                ok = true;
            }
        } else {
            ok = it->second.run(*this, words, &why);
        }
    } catch (const std::exception& e) {
        ok = false;
        why = e.what();
    }
    if (!ok) config_.sink("error", one_line(why.empty() ? "command '" + name + "' failed" : why));
}

// Without interactive, no time passes between lines: the server advances only through commands
// such as step. The shutdown at the end covers input that stops without quit.
void Console::run_stream(std::istream& in, bool interactive) {
    if (interactive) {
        run_interactive();
    } else {
        std::string line;
        while (!quit_ && std::getline(in, line)) run_line(line);
    }
    shutdown();
}

// Between lines from a terminal the server keeps running in real time.
void Console::run_interactive() {
    using clock = std::chrono::steady_clock;
    // Bytes received but not yet ended by a newline; one line may arrive over several reads.
    std::string pending;
    auto next_step = clock::now();
    while (!quit_) {
        // Asked again each turn because a command may have restarted or stopped the server. The
        // 0.1 keeps the loop waking at a steady pace when none runs.
        double len = server_ && server_->running() ? server_->step_length() : 0.1;
        auto now = clock::now();
        if (now >= next_step) {
            if (server_ && server_->running()) server_->step(len);
            // Counted from the time the step was due, not from now, so small delays do not add up:
            // with steps of 0.1, one due at 0.10 but run at 0.13 is followed by one at 0.20.
            next_step += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(len));
            if (next_step < now) next_step = now;  // fell behind: do not race to catch up
            continue;
        }
        // The cast rounds down, so 0.4 ms left would give 0 and the loop would spin; the extra
        // millisecond makes poll really wait.
        int wait_ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(next_step - now).count()) + 1;
        pollfd fd{0, POLLIN, 0};
        int r = poll(&fd, 1, wait_ms);
        if (r <= 0) continue;
        char buf[4096];
        // Read straight from the descriptor that poll watches. A buffered stream could hold lines
        // that poll knows nothing about.
        ssize_t n = read(0, buf, sizeof buf);
        if (n <= 0) break;  // end of input
        pending.append(buf, size_t(n));
        size_t nl;
        // quit_ is tested again for each line, so lines that arrived together with quit are not
        // run after it.
        while (!quit_ && (nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            run_line(line);
        }
    }
    // The last line may end with the input and not with a newline.
    if (!quit_ && !pending.empty()) run_line(pending);
}

// from_chars takes no leading '+', so one is skipped first. The whole text must be used up: "12x"
// fails, though *out then already holds 12, so ignore *out on false. A number too large for int
// fails as well.
bool parse_int(const std::string& s, int* out) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, *out);
    return b != e && r.ec == std::errc() && r.ptr == e;
}

bool parse_number(const std::string& s, double* out) {
    if (s.empty() || std::isspace((unsigned char)s[0])) return false;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // strtod also accepts "inf" and "nan" and turns "1e999" into infinity; isfinite refuses them
    // all. *out is written only on success.
    if (end != s.c_str() + s.size() || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

// Reads args[at] to args[at + 2]. *out is set before the edge check, so on false it may hold a
// position that must not be used.
bool parse_pos(const std::vector<std::string>& args, size_t at, Pos* out, std::string* error, bool within_edge) {
    if (args.size() < at + 3) {
        *error = "expected X Y Z";
        return false;
    }
    int v[3];
    for (int i = 0; i < 3; ++i)
        if (!parse_int(args[at + i], &v[i])) {
            *error = "bad number '" + args[at + i] + "'";
            return false;
        }
    *out = {v[0], v[1], v[2]};
    // Checked here, before any command does arithmetic on it.
    if (within_edge && !block_within_map_edge(block_of(*out))) {
        *error = "position " + args[at] + " " + args[at + 1] + " " + args[at + 2] + " is beyond the world's edge (" +
                 std::to_string(-MAP_EDGE) + " to " + std::to_string(MAP_EDGE) + ")";
        return false;
    }
    return true;
}

// One pass only: "a%20b" becomes "a b", and "%2541" becomes "%41" without being decoded again. A
// '%' without two hex digits after it stays as it is.
std::string percent_decode(const std::string& s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += char(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string escape_line(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are copied unchanged and not taken
    // for control characters.
    for (unsigned char c : s) {
        switch (c) {
            // Doubled so that a real backslash cannot be confused with the start of an escape.
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    // High half first: byte 0x1b gives digits[1] and digits[11], written as \x1b.
                    out += digits[c >> 4];
                    out += digits[c & 15];
                } else {
                    out += char(c);
                }
        }
    }
    return out;
}

}  // namespace tv
