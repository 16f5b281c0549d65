// Forms shown to players and the fields they send back.
#include <cstdio>
#include "engine/forms/form_area.h"
#include "engine/players/player_area.h"
#include "engine/server/console.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

// Allocates the area on the first call and returns the same one afterwards, so forms and sound
// handles need no setup step.
FormArea& form_area(Server& s) {
    if (!s.in->forms) s.in->forms = std::make_unique<FormArea>();
    return *s.in->forms;
}

// One pass over the input, so an added backslash is not itself escaped: "a;b" becomes "a\;b".
// Escaping that result again would double the backslash.
std::string formspec_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '[' || c == ']' || c == ';' || c == ',') out += '\\';
        out += c;
    }
    return out;
}

std::string node_form_name(Pos p) {
    return "nodemeta:" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

// Values are appended without being scanned again, so a "${b}" inside a value stays plain text. An
// unknown key expands to nothing.
std::string expand_node_formspec(const std::string& formspec, const std::map<std::string, std::string>& fields) {
    std::string out;
    size_t i = 0;
    while (i < formspec.size()) {
        size_t open = formspec.find("${", i);
        // With no "${" left, close becomes npos as well, so the one test below covers both that
        // and an unclosed "${"; either way the rest is copied as is.
        size_t close = open == std::string::npos ? open : formspec.find('}', open + 2);
        if (close == std::string::npos) {
            out += formspec.substr(i);
            break;
        }
        out += formspec.substr(i, open - i);
        // In "label[${a}]" open is 6 and close is 9, so the key is the 1 character at 8.
        auto it = fields.find(formspec.substr(open + 2, close - open - 2));
        if (it != fields.end()) out += formspec_escape(it->second);
        i = close + 1;
    }
    return out;
}

bool show_node_formspec(Server& s, Player& p, Pos pos) {
    const MetaTable* meta = s.map().is_loaded(pos) ? s.map().meta(pos) : nullptr;
    if (!meta) return false;
    auto it = meta->fields.find("formspec");
    if (it == meta->fields.end() || it->second.empty()) return false;
    s.show_formspec(p.name(), node_form_name(pos), expand_node_formspec(it->second, meta->fields));
    return true;
}

// A form on one event line: control characters as the console writes them, backslashes kept
// as they are so that escaped form text reads as packages wrote it.
std::string form_line(const std::string& formspec) {
    std::string out;
    // The cast matters where char is signed: bytes of 0x80 and up would be negative and pass for
    // control characters.
    for (char c : formspec) {
        if ((unsigned char)c < 0x20 || c == 0x7f) out += escape_line(std::string(1, c));
        else out += c;
    }
    return out;
}

void Server::show_formspec(const std::string& player, const std::string& formname, const std::string& formspec) {
    if (!get_player(player)) return;
    if (formspec.empty()) {
        close_formspec(player, formname);
        return;
    }
    form_area(*this).shown[player] = formname;
    emit("form", player + " " + formname + " " + form_line(formspec));
}

void Server::close_formspec(const std::string& player, const std::string& formname) {
    auto& shown = form_area(*this).shown;
    auto it = shown.find(player);
    // An empty name closes whatever is open; any other name must match, so a late close cannot
    // remove a newer form.
    if (it != shown.end() && (formname.empty() || it->second == formname)) shown.erase(it);
}

// Returns false only when the form was not open; true does not mean that a callback took the
// fields.
bool Server::receive_fields(Player& p, const std::string& formname, const Fields& fields) {
    auto& shown = form_area(*this).shown;
    if (!formname.empty()) {
        auto it = shown.find(p.name());
        if (it == shown.end() || it->second != formname) {
            log(LogLevel::action, p.name() + " sent fields for the form \"" + formname + "\" that was not shown");
            return false;
        }
    }
    if (formname.rfind("nodemeta:", 0) == 0) {
        Pos pos;
        if (std::sscanf(formname.c_str() + 9, "%d,%d,%d", &pos.x, &pos.y, &pos.z) == 3) {
            const NodeDef* def = registry_.node(get_node(pos).name);
            if (def && def->on_receive_fields) def->on_receive_fields(*this, pos, "", fields, &p);
        }
    } else {
        // The first callback to return true keeps the fields from the later ones.
        for (auto& fn : in->sched->on_player_receive_fields)
            if (fn(*this, p, formname, fields)) break;
    }
    // Runs after the callbacks, so a form of another name shown by one of them stays open.
    if (fields.count("quit") && !formname.empty()) close_formspec(p.name(), formname);
    return true;
}

}  // namespace tv
