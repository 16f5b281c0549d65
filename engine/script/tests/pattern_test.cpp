// The pattern functions against the language's stock library on ordinary patterns.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "engine/script/sandbox.h"

namespace tv::script {
namespace {


// Builds a program that leaves its outcome in the global r, so both interpreters can be asked the
// same question. table.maxn finds the last non-nil result even with nils before it; results that
// are nil at the end leave no trace. The runner must supply a global named kind. For
// string.find('hello world', 'o w') r ends as "number:5|number:7|".
std::string describe_call(const std::string& call) {
    // Collects up to ten results of call into a text "v1|v2|...".
    return "local a = {" + call + "}\nlocal n = table.maxn(a)\nr = ''\nlocal i = 1\n"
           "while i <= n do r = r .. kind(a[i]) .. ':' .. tostring(a[i]) .. '|' i = i + 1 end\n";
}

// Runs the program in a plain Lua state with the full standard library and returns r, or "error: "
// and the message. The stock type function is aliased to kind, so the text that runs here is the
// same as in sandbox_result.
std::string stock_result(const std::string& program) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "type");
    lua_setglobal(L, "kind");
    std::string out;
    // Either step leaves its error message on top of the stack, and a failed load skips the call.
    if (luaL_loadstring(L, program.c_str()) || lua_pcall(L, 0, 0, 0)) {
        out = std::string("error: ") + lua_tostring(L, -1);
    } else {
        lua_getglobal(L, "r");
        std::size_t len = 0;
        // The length matters because r may hold zero bytes, as in the '%z' case. The text is
        // copied before lua_close, which frees the string it points into.
        const char* text = lua_tolstring(L, -1, &len);
        out = text ? std::string(text, len) : "(nil)";
    }
    lua_close(L);
    return out;
}

// The sandbox half of the comparison. It returns the same forms as stock_result, "error: ", the
// text of r or "(nil)", so the two can be compared as strings.
std::string sandbox_result(const std::string& program) {
    script::Run run;
    run.open(lib_all);
    run.add_function("kind", [](HostCall& c) {
        // Indexed by Datum::Kind, so the order must follow that enum; the words must equal those
        // of the stock type function.
        static const char* names[] = {"nil", "boolean", "number", "string", "table"};
        c.results.items.push_back(Datum::of(names[int(c.args.item().kind)]));
    });
    const std::string e = run.run(program, "prog");
    if (!e.empty()) return "error: " + e;
    const Data d = run.get("r");
    return d.item().kind == Datum::Kind::string ? d.item().text : "(nil)";
}

