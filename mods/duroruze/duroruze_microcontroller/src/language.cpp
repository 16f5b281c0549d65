/*
 * Interprets the chip's command text directly, without building a syntax tree: run moves a cursor
 * over the text, and evaluate settles a condition by rewriting it until no operator can be
 * reduced. Conditions see the ports as outside power merged with what the chip drives, so a
 * command can react to an earlier one in the same run. Commands change the driven ports and the
 * memory in RunState, and the memory goes to the Host after each completed command. A false return
 * therefore leaves earlier effects in place. The text has to pass through prepare first, since run
 * itself skips no blanks or comments.
 */
#include "mods/duroruze/duroruze_microcontroller/src/language.h"
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace duroruze_microcontroller {

namespace {

constexpr auto npos = std::string::npos;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Matches one exact capital letter. The nullptr for other names lets on and off pass over them and
// lets sbi try the text as a cell number instead. The pointer refers into p.
bool* port_of(Ports& p, const std::string& name) {
    if (name == "A") return &p.a;
    if (name == "B") return &p.b;
    if (name == "C") return &p.c;
    if (name == "D") return &p.d;
    return nullptr;
}

// The size test keeps a lone quote from serving as both its opening and its closing one.
bool quoted(const std::string& s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }

// Every occurrence, left to right, without overlaps. The first occurrence is always
// replaced, so a shorter `to` always shortens the text: the rewriting loops below end.
std::string replace_all(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (true) {
        size_t hit = text.find(from, i);
        if (hit == npos) break;
        out.append(text, i, hit - i);
        out += to;
        i = hit + from.size();
    }
    out.append(text, i, npos);
    return out;
}

// Cell n of the memory, from 1; the empty text for 0 and past the end.
std::string cell(const std::string& memory, const std::string& digits) {
    // Leading zeros are dropped first, so #007 reads cell 7 and a number of zeros alone names no
    // cell.
    size_t first = digits.find_first_not_of('0');
    if (first == npos) return "";
    std::string n = digits.substr(first);
    // Nine digits fit even a 32-bit unsigned long, so stoul cannot throw on a long reference.
    if (n.size() > 9) return "";
    size_t index = std::stoul(n);
    if (index > memory.size()) return "";
    return memory.substr(index - 1, 1);
}

// The parameters from just after "(" up to the ")" outside quotes, and the position after
// it; nullopt without that ")".
std::optional<std::pair<std::vector<std::string>, size_t>> parameters(const std::string& code, size_t open) {
    std::vector<std::string> out;
    std::string cur;
    bool inside = false;
    for (size_t i = open + 1; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') {
            inside = !inside;
            // The quotes stay in the parameter, because quoted() later uses them to tell text from
            // a condition.
            cur += c;
        } else if (!inside && c == ')') {
            // The last parameter is stored even when empty: "()" gives one empty text and "(1,Q,)"
            // gives three parameters. Brackets outside quotes are not nested here, so the first
            // ")" ends the list.
            out.push_back(std::move(cur));
            return std::make_pair(std::move(out), i + 1);
        } else if (!inside && c == ',') {
            out.push_back(std::move(cur));
            // A moved-from string has an unspecified value, so it is emptied before the next
            // parameter is collected.
            cur.clear();
        } else {
            cur += c;
        }
    }
    return std::nullopt;
}

bool is_if(const std::string& code, size_t i) { return code[i] == 'i' && i + 1 < code.size() && code[i + 1] == 'f'; }

// Just after the ";" that closes the current if.
std::optional<size_t> skip_to_endif(const std::string& code, size_t from) {
    // The count starts at 1 for the if whose condition was just read; nested ifs raise it and each
    // ";" closes the innermost one.
    int count = 1;
    for (size_t i = from; i < code.size(); ++i) {
        if (is_if(code, i)) ++count;
        else if (code[i] == ';' && --count == 0) return i + 1;
    }
    return std::nullopt;
}

// Just after the ">" that begins the current if's else-part.
std::optional<size_t> skip_to_else(const std::string& code, size_t from) {
    int count = 1;
    for (size_t i = from; i < code.size(); ++i) {
        // With A off in "if(A)if(B)on(C)>on(D);>on(A);" the search starts at the inner if. That
        // raises the count to 2, so the first ">" is passed over; the ";" brings it back to 1 and
        // the second ">" matches.
        if (is_if(code, i)) ++count;
        else if (code[i] == ';') {
            // The current if ended without an else-part; run then falls back to skip_to_endif.
            if (--count == 0) return std::nullopt;
        } else if (code[i] == '>' && count == 1) return i + 1;
    }
    return std::nullopt;
}

// One binary rewriting pass family: at the leftmost operator (from the second character)
// both neighbours must be digits; every equal three-character text becomes the result.
template <class Op>
bool reduce(std::string& t, const char* operators, Op op) {
    while (true) {
        // The search begins at index 1 because an operator in front has no left neighbour: "&1"
        // stays as it is and counts as reduced.
        size_t i = t.size() > 1 ? t.find_first_of(operators, 1) : npos;
        if (i == npos) return true;
        if (i + 1 >= t.size() || !is_digit(t[i - 1]) || !is_digit(t[i + 1])) return false;
        // Equal triples collapse together, so this is not plain left-to-right evaluation:
        // "0|1~0|1" becomes "1~1" and then "0". Each round shortens the text by at least two
        // characters, which ends the loop.
        t = replace_all(t, t.substr(i - 1, 3), op(t[i - 1], t[i], t[i + 1]) ? "1" : "0");
    }
}

}  // namespace

