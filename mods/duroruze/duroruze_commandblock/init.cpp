// The command block: switched on, it runs its owner's chat commands with its owner's
// privileges; and the chat commands "say", "tell" and "hp".
#include "mods/duroruze/duroruze_commandblock/init.h"
#include <algorithm>
#include <cctype>
#include "engine/forms/form_area.h"
#include "engine/players/player_area.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_commandblock {

namespace {

const std::string OFF = "duroruze_commandblock:commandblock_off", ON = "duroruze_commandblock:commandblock_on";
// A newly placed block can run this at once, because "tell" asks for no privileges.
const std::string DEFAULT_COMMANDS = "tell @nearest Commandblock unconfigured";

// Rebuilds the form and the hover text from the stored commands and owner. Both are copies, so
// every change to either field has to be followed by a call here, or players see the old text.
void refresh(tv::Server& s, tv::Pos pos) {
    auto meta = s.get_meta(pos);
    const std::string commands = meta.get_string("commands"), owner = meta.get_string("owner");
    // The commands are escaped because a bare "]" or ";" in them, as in "a]b;c", would end the
    // text area early and break the form.
    meta.set_string("formspec", "invsize[9,5;]" "textarea[0.5,0.5;8.5,4;commands;Commands;" + tv::formspec_escape(commands) +
                                    "]" "label[1,3.8;@nearest, @farthest, and @random are replaced by the respective player names]"
                                    "button_exit[3.3,4.5;2,1;submit;Submit]");
    meta.set_string("infotext", "Command Block\n(" + (owner.empty() ? std::string("not owned") : "owned by " + owner) +
                                    ")\nCommands: " + commands);
}

// The cast is needed because std::isspace is undefined for negative values, which a plain char can
// hold for bytes outside ASCII.
bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// "NAME REST" with one or more blanks between and a rest that `rest_ok` accepts.
bool split_name(const std::string& param, std::string& name, std::string& rest, bool digits_only) {
    // The name runs up to the first blank, the blanks after it are skipped and the rest is kept
    // whole: "bob  hi there" gives "bob" and "hi there".
    size_t i = 0;
    while (i < param.size() && !blank(param[i])) ++i;
    // Zero means the text is empty or begins with a blank; reaching the end means there is a name
    // but nothing after it.
    if (i == 0 || i == param.size()) return false;
    name = param.substr(0, i);
    while (i < param.size() && blank(param[i])) ++i;
    rest = param.substr(i);
    // Catches "bob " with blanks alone after the name, which gets past the check above. Callers
    // can therefore count on a rest of at least one character.
    if (rest.empty()) return false;
    // Signs and points are refused as well, so "-5" and "5x" both fail.
    if (digits_only)
        return std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    return true;
}

// The connected players the engine allows names for, in the engine's order.
std::vector<tv::Player*> players(tv::Server& s) {
    // The result can be empty even with players connected, if none of their names passes, so
    // callers must check before picking from it.
    std::vector<tv::Player*> out;
    for (tv::Player* p : s.connected_players())
        if (tv::valid_player_name(p->player_name())) out.push_back(p);
    return out;
}

// Each placeholder replaced in one pass, so nothing substituted is read again.
std::string substitute(const std::string& line, const std::string& nearest, const std::string& farthest,
                       const std::string& random) {
    // The number picks the replacement in the loop below. has_placeholder looks for the same three
    // words, so a new one has to be added in both places.
    static const std::pair<std::string, int> words[] = {{"@nearest", 0}, {"@farthest", 1}, {"@random", 2}};
    std::string out;
    for (size_t i = 0; i < line.size();) {
        bool hit = false;
        for (const auto& [w, k] : words) {
            // Matching needs no word boundary: with bob nearest, "@nearest's" becomes "bob's". An
            // "@" that starts none of the words is copied like any other character.
            if (line.compare(i, w.size(), w) != 0) continue;
            out += k == 0 ? nearest : k == 1 ? farthest : random;
            i += w.size();
            hit = true;
            break;
        }
        if (!hit) out += line[i++];
    }
    return out;
}

bool has_placeholder(const std::string& line) {
    return line.find("@nearest") != std::string::npos || line.find("@farthest") != std::string::npos ||
           line.find("@random") != std::string::npos;
}

// Runs the stored lines in order under the owner's name. The placeholder names are picked once,
// before the first line, so one run names the same players throughout. An unknown or forbidden
// command ends the run, but a command that merely fails does not, as its result is not looked at.
void run_commands(tv::Server& s, tv::Pos pos) {
    auto meta = s.get_meta(pos);
    const std::string owner = meta.get_string("owner");
    // With no owner there are no privileges to run under, so the block just switches.
    if (owner.empty()) return;
    std::string nearest, farthest, random;
    auto list = players(s);
    if (!list.empty()) {
        double near_d = 0, far_d = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            double d = (list[i]->pos() - tv::to_vec(pos)).length();
            // The first player sets both distances; after that the comparisons are strict, so of
            // two equally distant players the earlier in the list is kept. A lone player is
            // nearest and farthest at once.
            if (i == 0 || d < near_d) { near_d = d; nearest = list[i]->player_name(); }
            if (i == 0 || d > far_d) { far_d = d; farthest = list[i]->player_name(); }
        }
        // This has to stay inside the check for an empty list, where the upper bound would be -1.
        random = list[size_t(s.random().range(0, int64_t(list.size()) - 1))]->player_name();
    }
    std::string text = meta.get_string("commands");
    size_t start = 0;
    // A start one past the end marks that the last line is done. A start equal to the size still
    // gives one empty line, as for empty text or text ending in a newline, and that line is
    // skipped below.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        // Form text may arrive with "\r\n" line ends; left in place, the "\r" would become part of
        // the last argument or of the command name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // With nobody connected there is no one for a placeholder to name.
        if (list.empty() && has_placeholder(line)) continue;
        line = substitute(line, nearest, farthest, random);
        // The line is split after substitution, at the first space: "tell bob hi" gives "tell" and
        // "bob hi". Without a space, substr up to npos takes the whole line as the name. A leading
        // slash is not removed, so commands are written without one.
        size_t sp = line.find(' ');
        std::string name = line.substr(0, sp), param = sp == std::string::npos ? "" : line.substr(sp + 1);
        const tv::ChatCommandDef* def = tv::find_chatcommand(s, name);
        if (!def) {
            s.chat_send_player(owner, "The command " + name + " does not exist");
            return;
        }
        std::vector<std::string> missing;
        // Checked for each line as it is reached, so privileges granted or revoked since the text
        // was stored, even by an earlier line of the same run, count.
        if (!s.check_player_privs(owner, def->privs, &missing)) {
            std::string joined;
            for (const auto& m : missing) joined += (joined.empty() ? "" : ", ") + m;
            s.chat_send_player(owner, "You don't have permission to run " + name + " (missing privileges: " + joined + ")");
            return;
        }
        s.run_chatcommand(owner, name, param);
    }
}