// Runs each call through both interpreters and takes the stock one as the truth, so no expected
// values are listed here.
TEST(Patterns, SameResultsAsTheLanguage) {

    // Each entry is a Lua expression whose results describe_call gathers. Backslashes pass through
    // two languages: 'tab\\there' reaches Lua as 'tab\there', which Lua reads as a tab followed by
    // "here".
    const char* calls[] = {
        // anchors
        "string.find('hello world', '^hello')", "string.find('hello world', '^world')",
        "string.find('hello world', 'world$')", "string.find('a$b', '$b')", "string.match('abc', '^(a)(b)c$')",
        "string.find('xhello', 'hello', -5)", "string.find('abc', 'b', 10)", "string.find('abc', '', 10)",
        "string.find('abc', '', 4)", "string.find('', '')", "string.find('abc', 'c', -1)",
        // classes and sets
        "string.match('  key = value ', '^%s*(%w+)%s*=%s*(%w+)')", "string.match('x = 3.25e2', '%d+%.?%d*e?%d*')",
        "string.match('Hello World', '%u%l+$')", "string.match('tab\\there', '%c')", "string.match('a.b', '%.')",
        "string.match('A-z', '[%a-]+')", "string.match('hex ff09', '%x+', 4)", "string.match('a]b', '[]]')",
        "string.match('abc-def', '[^%-]+$')", "string.match('abc', '[a-b]+')", "string.match('a1!', '[%p]')",
        "string.match('\\0x', '%z')", "string.match('AbC', '%U')", "string.match('x^y', '[%^]')",
        "string.match('word1 word2', '%W')", "string.match('-b', '[a-]')",
        // quantifiers
        "string.match('aaab', 'a*')", "string.match('aaab', 'a-b')", "string.match('<a><b>', '<(.-)>')",
        "string.match('<a><b>', '<(.*)>')", "string.match('color colour', 'colou?r', 2)", "string.match('xyz', 'x+y+z+')",
        "string.find('aaa', 'b*')", "string.match('aaa', 'a-$')",
        // captures, position captures, back references
        "string.match('hello', '()ll()')", "string.find('hello', '(l)(l)')", "string.match('say \"hi\" now', '([\"\\'])(.-)%1')",
        "string.match('abab', '(ab)%1')", "string.match('key=val', '((%w+)=(%w+))')", "string.find('abc', '()')",
        // balance and frontier
        "string.match('f(a(b)c) d', '%b()')", "string.match('[[x]] y', '%b[]')", "string.match('THE (quick) fox', '%f[%a]%a+%f[%A]', 5)",
        "string.gsub('the cat sat', '%f[%w]%w+', 'X')", "string.find('ab', '%f[%a]')", "string.match('aXb', '%f[%u].')",
        // gsub forms
        "string.gsub('hello world', 'o', '0')", "string.gsub('hello world', 'o', '0', 1)", "string.gsub('abc', '', '-')",
        "string.gsub('hello', '(l)', '%1%1')", "string.gsub('hello', 'l', '%%')", "string.gsub('hello', 'l+', '<%0>')",
        "string.gsub('$name is $age', '%$(%w+)', {name = 'bob', age = 3})", "string.gsub('a b', '%w', {a = false})",
        "string.gsub('abc', '%w', string.upper)", "string.gsub('abc', '^a', 'x')", "string.gsub('aaa', '^a', 'x')",
        "string.gsub('one two', '(%w+) (%w+)', '%2 %1')", "string.gsub('x', 'x', '%a')", "string.gsub('abc', '.', {b = 7})",
        "string.gsub('hello', '', 'x', 2)", "string.gsub('abc', 'b*', '-')",
        // plain find and specials
        "string.find('a.b', '.', 1, true)", "string.find('a+b', '+', 1, true)", "string.find('a(b', '(', 1, true)",
        "string.find('hello', 'll')", "string.find('hello', 'xyz')", "string.find('hello', 'l', -2)",
        // errors
        "string.find('a', '%')", "string.find('a', '[a')", "string.find('a', '(a')", "string.find('a', 'a)')",
        "string.find('a', '%1')", "string.find('a', '%f')", "string.gsub('a', '(a)', '%2')", "string.gsub('a', 'a', true)",
        "string.gsub('abc', '%w', {a = {}})",
    };
    for (const char* call : calls) {
        const std::string program = describe_call(call);
        const std::string stock = stock_result(program);
        std::string ours = sandbox_result(program);
        // Error texts carry the chunk's name; compare the messages only.
        if (stock.rfind("error: ", 0) == 0) {
            // When the stock call fails, ours must fail too; the wording is shown on a mismatch
            // but takes no part in the check.
            EXPECT_EQ(ours.rfind("error: ", 0), 0u) << call << " gave " << ours << ", stock " << stock;
            continue;
        }
        // A sandbox error where stock succeeds fails here as well, since its "error: " text cannot
        // match the stock result.
        EXPECT_EQ(ours, stock) << call;
    }
}

// The loop bodies append to the global r, which the prefix sets to an empty text first. Patterns
// that match nothing must still advance: 'x*' on 'abc' matches empty at four positions, the end
// included, giving "<><><><>".
TEST(Patterns, GmatchIteratesLikeTheLanguage) {
    const char* loops[] = {
        "for k, v in string.gmatch('a=1, b=2, c=3', '(%w+)=(%w+)') do r = r .. k .. v .. ';' end",
        "for w in string.gmatch('one two  three', '%a+') do r = r .. '[' .. w .. ']' end",
        "for p in string.gmatch('abc', '()') do r = r .. p end",
        "for w in string.gmatch('abc', 'x*') do r = r .. '<' .. w .. '>' end",
        "for a in ('x1y22z333'):gmatch('%d+') do r = r .. a .. ',' end",
    };
    for (const char* loop : loops) {
        const std::string program = std::string("r = ''\n") + loop;
        EXPECT_EQ(sandbox_result(program), stock_result(program)) << loop;
    }
    // Checked against a literal instead of the stock library: the first pass appends "a1", the
    // second "b2".
    EXPECT_EQ(sandbox_result("r = '' for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do r = r .. k .. v end"),
              "a1b2");
}

TEST(Patterns, KnownResults) {
    // A few written out, so a fault shared with the comparison above still shows.
    EXPECT_EQ(sandbox_result(describe_call("string.find('hello world', 'o w')")), "number:5|number:7|");
    EXPECT_EQ(sandbox_result(describe_call("string.match('2024-01-15', '(%d+)-(%d+)-(%d+)')")),
              "string:2024|string:01|string:15|");
    EXPECT_EQ(sandbox_result(describe_call("string.gsub('hello world', '(%w+)', '<%1>')")),
              "string:<hello> <world>|number:2|");
    // The balance item runs from the first opening bracket to the one that closes it, so the inner
    // pair is carried along.
    EXPECT_EQ(sandbox_result(describe_call("string.match('f(a(b)c)', '%b()')")), "string:(a(b)c)|");
    // Position captures return numbers: the first l of hello is character 3, and the second
    // capture stands just past the last l, at 5.
    EXPECT_EQ(sandbox_result(describe_call("string.match('hello', '()ll()')")), "number:3|number:5|");
}

}  // namespace
}  // namespace tv::script
