/*
 * Converts values to table text and back, and prints them for reading. Writer walks a value depth
 * first, appending to one string, while Parser is a recursive descent over a byte range whose
 * methods all advance the same cursor p. Both report failure by returning false up the whole call
 * chain with the reason in error, and serialize and deserialize turn that into a Result and drop
 * the partial output. dump_into shares the key and string writers but marks cycles and excess
 * depth in the text where Writer fails.
 */
#include "engine/core/serialize.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace tv {

namespace {

// Deeper nesting is refused: it is never real data and would exhaust the stack.
constexpr int MAX_DEPTH = 256;

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Takes a length because the parser passes a pointer into the middle of its text. The bounds 2 and
// 8 are the lengths of "or" and "function", so other lengths skip the search.
bool is_keyword(const char* s, size_t n) {
    if (n < 2 || n > 8) return false;
    static const char* const words[] = {"and", "break", "do", "else", "elseif", "end", "false",
                                        "for", "function", "goto", "if", "in", "local", "nil",
                                        "not", "or", "repeat", "return", "then", "true", "until",
                                        "while"};
    for (const char* w : words)
        if (w[0] == s[0] && std::strlen(w) == n && std::memcmp(w, s, n) == 0) return true;
    return false;
}

// Decides whether a key can be written bare. A keyword fails, so a field called end is written as
// ["end"], which the parser's name branch would otherwise refuse.
bool is_identifier(const std::string& s) {
    if (s.empty() || !is_ident_start(s[0])) return false;
    for (char c : s)
        if (!is_ident_char(c)) return false;
    return !is_keyword(s.data(), s.size());
}

// Whole numbers in plain digits, others in the shortest text that reads back to the same double.
void append_number(std::string& out, double n) {
    char buf[400];
    std::to_chars_result r;
    // Under 1e21 a whole number has at most 21 digits and a sign, well within buf. Negative zero
    // also passes here and is written as -0, which parse_number turns back into negative zero.
    if (n == std::floor(n) && std::fabs(n) < 1e21)
        r = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed);
    else
        r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

bool needs_escape(unsigned char c) { return c < 0x20 || c == 0x7f || c == '"' || c == '\\'; }

// Copies stretches of ordinary bytes in one go and stops only at bytes that need an escape. Bytes
// from 0x80 up are copied as they are, so UTF-8 text stays readable.
void append_string(std::string& out, const std::string& s) {
    out += '"';
    size_t run = 0;  // start of the bytes not yet written
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = (unsigned char)s[i];
        if (!needs_escape(c)) continue;
        out.append(s, run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                char buf[8];
                // Always three digits, since the reader takes up to three. Byte 1 followed by the
                // character 2 becomes \0012 and reads back as those two; a shorter \12 would read
                // as byte 12.
                std::snprintf(buf, sizeof buf, "\\%03u", unsigned(c));
                out += buf;
            }
        }
    }
    out.append(s, run, std::string::npos);
    out += '"';
}

void append_key(std::string& out, const std::string& key) {
    if (is_identifier(key)) {
        out += key;
    } else {
        out += '[';
        append_string(out, key);
        out += ']';
    }
}

struct Writer {
    std::string out;
    std::vector<const Table*> path;  // tables being written, to refuse cycles
    std::string error;

    // Appends one value to out, recursing for tables. After false, both out and path are left half
    // done, so a Writer is not reusable after an error.
    bool write(const Value& v) {
        if (v.is_nil()) { out += "nil"; return true; }
        if (v.is_bool()) { out += v.as_bool() ? "true" : "false"; return true; }
        if (v.is_number()) {
            double n = v.as_number();
            if (!std::isfinite(n)) { error = "cannot serialize a non-finite number"; return false; }
            append_number(out, n);
            return true;
        }
        if (v.is_string()) { append_string(out, v.as_string()); return true; }
        // Whatever passed the checks above is taken to be a table. Only its ancestors are
        // compared, so one table reached through two sibling entries is legal and written out
        // twice; reading it back gives two separate tables.
        const Table* t = v.table_ptr().get();
        for (const Table* p : path)
            if (p == t) { error = "cannot serialize a table that contains itself"; return false; }
        // path holds the tables already open, so 256 nested tables pass and the 257th is refused.
        // parse_table has the same limit, which means nesting accepted here can be read back.
        if (path.size() >= MAX_DEPTH) { error = "tables nested too deeply to serialize"; return false; }
        path.push_back(t);
        out += '{';
        bool first = true;
        for (const Value& e : t->list) {
            if (!first) out += ", ";
            first = false;
            if (!write(e)) return false;
        }
        for (const auto& [k, e] : t->fields) {
            if (!first) out += ", ";
            first = false;
            append_key(out, k);
            out += " = ";
            if (!write(e)) return false;
        }
        out += '}';
        // Must match the push above. A table left on the path would make a later sibling that
        // refers to it look like a cycle.
        path.pop_back();
        return true;
    }
};