// The two states are separate nodes, each with just the action that leads to the other. The
// metadata handlers below are set on both, so the block can be edited and dug in either state.
tv::NodeDef block_def(bool on) {
    tv::NodeDef def;
    def.name = on ? ON : OFF;
    def.tiles = {on ? "kervo_commandblock_on.png" : "kervo_commandblock_off.png"};
    def.sounds = default_::node_sound_stone_defaults();
    sparvel::Effector e;
    if (on) {
        def.groups = {{"cracky", 2}, {"sparvel_effector_on", 1}, {"not_in_creative_inventory", 1}};
        def.light_source = 10;
        def.drop = tv::Drop::of(OFF);
        // Switching off changes the node and nothing else; the commands belong to switching on, so
        // one pulse runs them once.
        e.action_off = [](tv::Server& s, tv::Pos pos, const tv::Node& node, const sparvel::RuleName&) {
            if (node.name != ON) return;
            tv::Node n = node;
            n.name = OFF;
            s.swap_node(pos, n);
        };
    } else {
        def.description = "Command Block";
        def.inventory_image = "[inventorycube{kervo_commandblock_off.png{kervo_commandblock_off.png{kervo_commandblock_off.png";
        def.groups = {{"cracky", 2}, {"sparvel_effector_off", 1}};
        e.action_on = [](tv::Server& s, tv::Pos pos, const tv::Node& node, const sparvel::RuleName&) {
            if (node.name != OFF) return;
            tv::Node n = node;
            n.name = ON;
            s.swap_node(pos, n);
            // Runs after the swap and reads owner and commands from the metadata at pos, so it
            // depends on swap_node leaving the metadata in place.
            run_commands(s, pos);
        };
    }
    // The owner starts empty and is filled in by after_place_node. A block put down without a
    // player therefore stays unowned and runs nothing.
    def.on_construct = [](tv::Server& s, tv::Pos pos) {
        auto meta = s.get_meta(pos);
        meta.set_string("commands", DEFAULT_COMMANDS);
        meta.set_string("owner", "");
        refresh(s, pos);
    };
    def.after_place_node = [](tv::Server& s, tv::Pos pos, tv::Player* placer, tv::ItemStack&, const tv::PointedThing&) {
        if (placer) {
            s.get_meta(pos).set_string("owner", placer->player_name());
            refresh(s, pos);
        }
        return false;
    };
    def.on_receive_fields = [](tv::Server& s, tv::Pos pos, const std::string&, const tv::Fields& fields, tv::Player* sender) {
        if (!fields.count("submit") || !sender) return;
        auto meta = s.get_meta(pos);
        const std::string owner = meta.get_string("owner");
        // The commands run with the owner's privileges, so another player's text must not get in.
        // An unowned block takes text from any player, but gains no owner by it and still runs
        // nothing.
        if (!owner.empty() && owner != sender->player_name()) return;
        auto it = fields.find("commands");
        if (it == fields.end()) return;
        meta.set_string("commands", it->second);
        refresh(s, pos);
    };
    // The engine's dig has no digger: an owned block refuses it.
    def.can_dig = [](tv::Server& s, tv::Pos pos, tv::Player* digger) {
        const std::string owner = s.get_meta(pos).get_string("owner");
        return owner.empty() || (digger && digger->player_name() == owner);
    };
    sparvel::set_device(def, {.receptor = {}, .effector = e, .conductor = {}});
    return def;
}

