// The pattern functions, on a matcher of our own: the language's pattern syntax, with a
// bound on the matcher's recursion (a long run of optional items cannot exhaust the C
// stack) and every step charged to the run (a lazy pattern cannot run on unseen by the hook).
#include <cctype>
#include <cstring>

#include "engine/script/sandbox_internal.h"

namespace tv::script {

namespace {

// start_capture refuses to open a capture once level reaches this bound, which keeps writes inside
// the capture array of Matcher.
constexpr int MAX_CAPTURES = 32;
// Limits how deeply match may nest, not how long the text is. Each optional item that matches adds
// a level: 200 times "a?" on 200 letters a reaches depth 201 and raises, while 199 pass.
constexpr int MAX_DEPTH = 200;
// Both markers are negative so they cannot be mistaken for a real length: one means the ')' has
// not been reached yet, the other stands for a "()" capture that yields a position.
constexpr int CAP_UNFINISHED = -1;
constexpr int CAP_POSITION = -2;
constexpr char ESC = '%';
// ']' is left out because it has a meaning only after '[', which is listed.
constexpr const char* SPECIALS = "^$*+?.([%-";
// Matcher steps charged at once.
constexpr unsigned STEP_BATCH = 1024;

// Only capture entries below level hold meaningful data; the array is not cleared, so nothing may
// read past level. The pointers lead into strings owned by Lua, which must stay reachable while
// the matcher is in use.
struct Matcher {
    const char* src_init;
    const char* src_end;
    const char* p_end;
    lua_State* L;
    int level;
    int depth;
    unsigned steps;
    struct {
        const char* init;
        std::ptrdiff_t len;
    } capture[MAX_CAPTURES];
};

// Steps gather here and reach charge in batches, so the inner loops stay cheap. 2500 steps give
// two charges of 1024, and settle hands over the remaining 452.
void step(Matcher& m) {
    if (++m.steps >= STEP_BATCH) {
        charge(m.L, m.steps);
        m.steps = 0;
    }
}

// Callers run this once matching is over; without it the part of a batch below 1024 would never be
// charged.
void settle(Matcher& m) {
    if (m.steps) charge(m.L, m.steps);
    m.steps = 0;
}

// Turns the digit of a back reference into an array index: '1' gives 0, and '0' gives -1 and is
// refused. A capture that is still open is refused too, since it has no length to compare.
int check_capture(Matcher& m, int l) {
    l -= '1';
    if (l < 0 || l >= m.level || m.capture[l].len == CAP_UNFINISHED)
        return luaL_error(m.L, "invalid capture index");
    return l;
}

// Searches from the newest capture down, so that ')' closes the innermost open one. In "((a)b)"
// the first ')' closes index 1 and the second closes index 0.
int capture_to_close(Matcher& m) {
    int level = m.level;
    for (level--; level >= 0; level--)
        if (m.capture[level].len == CAP_UNFINISHED) return level;
    return luaL_error(m.L, "invalid pattern capture");
}

// Returns the position just after one pattern item, where a quantifier may stand. The caller must
// have p below p_end, because the first character is read unchecked.
const char* class_end(Matcher& m, const char* p) {
    switch (*p++) {
    case ESC:
        if (p >= m.p_end) luaL_error(m.L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (p < m.p_end && *p == '^') p++;
        // The body runs before the test for ']', so a ']' directly after "[" or "[^" is an
        // ordinary member: "[]]" is a set holding just ']'. At the end of the pattern the
        // condition keeps looping, which leads back to the error above.
        do {
            if (p >= m.p_end) luaL_error(m.L, "malformed pattern (missing ']')");
            if (*(p++) == ESC && p < m.p_end) p++;
        } while (p >= m.p_end || *p != ']');
        return p + 1;
    default: return p;
    }
}

// An upper case letter is looked up by its lower case form and the answer inverted, so 'D' accepts
// what 'd' does not. Characters without a class match themselves, which is how "%." means a
// literal dot.
bool match_class(int c, int cl) {
    bool res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = (c == 0); break;
    default: return cl == c;
    }
    if (std::isupper(cl)) res = !res;
    return res;
}

// p points at '[', ec at the closing ']'.
bool match_bracket_class(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == ESC) {
            p++;
            if (match_class(c, static_cast<unsigned char>(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // A '-' makes a range only with a member on both sides before the closing bracket. In
            // "[a-c]" p moves to 'c' and p - 2 is 'a'; in "[a-]" both characters are plain
            // members.
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p)) return sig;
        } else if (static_cast<unsigned char>(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// The end of the text matches no item, not even '.', and this test is what stops the loops in
// max_expand and min_expand. Bytes go through unsigned char because the ctype functions are
// undefined for negative values.
bool single_match(Matcher& m, const char* s, const char* p, const char* ep) {
    if (s >= m.src_end) return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.': return true;
    case ESC: return match_class(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return match_bracket_class(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char* do_match(Matcher& m, const char* s, const char* p);

// Every recursion passes through here, so depth is the true nesting. An error leaves without the
// decrement, and the entry loops set depth back to 0 before each attempt.
const char* match(Matcher& m, const char* s, const char* p) {
    if (++m.depth > MAX_DEPTH) luaL_error(m.L, "pattern too complex");
    const char* r = do_match(m, s, p);
    m.depth--;
    return r;
}

const char* match_balance(Matcher& m, const char* s, const char* p) {
    if (p + 1 >= m.p_end) luaL_error(m.L, "malformed pattern (missing arguments to '%%b')");
    if (s >= m.src_end || *s != *p) return nullptr;
    const int b = *p, e = *(p + 1);
    int cont = 1;
    while (++s < m.src_end) {
        step(m);
        // The closing character is tested first, so that with equal delimiters the second one
        // closes the pair. For "(a(b)c)" cont goes 1, 2, 1, 0, and the result points past the last
        // ')'.
        if (*s == e) {
            if (--cont == 0) return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

// Greedy repetition: count how many items fit, then try the rest of the pattern from the longest
// run down. For "a*ab" on "aaab" the count is 3; the rest fails there and succeeds at 2.
const char* max_expand(Matcher& m, const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (single_match(m, s + i, p, ep)) {
        step(m);
        i++;
    }
    while (i >= 0) {
        step(m);
        const char* res = match(m, s + i, ep + 1);
        if (res) return res;
        i--;
    }
    return nullptr;
}

// Lazy repetition: the rest of the pattern is tried first, and one more item is taken only when
// that fails.
const char* min_expand(Matcher& m, const char* s, const char* p, const char* ep) {
    for (;;) {
        step(m);
        const char* res = match(m, s, ep + 1);
        if (res) return res;
        if (single_match(m, s, p, ep)) s++;
        else return nullptr;
    }
}

const char* start_capture(Matcher& m, const char* s, const char* p, int what) {
    if (m.level >= MAX_CAPTURES) luaL_error(m.L, "too many captures");
    m.capture[m.level].init = s;
    m.capture[m.level].len = what;
    m.level++;
    const char* res = match(m, s, p);
    // The level is given back on failure, so that another path tried by a caller does not see this
    // capture.
    if (!res) m.level--;
    return res;
}

const char* end_capture(Matcher& m, const char* s, const char* p) {
    const int l = capture_to_close(m);
    m.capture[l].len = s - m.capture[l].init;
    const char* res = match(m, s, p);
    // Reopens the capture on failure: backtracking may reach the same ')' again at another
    // position, and capture_to_close must find it open.
    if (!res) m.capture[l].len = CAP_UNFINISHED;
    return res;
}

const char* match_capture(Matcher& m, const char* s, int l) {
    l = check_capture(m, l);
    // A position capture has length -2, which becomes a huge size_t; the length test then fails
    // and memcmp is not reached.
    const auto len = std::size_t(m.capture[l].len);
    if (std::size_t(m.src_end - s) >= len && std::memcmp(m.capture[l].init, s, len) == 0) return s + len;
    return nullptr;
}

// Plain items, "%b", "%f" and back references advance s and p within this loop at no cost in
// depth. Recursion is kept for captures and quantifiers, where a failure must return to an earlier
// choice.
const char* do_match(Matcher& m, const char* s, const char* p) {
    for (;;) {
        step(m);
        if (p >= m.p_end) return s;
        switch (*p) {
        case '(':
            if (p + 1 < m.p_end && *(p + 1) == ')') return start_capture(m, s, p + 2, CAP_POSITION);
            return start_capture(m, s, p + 1, CAP_UNFINISHED);
        case ')': return end_capture(m, s, p + 1);
        case '$':
            // '$' is an anchor only as the last character of the pattern; anywhere else it falls
            // through and matches itself.
            if (p + 1 == m.p_end) return (s == m.src_end) ? s : nullptr;
            break;
        case ESC:
            if (p + 1 < m.p_end && *(p + 1) == 'b') {
                s = match_balance(m, s, p + 2);
                if (!s) return nullptr;
                p += 4;
                continue;
            }
            if (p + 1 < m.p_end && *(p + 1) == 'f') {
                p += 2;
                if (p >= m.p_end || *p != '[') luaL_error(m.L, "missing '[' after '%%f' in pattern");
                const char* ep = class_end(m, p);
                // Both ends of the text count as a zero byte. "%f[%w]" on "ab cd" holds before 'a'
                // and before 'c', but not before 'b', whose predecessor is already in the set.
                const int previous = (s == m.src_init) ? 0 : static_cast<unsigned char>(*(s - 1));
                const int current = (s < m.src_end) ? static_cast<unsigned char>(*s) : 0;
                if (match_bracket_class(previous, p, ep - 1) || !match_bracket_class(current, p, ep - 1))
                    return nullptr;
                p = ep;
                continue;
            }
            if (p + 1 < m.p_end && std::isdigit(static_cast<unsigned char>(*(p + 1)))) {
                s = match_capture(m, s, static_cast<unsigned char>(*(p + 1)));
                if (!s) return nullptr;
                p += 2;
                continue;
            }
            break;
        default: break;
        }
        const char* ep = class_end(m, p);
        const bool matched = single_match(m, s, p, ep);
        const char q = ep < m.p_end ? *ep : '\0';
        switch (q) {
        // Taking the item needs a recursive call, because a later failure must come back here;
        // skipping it is the last choice, so the loop simply goes on.
        case '?': {
            if (matched) {
                const char* res = match(m, s + 1, ep + 1);
                if (res) return res;
            }
            p = ep + 1;
            continue;
        }
        case '*': return max_expand(m, s, p, ep);
        // The first item is already matched, so max_expand starts one further and may add none.
        case '+': return matched ? max_expand(m, s + 1, p, ep) : nullptr;
        case '-': return min_expand(m, s, p, ep);
        default:
            if (!matched) return nullptr;
            s++;
            p = ep;
            continue;
        }
    }
}

// Without captures, index 0 stands for the whole match from s to e. That is why "%1" in a
// replacement works with a pattern that has no parentheses.
void push_one_capture(Matcher& m, int i, const char* s, const char* e) {
    if (i >= m.level) {
        if (i == 0) lua_pushlstring(m.L, s, std::size_t(e - s));
        else luaL_error(m.L, "invalid capture index");
        return;
    }
    const std::ptrdiff_t l = m.capture[i].len;
    if (l == CAP_UNFINISHED) luaL_error(m.L, "unfinished capture");
    if (l == CAP_POSITION) lua_pushinteger(m.L, m.capture[i].init - m.src_init + 1);
    else lua_pushlstring(m.L, m.capture[i].init, std::size_t(l));
}

int push_captures(Matcher& m, const char* s, const char* e) {
    // A null s asks for explicit captures only. find passes null, as it has already pushed the
    // bounds of the match.
    const int n = (m.level == 0 && s) ? 1 : m.level;
    luaL_checkstack(m.L, n, "too many captures");
    for (int i = 0; i < n; i++) push_one_capture(m, i, s, e);
    return n;
}

void init_matcher(Matcher& m, lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp) {
    m.L = L;
    m.src_init = s;
    m.src_end = s + ls;
    m.p_end = p + lp;
    m.level = 0;
    m.depth = 0;
    m.steps = 0;
}

// Counts negative positions from the end: with length 5, -1 becomes 5. Positions before the start,
// such as -7, become 0.
std::ptrdiff_t relative_position(std::ptrdiff_t pos, std::size_t len) {
    if (pos < 0) pos += std::ptrdiff_t(len) + 1;
    return pos >= 0 ? pos : 0;
}

int find_aux(lua_State* L, bool find) {
    std::size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    std::ptrdiff_t init = relative_position(luaL_optinteger(L, 3, 1), ls) - 1;
    if (init < 0) init = 0;
    else if (std::size_t(init) > ls) init = std::ptrdiff_t(ls);
    bool plain = lua_toboolean(L, 4);
    // A pattern without special characters takes the direct search below. The check against '\0'
    // is needed because strchr also finds the terminator, which would make a zero byte look
    // special.
    if (!plain) {
        plain = true;
        for (std::size_t i = 0; i < lp && plain; ++i)
            if (std::strchr(SPECIALS, p[i]) && p[i] != '\0') plain = false;
    }
    if (find && plain) {
        // memmem is linear in the text and the needle: no input makes it quadratic.
        charge(L, 1 + (ls - std::size_t(init) + lp) / 4);
        const void* at = lp == 0 ? s + init : memmem(s + init, ls - std::size_t(init), p, lp);
        if (at) {
            const auto* found = static_cast<const char*>(at);
            lua_pushinteger(L, found - s + 1);
            lua_pushinteger(L, lua_Integer(found - s) + lua_Integer(lp));
            return 2;
        }
    } else {
        Matcher m;
        const bool anchor = lp > 0 && *p == '^';
        if (anchor) {
            p++;
            lp--;
        }
        init_matcher(m, L, s, ls, p, lp);
        const char* s1 = s + init;
        // The end of the text is tried as well, since an empty match may fit there: "abc" has four
        // starts. steps is not reset between them, so many short failures still add up to a
        // charge.
        do {
            m.level = 0;
            m.depth = 0;
            const char* res = match(m, s1, p);
            if (res) {
                settle(m);
                if (find) {
                    lua_pushinteger(L, s1 - s + 1);
                    lua_pushinteger(L, res - s);
                    return push_captures(m, nullptr, nullptr) + 2;
                }
                return push_captures(m, s1, res);
            }
        } while (s1++ < m.src_end && !anchor);
        settle(m);
    }
    lua_pushnil(L);
    return 1;
}

int gmatch_aux(lua_State* L) {
    std::size_t ls = 0, lp = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
    Matcher m;
    init_matcher(m, L, s, ls, p, lp);
    // The third upvalue is the offset where the next search begins. After an empty match at the
    // very end it is one past the length, so this loop does not start and the iteration ends. A
    // leading '^' is not stripped here and matches itself.
    for (const char* src = s + lua_tointeger(L, lua_upvalueindex(3)); src <= m.src_end; src++) {
        m.level = 0;
        m.depth = 0;
        const char* e = match(m, src, p);
        if (e) {
            settle(m);
            lua_Integer next = e - s;
            if (e == src) next++;  // an empty match: move on by one
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return push_captures(m, src, e);
        }
    }
    settle(m);
    return 0;
}

// Appends to the result after checking that it still fits under the cap.
void add_checked(lua_State* L, luaL_Buffer* b, const char* s, std::size_t len) {
    // The extra buffer size leaves room for text already waiting in the luaL_Buffer, which may be
    // flushed into a string by the same call.
    reserve(L, len + LUAL_BUFFERSIZE);
    luaL_addlstring(b, s, len);
}

void add_value_checked(lua_State* L, luaL_Buffer* b) {
    reserve(L, lua_objlen(L, -1) + LUAL_BUFFERSIZE);
    luaL_addvalue(b);
}

void add_string_replacement(Matcher& m, luaL_Buffer* b, const char* s, const char* e) {
    std::size_t l = 0;
    const char* news = lua_tolstring(m.L, 3, &l);
    // '%' followed by a digit inserts a capture, "%0" the whole match, and '%' before another
    // character that character. With the capture "ab", "<%1>" gives "<ab>". A lone '%' at the end
    // is dropped.
    for (std::size_t i = 0; i < l; i++) {
        if (news[i] != ESC) {
            luaL_addchar(b, news[i]);
            continue;
        }
        i++;
        if (i >= l) break;
        if (!std::isdigit(static_cast<unsigned char>(news[i]))) {
            luaL_addchar(b, news[i]);
        } else if (news[i] == '0') {
            add_checked(m.L, b, s, std::size_t(e - s));
        } else {
            push_one_capture(m, news[i] - '1', s, e);
            add_value_checked(m.L, b);
        }
    }
}

void add_replacement(Matcher& m, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = m.L;
    // Each replacement costs at least one step, plus one for every 32 bytes matched, so a match of
    // 320 bytes costs 11.
    charge(L, 1 + std::size_t(e - s) / 32);
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING: add_string_replacement(m, b, s, e); return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = push_captures(m, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        push_one_capture(m, 0, s, e);
        lua_rawget(L, 3);
        break;
    default: break;
    }
    // nil or false from the function or table means "leave it": the matched text is put back
    // unchanged, though pattern_gsub still counts it as a match.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, std::size_t(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    add_value_checked(L, b);
}

}  // namespace

int pattern_find(lua_State* L) { return find_aux(L, true); }
int pattern_match(lua_State* L) { return find_aux(L, false); }

int pattern_gmatch(lua_State* L) {
    // These checks also turn number arguments into strings in place, so gmatch_aux finds real
    // strings in its upvalues, and the closure keeps them alive.
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatch_aux, 3);
    return 1;
}

int pattern_gsub(lua_State* L) {
    std::size_t srcl = 0, lp = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const int tr = lua_type(L, 3);
    // The default allows for one match at each byte and one at the end, so it never cuts the work
    // short.
    const lua_Integer max_s = luaL_optinteger(L, 4, lua_Integer(srcl) + 1);
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    const bool anchor = lp > 0 && *p == '^';
    if (anchor) {
        p++;
        lp--;
    }
    Matcher m;
    init_matcher(m, L, src, srcl, p, lp);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    lua_Integer n = 0;
    while (n < max_s) {
        m.level = 0;
        m.depth = 0;
        const char* e = match(m, src, p);
        if (e) {
            n++;
            add_replacement(m, &b, src, e);
        }
        // A non-empty match is jumped over; otherwise one byte is copied, so the loop always moves
        // on. Replacing "" by "-" in "abc" gives "-a-b-c-" and 4, while "%w*" by "x" gives "xx"
        // and 2.
        if (e && e > src) {
            src = e;
        } else if (src < m.src_end) {
            // luaL_addchar allocates only when the buffer is full, so the cap needs checking only
            // then.
            if (b.p == b.buffer + LUAL_BUFFERSIZE) reserve(L, LUAL_BUFFERSIZE);
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor) break;
    }
    settle(m);
    // Copies what is left after max_s replacements or after the single attempt of an anchored
    // pattern; it is empty when the loop reached the end.
    add_checked(L, &b, src, std::size_t(m.src_end - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

}  // namespace tv::script