struct Parser {
    const char* begin;
    const char* p;
    const char* end;
    std::string error;

    // Keeps the first reason only, with the offset of p at that moment, so a caller further up
    // cannot replace the precise message. Returning false lets callers write return fail(...).
    bool fail(const std::string& why) {
        if (error.empty()) error = "bad serialized data at offset " + std::to_string(p - begin) + ": " + why;
        return false;
    }

    // Skips blanks and comments, which run from two dashes to the line end. A single dash stops
    // the loop, as it may begin a number.
    void skip_space() {
        while (p < end) {
            char c = *p;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++p;
            } else if (c == '-' && p + 1 < end && p[1] == '-') {
                while (p < end && *p != '\n') ++p;
            } else {
                break;
            }
        }
    }

    bool at(char c) const { return p < end && *p == c; }

    // Length of the word at p without moving p, or 0 if none starts there. Callers compare it
    // before memcmp, which keeps the comparison inside the text and matches whole words only.
    size_t ident_length() const {
        if (p >= end || !is_ident_start(*p)) return 0;
        const char* q = p;
        while (q < end && is_ident_char(*q)) ++q;
        return size_t(q - p);
    }

    // Scans the number's form by hand before from_chars converts it, so spellings such as inf,
    // which from_chars accepts, are turned away. The sign is read separately because blanks may
    // follow it: "- 5" gives -5.
    bool parse_number(double& out) {
        const char* start = p;
        bool negative = false;
        if (at('-')) {
            negative = true;
            ++p;
            skip_space();
        }
        const char* num = p;
        bool digits = false;
        while (p < end && is_digit(*p)) { ++p; digits = true; }
        if (at('.')) {
            ++p;
            while (p < end && is_digit(*p)) { ++p; digits = true; }
        }
        // Goes back to the start so that the reported offset points at the number, not past its
        // sign or point.
        if (!digits) { p = start; return fail("expected a number"); }
        if (at('e') || at('E')) {
            ++p;
            if (at('+') || at('-')) ++p;
            if (p >= end || !is_digit(*p)) return fail("bad exponent");
            while (p < end && is_digit(*p)) ++p;
        }
        // A number must not run into a word or a second point. This refuses 0x10, where the scan
        // stops at x, and 1.2.3, where it stops at the second point.
        if (p < end && (is_ident_char(*p) || *p == '.')) return fail("bad number");
        double v = 0;
        const char* from = num;
        if (*from == '.') {
            // from_chars needs a digit before the point
            std::string padded = "0" + std::string(num, p);
            auto r = std::from_chars(padded.data(), padded.data() + padded.size(), v);
            if (r.ec != std::errc() || r.ptr != padded.data() + padded.size()) return fail("number out of range");
        } else {
            auto r = std::from_chars(from, p, v);
            if (r.ec != std::errc() || r.ptr != p) return fail("number out of range");
        }
        if (!std::isfinite(v)) return fail("number out of range");
        out = negative ? -v : v;
        return true;
    }

    // Expects p on the opening quote, which may be single or double, and leaves it just after the
    // matching one. The other kind of quote is ordinary text inside.
    bool parse_string(std::string& out) {
        char quote = *p++;
        out.clear();
        while (true) {
            if (p >= end) return fail("unterminated string");
            const char* run = p;
            while (p < end && *p != quote && *p != '\\' && *p != '\n' && *p != '\r') ++p;
            out.append(run, p);
            if (p >= end) return fail("unterminated string");
            char c = *p++;
            if (c == quote) return true;
            // A raw line break ends in an error, but one preceded by a backslash is handled below
            // and becomes a newline in the string.
            if (c == '\n' || c == '\r') return fail("line break in string");
            if (c != '\\') { out += c; continue; }
            if (p >= end) return fail("unterminated string");
            char e = *p++;
            switch (e) {
                case 'a': out += '\a'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'v': out += '\v'; break;
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case '\'': out += '\''; break;
                case '\n': out += '\n'; break;
                // Exactly two hex digits are required: \x41 gives 4 * 16 + 1 = 65.
                case 'x': {
                    int v = 0;
                    for (int i = 0; i < 2; ++i) {
                        if (p >= end || !std::isxdigit((unsigned char)*p)) return fail("bad escape");
                        char h = *p++;
                        v = v * 16 + (is_digit(h) ? h - '0' : (std::tolower((unsigned char)h) - 'a' + 10));
                    }
                    out += char(v);
                    break;
                }
                // One to three decimal digits, the first already in e. \65 gives 65, and \256 is
                // refused because it does not fit in a byte.
                default: {
                    if (!is_digit(e)) return fail("bad escape");
                    int v = e - '0';
                    for (int i = 0; i < 2 && p < end && is_digit(*p); ++i) v = v * 10 + (*p++ - '0');
                    if (v > 255) return fail("bad escape");
                    out += char(v);
                }
            }
        }
    }

    // Chooses the reader from the first byte and leaves p just past the value. depth counts the
    // tables already open around it; only a further table raises it.
    bool parse_value(Value& out, int depth) {
        skip_space();
        if (p >= end) return fail("unexpected end");
        char c = *p;
        if (c == '{') return parse_table(out, depth + 1);
        if (c == '"' || c == '\'') {
            std::string s;
            if (!parse_string(s)) return false;
            out = Value(std::move(s));
            return true;
        }
        if (is_digit(c) || c == '-' || (c == '.' && p + 1 < end && is_digit(p[1]))) {
            double n = 0;
            if (!parse_number(n)) return false;
            out = Value(n);
            return true;
        }
        // The length test makes the words match whole: "nilly" has length 5, so it is not read as
        // nil followed by junk.
        size_t n = ident_length();
        if (n == 3 && std::memcmp(p, "nil", 3) == 0) { p += 3; out = Value(); return true; }
        if (n == 4 && std::memcmp(p, "true", 4) == 0) { p += 4; out = Value(true); return true; }
        if (n == 5 && std::memcmp(p, "false", 5) == 0) { p += 5; out = Value(false); return true; }
        if (n > 0) return fail("unexpected name '" + std::string(p, n) + "'");
        return fail("unexpected character");
    }

    // Reads positional, name = value and [key] = value entries in a single pass. Text keys go
    // straight into fields and positional values into the list, while numeric keys wait in
    // numbered until the list's final length is known. The result reaches out only once the whole
    // table has been read.
    bool parse_table(Value& out, int depth) {
        if (depth > MAX_DEPTH) return fail("tables nested too deeply");
        ++p;  // '{'
        auto t = std::make_shared<Table>();
        std::map<double, Value> numbered;  // [n] = v entries, merged into the list at the end
        while (true) {
            skip_space();
            if (p >= end) return fail("unterminated table");
            if (*p == '}') { ++p; break; }
            if (*p == '[') {
                ++p;
                Value key;
                skip_space();
                if (at('{')) return fail("table as key");
                if (!parse_value(key, depth)) return false;
                skip_space();
                if (!at(']')) return fail("expected ']'");
                ++p;
                skip_space();
                if (!at('=')) return fail("expected '='");
                ++p;
                Value v;
                if (!parse_value(v, depth)) return false;
                if (key.is_string()) {
                    // Assigning nil removes what an earlier entry stored under that key, so for
                    // repeated text keys the last entry decides.
                    if (v.is_nil()) t->fields.erase(key.as_string());
                    else t->fields[key.as_string()] = std::move(v);
                } else if (key.is_number()) {
                    // Nil is stored here too, so a later [3] = nil cancels an earlier [3] = 5. The
                    // merge skips it.
                    numbered[key.as_number()] = std::move(v);
                } else {
                    return fail("key is neither text nor number");
                }
            } else if (size_t n = ident_length(); n > 0 && !is_keyword(p, n)) {
                std::string key(p, n);
                p += n;
                skip_space();
                // A bare name is valid only as a key. The second test refuses ==, whose first sign
                // would otherwise pass for an assignment.
                if (!at('=') || (p + 1 < end && p[1] == '=')) return fail("unexpected name '" + key + "'");
                ++p;
                Value v;
                if (!parse_value(v, depth)) return false;
                if (v.is_nil()) t->fields.erase(key);
                else t->fields.insert_or_assign(std::move(key), std::move(v));
            } else {
                Value v;
                if (!parse_value(v, depth)) return false;
                t->list.push_back(std::move(v));
            }
            skip_space();
            // After a separator the loop may meet the closing brace, so one trailing comma or
            // semicolon is allowed. An empty entry such as {,} fails in parse_value.
            if (at(',') || at(';')) { ++p; continue; }
            if (at('}')) { ++p; break; }
            return fail("expected ',' or '}'");
        }
        // Positional entries win over [n] entries of the same index, as in the text's language.
        for (auto& [k, v] : numbered) {
            if (v.is_nil()) continue;
            double next = double(t->list.size() + 1);
            if (k >= 1 && k < next && k == std::floor(k)) continue;
            if (k == next) {
                t->list.push_back(std::move(v));
            } else {
                // Keys that cannot join the list, such as 0, 1.5 or one after a gap, are kept as
                // text fields. One of these replaces a field already written under the same text,
                // for example ["5"].
                std::string key;
                append_number(key, k);
                t->fields[key] = std::move(v);
            }
        }
        out = Value(std::move(t));
        return true;
    }
};