// The handlers send their own error messages to the caller and return an empty text with the
// result. Called from a block, the caller is the owner, so that is who hears of a wrong name or
// value.
void register_commands(tv::Server& s) {
    auto& reg = s.registry();
    reg.register_chatcommand("say", {"<text>", "Say <text> as the server", {"server"},
                                     [](tv::Server& s, const std::string& name, const std::string& param) {
                                         s.chat_send_all(name + ": " + param);
                                         return std::pair<bool, std::string>{true, ""};
                                     }});
    reg.register_chatcommand("tell", {"<name> <text>", "Say <text> to <name> privately", {},
                                      [](tv::Server& s, const std::string& name, const std::string& param) {
                                          std::string target, message;
                                          if (!split_name(param, target, message, false)) {
                                              s.chat_send_player(name, "Invalid usage: " + param);
                                              return std::pair<bool, std::string>{false, ""};
                                          }
                                          // Checked before sending, so that a whisper to an
                                          // unknown name is reported to the sender rather than
                                          // lost.
                                          if (!s.get_player(target)) {
                                              s.chat_send_player(name, "Invalid target: " + target);
                                              return std::pair<bool, std::string>{false, ""};
                                          }
                                          s.chat_send_player(target, name + " whispers: " + message);
                                          return std::pair<bool, std::string>{true, ""};
                                      }});
    reg.register_chatcommand("hp", {"<name> <value>", "Set health of <name> to <value> hitpoints", {"ban"},
                                    [](tv::Server& s, const std::string& name, const std::string& param) {
                                        std::string target, value;
                                        // The digits-only form leaves value non-empty and free of
                                        // signs, which the conversion below depends on.
                                        if (!split_name(param, target, value, true)) {
                                            s.chat_send_player(name, "Invalid usage: " + param);
                                            return std::pair<bool, std::string>{false, ""};
                                        }
                                        tv::Player* p = s.get_player(target);
                                        if (!p) {
                                            s.chat_send_player(name, "Invalid target: " + target);
                                            return std::pair<bool, std::string>{false, ""};
                                        }
                                        // Any run of digits is taken; the health is held to the player's maximum.
                                        int most = p->properties().hp_max;
                                        // Strips leading zeros but keeps the last digit: "0003"
                                        // becomes "3". For "000" the search gives npos, so size -
                                        // 1 = 2 is erased and "0" remains.
                                        value.erase(0, std::min(value.find_first_not_of('0'), value.size() - 1));
                                        // Nine digits are at most 999999999, which fits an int, so
                                        // stoi cannot throw. Longer values go straight to the
                                        // maximum. The zeros must be gone first, or "0000000003"
                                        // would count as ten digits and give full health instead
                                        // of 3.
                                        int hp = value.size() > 9 ? most : std::min(std::stoi(value), most);
                                        s.set_hp(*p, hp);
                                        return std::pair<bool, std::string>{true, ""};
                                    }});
}

void init(tv::Server& s) {
    s.registry().register_node(block_def(false));
    s.registry().register_node(block_def(true));
    register_commands(s);
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_commandblock", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_commandblock