Ports merge(const Ports& real, const Ports& driven) {
    return {real.a || driven.a, real.b || driven.b, real.c || driven.c, real.d || driven.d};
}

std::string fresh_memory() { return std::string(EEPROM_SIZE + 1, '0'); }

// The order of the steps sets the binding: ports, memory references, "!", "=", and last "&", "|"
// and "~", which share one level. Text without operators comes back unchanged, so "hello" is a
// valid result and the caller decides whether it will do.
std::optional<std::string> evaluate(const std::string& condition, const Ports& merged, const std::string& memory) {
    std::string t = condition;
    for (char& c : t) {
        if (c == 'A') c = merged.a ? '1' : '0';
        else if (c == 'B') c = merged.b ? '1' : '0';
        else if (c == 'C') c = merged.c ? '1' : '0';
        else if (c == 'D') c = merged.d ? '1' : '0';
    }
    // Each round replaces at least the leftmost reference (two or more characters) by at
    // most one character.
    while (true) {
        size_t h = t.find('#');
        if (h == npos) break;
        size_t e = h + 1;
        while (e < t.size() && is_digit(t[e])) ++e;
        // A "#" without digits cannot be replaced, and leaving it in place would keep this loop
        // running forever.
        if (e == h + 1) return std::nullopt;
        const std::string ref = t.substr(h, e - h);
        const std::string value = cell(memory, ref.substr(1));
        std::string out;
        out.reserve(t.size());
        for (size_t i = 0; i < t.size();) {
            size_t end = i + ref.size();
            // The character after the match must not be a digit; otherwise #1 would also replace
            // the start of #12.
            if (t.compare(i, ref.size(), ref) == 0 && (end >= t.size() || !is_digit(t[end]))) {
                out += value;
                i = end;
            } else {
                out += t[i++];
            }
        }
        t = std::move(out);
    }
    // Each negation gets a single pass in this order: "!!0" becomes "!1" and then "0", while "!!1"
    // becomes "!0" and stays so.
    t = replace_all(t, "!0", "1");
    t = replace_all(t, "!1", "0");
    if (!reduce(t, "=", [](char l, char, char r) { return l == r; })) return std::nullopt;
    if (!reduce(t, "&|~", [](char l, char op, char r) {
            bool a = l == '1', b = r == '1';
            return op == '&' ? a && b : op == '|' ? a || b : a != b;
        }))
        return std::nullopt;
    return t;
}