// Writes one entry per line, each indented a tab deeper than its table. path holds the open tables
// as in Writer, but a repeat or too much depth only leaves a marker in the text, so this has no
// failure to report.
void dump_into(std::string& out, const Value& v, int indent, std::vector<const Table*>& path) {
    if (v.is_nil()) { out += "nil"; return; }
    if (v.is_bool()) { out += v.as_bool() ? "true" : "false"; return; }
    // Numbers as people read them (0.1 + 0.2 shows as 0.3), not as they round-trip.
    if (v.is_number()) { out += format_number(v.as_number()); return; }
    if (v.is_string()) { append_string(out, v.as_string()); return; }
    const Table* t = v.table_ptr().get();
    if (t->list.empty() && t->fields.empty()) { out += "{}"; return; }
    for (const Table* p : path)
        if (p == t) { out += "<circular>"; return; }
    if (path.size() >= MAX_DEPTH) { out += "{...}"; return; }
    path.push_back(t);
    out += "{\n";
    std::string pad(indent + 1, '\t');
    for (const Value& e : t->list) {
        out += pad;
        dump_into(out, e, indent + 1, path);
        out += ",\n";
    }
    for (const auto& [k, e] : t->fields) {
        out += pad;
        append_key(out, k);
        out += " = ";
        dump_into(out, e, indent + 1, path);
        out += ",\n";
    }
    out.append(indent, '\t');
    out += '}';
    path.pop_back();
}

}  // namespace

