// Chat to players, chat commands with their privilege checks, and privileges.
#include <exception>
#include "engine/forms/form_area.h"
#include "engine/players/player_area.h"
#include "engine/server/internals.h"

namespace tv {

// The text is dropped without notice when get_player finds nobody, so callers that must report
// this check for the player first.
void Server::chat_send_player(const std::string& player, const std::string& text) {
    if (get_player(player)) emit("chat", player + ": " + text);
}

void Server::chat_send_all(const std::string& text) { emit("chat", "*: " + text); }

size_t chat_message_limit(Server& s) {
    // A limit that is unset, not a number or outside 1 to 65535 becomes 500, so 0 and 70000 both
    // give 500. Fractions are cut: 20.9 gives 20.
    double n = s.settings().get_number("chat_message_max_size").value_or(500);
    return n >= 1 && n <= 65535 ? size_t(n) : 500;
}

void Server::handle_chat(const std::string& name, const std::string& text) {
    if (text.empty()) return;
    // The size is counted in bytes, and a text of exactly the limit passes. This comes before the
    // command test, so commands are held to the limit too.
    if (text.size() > chat_message_limit(*this)) {
        emit("chat", name + ": Your message exceeds the maximum chat message limit set on the server (" +
                         std::to_string(chat_message_limit(*this)) + " characters).");
        return;
    }
    if (text[0] == '/') {
        size_t space = text.find(' ');
        // For "/msg bob hi" the space is at 4, so the command is the 3 bytes "msg" and the
        // parameter is "bob hi". Without a space the rest of the text is the command and the
        // parameter is empty.
        std::string cmd = text.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        std::string param = space == std::string::npos ? "" : text.substr(space + 1);
        auto [ok, message] = run_chatcommand(name, cmd, param);
        // Straight to the console: the caller may be offline.
        if (!message.empty()) emit("chat", name + ": " + message);
        return;
    }
    // Commands have returned by now, so this privilege is asked for plain chat only; each command
    // brings its own list.
    if (!check_player_privs(name, {"shout"})) {
        emit("chat", name + ": You don't have permission to shout.");
        return;
    }
    log(LogLevel::action, "CHAT: <" + name + "> " + text);
    chat_send_all("<" + name + "> " + text);
}

// Finds the command, checks privileges, logs, then calls, so a refused attempt never reaches the
// log line or the function. The result is success and a text for the caller, which may be empty.
std::pair<bool, std::string> Server::run_chatcommand(const std::string& name, const std::string& command, const std::string& param) {
    const ChatCommandDef* def = find_chatcommand(*this, command);
    if (!def) return {false, "Invalid command: /" + command};
    std::vector<std::string> missing;
    if (!check_player_privs(name, def->privs, &missing)) {
        std::string list;
        for (auto& m : missing) list += (list.empty() ? "" : ", ") + m;
        return {false, "You don't have permission to run " + command + " (missing privileges: " + list + ")"};
    }
    log(LogLevel::action, name + " runs command /" + command);
    // The empty message makes handle_chat print nothing.
    if (!def->func) return {false, ""};
    try {
        return def->func(*this, name, param);
    } catch (const std::exception& e) {
        // The details go to the log; the player gets only a general text. Catching here keeps a
        // failing command from ending the caller's work.
        log(LogLevel::error, "command /" + command + " failed: " + e.what());
        return {false, "The command failed."};
    }
}

// An empty list of privileges passes for anyone. The loop goes on after the first miss so that
// missing names them all; it is added to, not cleared.
bool Server::check_player_privs(const std::string& name, const std::vector<std::string>& privs, std::vector<std::string>* missing) {
    std::set<std::string> have = get_player_privs(name);
    bool ok = true;
    for (auto& p : privs) {
        if (have.count(p)) continue;
        ok = false;
        if (missing) missing->push_back(p);
    }
    return ok;
}

std::set<std::string> Server::get_player_privs(const std::string& name) {
    // The set in memory comes first; the stored record is read only for players who are not
    // connected. A name with neither has no privileges.
    if (Player* p = get_player(name)) return p->privs();
    if (auto rec = storage_load_player(*this, name)) return parse_privs(rec->privs);
    return {};
}

// Stored at once, so a grant survives whatever happens next. A connected player's record
// holds items, so it is stored in a whole save point, never ahead of the blocks.
bool Server::set_player_privs(const std::string& name, const std::set<std::string>& privs) {
    if (Player* p = get_player(name)) {
        // The save point stores what is in memory, so the new set has to go in first. The old one
        // is kept to put back if saving fails, which leaves the player as before.
        std::set<std::string> before = p->privs();
        p->privs() = privs;
        if (save_point(*this)) return true;
        p->privs() = std::move(before);
        return false;
    }
    PlayerRecord rec;
    // Starts from the stored record so that its other fields are written back unchanged. A name
    // without a record starts from a default one.
    if (auto stored = storage_load_player(*this, name)) rec = *stored;
    rec.name = name;
    rec.privs = privs_to_string(privs);
    return save_point(*this, {rec});
}

}  // namespace tv
