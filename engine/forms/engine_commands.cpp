// The engine's own chat commands. A package's command of the same name comes first.
#include <algorithm>
#include "engine/forms/form_area.h"
#include "engine/players/player_area.h"

namespace tv {

namespace {

using Reply = std::pair<bool, std::string>;

// Splits off the first word: "  bob  hi there" returns "bob" and sets rest to "hi there". Spaces
// at the end of rest are kept. The rest must not be s itself, as it is cleared before s is read.
std::string first_word(const std::string& s, std::string* rest) {
    *rest = "";
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    size_t e = s.find(' ', b);
    if (e == std::string::npos) return s.substr(b);
    // Finds nothing when only spaces follow the word, and rest then stays empty.
    size_t r = s.find_first_not_of(' ', e);
    if (r != std::string::npos) *rest = s.substr(r);
    return s.substr(b, e - b);
}

// Declared ahead because the help command in the table below calls it, while its body needs that
// table.
std::set<std::string> engine_command_names();

// Joins with commas in the order of the set, which is sorted, so the same items always give the
// same text.
std::string list_text(const std::set<std::string>& items) {
    std::string out;
    for (auto& i : items) out += (out.empty() ? "" : ", ") + i;
    return out;
}

// Shared by grant and revoke. All checks come before the change, so a refused request stores
// nothing, and one unknown name refuses the whole grant.
Reply change_privs(Server& s, const std::string& param, bool grant) {
    std::string names;
    std::string who = first_word(param, &names);
    std::set<std::string> privs = parse_privs(names);
    if (who.empty() || privs.empty()) return {false, std::string("Usage: /") + (grant ? "grant" : "revoke") + " NAME PRIVILEGES"};
    if (!player_exists(s, who)) return {false, "Player " + who + " does not exist."};
    // Revoking skips this check, so a privilege that is no longer registered can still be taken
    // away.
    if (grant)
        if (auto unknown = unknown_privileges(s, privs); !unknown.empty())
            return {false, "Unknown privileges: " + list_text(unknown)};
    // set_player_privs replaces the whole set, so the change is made on a copy of the current one.
    // Granting a privilege already held, or revoking one not held, leaves the set as it was.
    std::set<std::string> have = s.get_player_privs(who);
    for (auto& p : privs) {
        if (grant) have.insert(p);
        else have.erase(p);
    }
    if (!s.set_player_privs(who, have)) return {false, "The privileges of " + who + " could not be stored; nothing changed"};
    return {true, "Privileges of " + who + ": " + list_text(have)};
}

// Pairs of name and description. A privilege can be granted only once it is registered, so the
// names that the commands below require, such as "privs" and "shout", have to be listed here or
// registered elsewhere.
const std::pair<const char*, const char*> builtin_privileges[] = {
    {"interact", "Can dig, place, use items and move them"},
    {"shout", "Can speak in chat"},
    {"privs", "Can grant and revoke privileges"},
    {"basic_privs", "Can grant and revoke interact and shout"},
    {"server", "Can do server maintenance"},
    {"settime", "Can set the time of day"},
    {"ban", "Can ban and unban players"},
    {"kick", "Can kick players"},
    {"teleport", "Can teleport"},
    {"give", "Can give items"},
    {"password", "Can change passwords"},
    {"protection_bypass", "Can build and dig everywhere"},
    {"fly", "Can fly"},
    {"fast", "Can move fast"},
    {"noclip", "Can move through walls"},
    {"debug", "Can see debug information"},
};

// Each entry gives the parameter text, the description, the required privileges and the function.
// An empty privilege list opens the command to everyone. The functions can rely on the privileges,
// since run_chatcommand checks them before the call.
const std::pair<const char*, ChatCommandDef> engine_commands[] = {
    {"help", {"[COMMAND]", "Lists the commands, or describes one", {},
        [](Server& s, const std::string&, const std::string& param) -> Reply {
            std::string rest;
            std::string cmd = first_word(param, &rest);
            if (!cmd.empty()) {
                const ChatCommandDef* def = find_chatcommand(s, cmd);
                // The lookup is the same one that runs commands, so help describes the definition
                // that would really run.
                if (!def) return {false, "Invalid command: /" + cmd};
                return {true, "/" + cmd + (def->params.empty() ? "" : " " + def->params) + ": " + def->description};
            }
            std::set<std::string> names;
            for (auto& [name, def] : s.registry().chatcommands()) names.insert(name);
            // Both lists meet in one set, so a name defined by a package and by the engine is
            // shown once.
            names.merge(engine_command_names());
            return {true, "Available commands: " + list_text(names)};
        }}},
    {"privs", {"[NAME]", "Shows the privileges of a player", {},
        [](Server& s, const std::string& name, const std::string& param) -> Reply {
            std::string rest;
            std::string who = first_word(param, &rest);
            // Without a name the caller is shown. The name is not checked, so one that nobody has
            // gives an empty list.
            if (who.empty()) who = name;
            return {true, "Privileges of " + who + ": " + list_text(s.get_player_privs(who))};
        }}},
    {"grant", {"NAME PRIVILEGES", "Gives privileges to a player", {"privs"},
        [](Server& s, const std::string&, const std::string& param) { return change_privs(s, param, true); }}},
    {"revoke", {"NAME PRIVILEGES", "Takes privileges from a player", {"privs"},
        [](Server& s, const std::string&, const std::string& param) { return change_privs(s, param, false); }}},
    {"me", {"ACTION", "Tells everyone what you do", {"shout"},
        [](Server& s, const std::string& name, const std::string& param) -> Reply {
            s.chat_send_all("* " + name + " " + param);
            return {true, ""};
        }}},
    {"msg", {"NAME MESSAGE", "Sends a message to one player", {"shout"},
        [](Server& s, const std::string& name, const std::string& param) -> Reply {
            std::string text;
            std::string to = first_word(param, &text);
            // Both parts are needed: "/msg bob" followed only by spaces leaves the text empty and
            // gets the usage line.
            if (to.empty() || text.empty()) return {false, "Usage: /msg NAME MESSAGE"};
            // Asked first because chat_send_player drops the text without a report, and the sender
            // would be told it was sent.
            if (!s.get_player(to)) return {false, "The player " + to + " is not online."};
            // Logs who wrote to whom, but not the text.
            s.log(LogLevel::action, "DM from " + name + " to " + to);
            s.chat_send_player(to, "DM from " + name + ": " + text);
            return {true, "Message sent."};
        }}},
};

std::set<std::string> engine_command_names() {
    std::set<std::string> names;
    for (auto& [name, def] : engine_commands) names.insert(name);
    return names;
}

}  // namespace

// Has to run before these privileges are granted, since change_privs refuses names the registry
// does not know.
void register_builtin_privileges(Server& s) {
    for (auto& [name, description] : builtin_privileges) s.registry().register_privilege(name, {description});
}

// An empty result means that all the names are registered.
std::set<std::string> unknown_privileges(Server& s, const std::set<std::string>& privs) {
    std::set<std::string> out;
    for (auto& p : privs)
        if (!s.registry().privileges().count(p)) out.insert(p);
    return out;
}

const ChatCommandDef* find_chatcommand(Server& s, const std::string& name) {
    // The registry is asked first, which is what lets a package replace an engine command.
    if (const ChatCommandDef* def = s.registry().chatcommand(name)) return def;
    for (auto& [n, def] : engine_commands)
        if (name == n) return &def;
    return nullptr;
}

}  // namespace tv