Result<std::string> serialize(const Value& v) {
    Writer w;
    w.out = "return ";
    if (!w.write(v)) return Result<std::string>::failure(w.error);
    // The explicit move avoids a copy: a member of a local object is not moved automatically on
    // return.
    return std::move(w.out);
}

// Accepts an optional return, one value and an optional semicolon, with blanks and comments
// between them. The whole text must be used up, so a valid value followed by anything else is an
// error.
Result<Value> deserialize(const std::string& text) {
    Parser ps{text.data(), text.data(), text.data() + text.size(), {}};
    ps.skip_space();
    // The word must be exactly six long, so "returned" is not cut into return and "ed".
    // "return{1}" works because the brace ends the word.
    if (ps.ident_length() == 6 && std::memcmp(ps.p, "return", 6) == 0) ps.p += 6;
    ps.skip_space();
    if (ps.p >= ps.end) {
        ps.fail("no value");
        return Result<Value>::failure(ps.error);
    }
    Value v;
    if (!ps.parse_value(v, 0)) return Result<Value>::failure(ps.error);
    ps.skip_space();
    if (ps.at(';')) ++ps.p;
    ps.skip_space();
    if (ps.p != ps.end) {
        ps.fail("text after the value");
        return Result<Value>::failure(ps.error);
    }
    return v;
}

std::string dump(const Value& v) {
    std::string out;
    std::vector<const Table*> path;
    dump_into(out, v, 0, path);
    return out;
}

std::string format_number(double n) {
    if (std::isnan(n)) return "nan";
    if (std::isinf(n)) return n < 0 ? "-inf" : "inf";
    // Catches negative zero too, which the format below would print as -0.
    if (n == 0) return "0";
    char buf[64];
    // Fourteen digits hide rounding noise, so 0.1 + 0.2 prints as 0.3. Larger magnitudes switch to
    // an exponent: 12345678901234 stays plain, while 100000000000000 becomes 1e+14.
    std::snprintf(buf, sizeof buf, "%.14g", n);
    return buf;
}

}  // namespace tv