bool run(const std::string& code, RunState& st, Host& host) {
    // Checked before anything runs, so an overlong program has no effect at all.
    if (code.size() > CODE_MAX) return false;
    const size_t n = code.size();
    size_t pos = 0;
    // Every step moves pos forward: a run costs at most a few passes over its text.
    while (true) {
        while (pos < n && code[pos] == ';') ++pos;
        if (pos >= n) return true;
        size_t open = code.find('(', pos);
        size_t gt = code.find('>', pos);
        // A ">" ahead of the next "(" means a then-part has just finished. Its else-part is jumped
        // over up to the closing ";", and without that ";" the program is invalid.
        if (gt != npos && (open == npos || gt < open)) {
            auto end = skip_to_endif(code, pos);
            if (!end) return false;
            pos = *end;
            continue;
        }
        if (open == npos) return false;
        const std::string name = code.substr(pos, open - pos);
        if (name == "if") {
            // Brackets are balanced only to find where the condition ends; evaluate does not
            // resolve them, so "if((A))" yields "(1)" and fails below.
            int depth = 1;
            size_t close = open + 1;
            for (; close < n; ++close) {
                if (code[close] == '(') ++depth;
                else if (code[close] == ')' && --depth == 0) break;
            }
            if (close >= n) return false;
            auto r = evaluate(code.substr(open + 1, close - open - 1), merge(st.input, st.driven), st.memory);
            if (!r) return false;
            if (*r == "1") {
                // The then-part simply runs on from here; its closing ";" is later skipped at the
                // top of the loop.
                pos = close + 1;
            } else if (*r == "0") {
                auto next = skip_to_else(code, close + 1);
                if (!next) next = skip_to_endif(code, close + 1);
                if (!next) return false;
                pos = *next;
            } else {
                return false;
            }
            host.store_memory(st.memory);
            continue;
        }
        auto parsed = parameters(code, open);
        if (!parsed) return false;
        const std::vector<std::string>& params = parsed->first;
        pos = parsed->second;
        if (name == "on" || name == "off") {
            // Names that are no port are ignored, so on(X,A) still switches A on.
            for (const auto& p : params)
                if (bool* port = port_of(st.driven, p)) *port = name == "on";
        } else if (name == "print") {
            std::string line;
            for (const auto& item : params) {
                if (quoted(item)) {
                    line += item.substr(1, item.size() - 2);
                    continue;
                }
                auto r = evaluate(item, merge(st.input, st.driven), st.memory);
                // Items must come out as 0 or 1. The host gets the line after the whole list is
                // evaluated, so one bad item prints nothing.
                if (!r || (*r != "0" && *r != "1")) return false;
                line += *r;
            }
            host.print(printable(line));
        } else if (name == "sbi") {
            if (params.size() != 2) return false;
            // The value is evaluated before the target is looked at, so a bad condition fails the
            // run even when the target names nothing.
            auto r = evaluate(params[1], merge(st.input, st.driven), st.memory);
            if (!r) return false;
            if (bool* port = port_of(st.driven, params[0])) {
                *port = *r == "1";
            } else if (auto number = decimal(params[0])) {
                double cellno = *number;
                // Whole numbers within the present memory are accepted, so 2.0 is cell 2; 1.5 or
                // 300 on a fresh memory changes nothing and the run goes on.
                if (cellno >= 1 && cellno <= double(st.memory.size()) && cellno == std::floor(cellno)) {
                    size_t i = size_t(cellno) - 1;
                    // One character gives way to the result: 256 cells and a result of 100
                    // characters make 355. A single-character write keeps the size and so passes
                    // even at the cap.
                    if (st.memory.size() - 1 + r->size() > EEPROM_MAX) return false;
                    st.memory = st.memory.substr(0, i) + *r + st.memory.substr(i + 1);
                }
            }
        } else if (name == "after") {
            if (params.size() != 2) return false;
            auto seconds = decimal(params[0]);
            // Only the upper end is limited; a negative delay reaches the host as it is.
            if (!seconds || *seconds > AFTER_MAX || !quoted(params[1])) return false;
            host.schedule(*seconds, params[1].substr(1, params[1].size() - 2));
        } else {
            return false;
        }
        // Stored after every command, so a failure further on does not take back what was written.
        host.store_memory(st.memory);
    }
}

std::string remove_commentary(const std::string& code) {
    bool inside = false;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '"') inside = !inside;
        else if (code[i] == ':' && !inside) return code.substr(0, i);
    }
    return code;
}

// The comment is cut while the quotes are intact. Blanks then go inside quotes too, while line
// breaks stay in the text.
std::string prepare(const std::string& code) {
    std::string out;
    for (char c : remove_commentary(code))
        if (c != ' ' && c != '\t') out += c;
    return out;
}

// The form is checked by hand because strtod alone would also take exponents, hexadecimal, inf and
// nan.
std::optional<double> decimal(const std::string& text) {
    size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits on both sides of the point count together, so "5." and ".5" pass but "." does not.
    size_t digits = 0;
    while (i < n && is_digit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0 || i != n) return std::nullopt;
    double v = std::strtod(text.c_str(), nullptr);
    // A long row of digits can overflow to infinity.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::string printable(const std::string& text) {
    std::string out;
    // The cast keeps bytes from 0x80 up, as in UTF-8 text; where char is signed they would compare
    // as negative and be dropped.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    return out;
}

}  // namespace duroruze_microcontroller
