// Forms, chat, chat commands with privileges, and sounds.
#include <gtest/gtest.h>
#include "engine/forms/form_area.h"
#include "engine/players/player_area.h"
#include "engine/players/tests/fixture.h"

namespace tv::players_test {
namespace {

// Covers each escaped character, text that needs no escaping, and the empty string.
TEST(Forms, Escape) {
    struct Case { const char* text; const char* escaped; };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"a[b]c", "a\\[b\\]c"},
        {"x;y,z", "x\\;y\\,z"},
        {"back\\slash", "back\\\\slash"},
        {"]field[evil;;]", "\\]field\\[evil\\;\\;\\]"},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(formspec_escape(c.text), c.escaped) << c.text;
}

// The first value would end the field and start a button if it went in unescaped. The others cover
// adjacent keys, a key without a value, and an unclosed "${" that must survive unchanged.
TEST(Forms, NodeFormExpandsEscapedMetadata) {
    struct Case { const char* form; std::map<std::string, std::string> fields; const char* shown; };
    const Case cases[] = {
        {"field[text;;${text}]", {{"text", "hi]button[x;y"}}, "field[text;;hi\\]button\\[x\\;y]"},
        {"label[${a}${b}]", {{"a", "1"}, {"b", "2"}}, "label[12]"},
        {"label[${missing}]", {}, "label[]"},
        {"label[${open", {}, "label[${open"},
    };
    for (auto& c : cases) EXPECT_EQ(expand_node_formspec(c.form, c.fields), c.shown) << c.form;
}

// Fields are accepted only while that very form is open for that very player. The callbacks record
// what reaches them, so a refused submission shows both as an error line and as a gap in the
// record.
TEST(Forms, FieldsOnlyForAFormThatWasShown) {
    // Shared because the registered callbacks hold their own copies of the pointer and must append
    // to the same list the test reads.
    auto seen = std::make_shared<std::vector<std::string>>();
    auto hooks = testing::test_package("formhooks", [seen](Server& s) {
        s.register_on_player_receive_fields([seen](Server&, Player& p, const std::string& form, const Fields& f) {
            std::string line = p.name() + " [" + form + "]";
            for (auto& [k, v] : f) line += " " + k + "=" + v;
            seen->push_back(line);
            return form == "ptest:first";  // handled: later callbacks do not see it
        });
        // Registered second, so it sees a form only when the first callback returned false.
        s.register_on_player_receive_fields([seen](Server&, Player&, const std::string& form, const Fields&) {
            seen->push_back("second saw [" + form + "]");
            return false;
        });
    }, {"ptest"});
    testing::TestWorld tw({fixture_package(), hooks}, {}, {{"mg_name", "singlenode"}});
    prepare_ground(tw.server());
    Server& s = tw.server();
    // Both players join, so that kim's refusal below comes from the form being open for sam alone
    // and not from kim being absent.
    tw.run("join sam\njoin kim");

    EXPECT_TRUE(contains(tw.run("fields sam ptest:first go=1"), "error: the form ptest:first is not open for sam"));
    s.show_formspec("sam", "ptest:first", "size[2,2]button[0,0;1,1;go;Go]");
    EXPECT_TRUE(tw.has_line("form: sam ptest:first size[2,2]button[0,0;1,1;go;Go]"));
    EXPECT_TRUE(contains(tw.run("fields kim ptest:first go=1"), "error: the form ptest:first is not open for kim"));
    // The console decodes %20 and %3D, so the callback gets the single field go with the value "a
    // b=c".
    tw.run("fields sam ptest:first go=a%20b%3Dc");
    // The quit field still reaches the callbacks before the form closes, which is why it is in the
    // expected list while the next submission is refused.
    tw.run("fields sam ptest:first quit=true");
    EXPECT_TRUE(contains(tw.run("fields sam ptest:first go=1"), "error: the form ptest:first is not open for sam"));

    // Showing another form replaces the open one.
    s.show_formspec("sam", "ptest:other", "size[1,1]");
    // Each player has one entry, so this overwrites ptest:other and fields for that form are
    // refused from here on.
    s.show_formspec("sam", "ptest:third", "size[1,1]");
    EXPECT_TRUE(contains(tw.run("fields sam ptest:other x=1"), "error:"));
    tw.run("fields sam ptest:third x=1");
    // The inventory form is always open and reaches the callbacks under the empty name.
    tw.run("fields sam inventory craft=1");

    // The exact order counts. The four refused submissions leave no entry, and ptest:first has no
    // "second saw" line because the first callback handled it.
    std::vector<std::string> expected = {
        "sam [ptest:first] go=a b=c",
        "sam [ptest:first] quit=true",
        "sam [ptest:third] x=1",
        "second saw [ptest:third]",
        "sam [] craft=1",
        "second saw []",
    };
    EXPECT_EQ(*seen, expected);
}

// Follows a node's form from the right click to the node's own field handler, and checks that
// opening a second node's form shuts out the first.
TEST(Forms, NodeFormShownOnRightClickAndSubmittedToTheNode) {
    World w;
    w.s().set_node({2, 1, 2}, Node("ptest:sign"));
    // The semicolon makes the escaping visible in the form line expected below.
    w.s().get_meta({2, 1, 2}).set_string("text", "a;b");
    w.run("join sam");
    // Knowing the form's name is not enough: before the right click has opened it, the fields are
    // refused.
    EXPECT_TRUE(contains(w.run("fields sam nodemeta:2,1,2 text=x"), "error: the form nodemeta:2,1,2 is not open for sam"));
    auto out = w.run("rightclick sam 2 1 2");
    EXPECT_TRUE(contains(out, "form: sam nodemeta:2,1,2 field[text;;a\\;b]")) << ::testing::PrintToString(out);

    w.s().set_node({3, 1, 2}, Node("ptest:chest"));
    // Opening the chest replaces the sign's form, so the last command is refused although the sign
    // was open a moment before. The %25 arrives at the chest as a plain percent sign.
    out = w.run("rightclick sam 3 1 2\nfields sam nodemeta:3,1,2 key=v%25\nfields sam nodemeta:2,1,2 text=late");
    EXPECT_TRUE(contains(out, "form: sam nodemeta:3,1,2 size[8,9]list[nodemeta:3,1,2;main;0,0;4,1;]"));
    EXPECT_TRUE(contains(out, "log: action: chest field key=v% from sam"));
    EXPECT_TRUE(contains(out, "error: the form nodemeta:2,1,2 is not open for sam"));

    // Sneaking, the click places instead of opening.
    w.run("give sam ptest:cobble\ncontrol sam sneak on");
    // The click is on the top face of the chest at y 1, so the cobble lands at y 2.
    out = w.run("place sam 3 1 2 +y");
    EXPECT_FALSE(contains(out, "form:"));
    EXPECT_EQ(w.s().get_node({3, 2, 2}).name, "ptest:cobble");
}

// Plain chat goes to everyone, while command replies and refusals go to the sender alone.
TEST(Chat, CommandsAndPrivileges) {
    World w;
    w.run("join sam");
    struct Case { const char* line; const char* reply; };
    // Missing privileges are named as "server, ban", not in alphabetical order, unlike the sorted
    // list that grant prints below.
    const Case cases[] = {
        {"chat sam /secret now", "chat: sam: You don't have permission to run secret (missing privileges: server, ban)"},
        {"chat sam /ping", "chat: sam: pong sam"},
        {"chat sam /nosuch", "chat: sam: Invalid command: /nosuch"},
        {"chat sam hello there", "chat: *: <sam> hello there"},
        // The text is the rest of the line as typed: repeated spaces and tabs stay.
        {"chat sam  two  spaces\tand a tab ", "chat: *: <sam> two  spaces\tand a tab"},
        {"chat sam /ping  x", "chat: sam: pong sam"},
    };
    for (auto& c : cases) {
        auto out = w.run(c.line);
        EXPECT_TRUE(contains(out, c.reply)) << c.line << ": " << ::testing::PrintToString(out);
    }
    EXPECT_TRUE(contains(w.run("grant sam ban"), "privs sam ban,interact,shout"));
    // With ban granted, only the privilege still lacking is named.
    EXPECT_TRUE(contains(w.run("chat sam /secret now"), "chat: sam: You don't have permission to run secret (missing privileges: server)"));
    w.run("grant sam server");
    EXPECT_TRUE(contains(w.run("chat sam /secret now"), "chat: sam: secret for sam: now"));
    // Spaces inside the parameter text reach the command unchanged.
    EXPECT_TRUE(contains(w.run("chat sam /secret a  b   c"), "chat: sam: secret for sam: a  b   c"));

    // Without shout, plain chat is refused.
    w.s().set_player_privs("sam", {"interact"});
    EXPECT_TRUE(contains(w.run("chat sam hi"), "chat: sam: You don't have permission to shout."));
}

// Privileges are looked up by name, so a command can be checked and run for someone who has never
// joined.
TEST(Chat, CommandsOnBehalfOfAnOfflinePlayer) {
    World w;
    EXPECT_EQ(w.s().run_chatcommand("ada", "secret", "x").second,
              "You don't have permission to run secret (missing privileges: server, ban)");
    w.run("grant ada server,ban");
    auto [ok, message] = w.s().run_chatcommand("ada", "secret", "x");
    EXPECT_TRUE(ok);
    EXPECT_EQ(message, "secret for ada: x");
    // Granted before the first join: added to what a new player gets, and kept.
    w.run("join ada");
    Player& ada = *w.s().get_player("ada");
    // The result joins the two granted privileges with interact and shout, which a new player gets
    // anyway.
    EXPECT_EQ(ada.privs(), (std::set<std::string>{"ban", "interact", "server", "shout"}));
}

// The cases share one world and run in order, so later replies depend on earlier grants.
TEST(Chat, EngineCommands) {
    World w;
    // Only sam gets privs, which lets the same grant command succeed for sam and be refused for
    // kim.
    w.run("join sam\njoin kim\ngrant sam privs");
    struct Case { const char* line; const char* reply; };
    const Case cases[] = {
        {"chat kim /privs", "chat: kim: Privileges of kim: interact, shout"},
        {"chat kim /privs sam", "chat: kim: Privileges of sam: interact, privs, shout"},
        {"chat kim /grant kim privs", "chat: kim: You don't have permission to run grant (missing privileges: privs)"},
        {"chat sam /grant kim fly, fast", "chat: sam: Privileges of kim: fast, fly, interact, shout"},
        {"chat sam /revoke kim fly", "chat: sam: Privileges of kim: fast, interact, shout"},
        {"chat sam /grant nobody fly", "chat: sam: Player nobody does not exist."},
        {"chat sam /grant kim", "chat: sam: Usage: /grant NAME PRIVILEGES"},
        {"chat sam /me waves", "chat: *: * sam waves"},
        {"chat sam /msg kim psst  there", "chat: kim: DM from sam: psst  there"},  // spaces as typed
        {"chat sam /msg kim psst", "chat: sam: Message sent."},
        {"chat sam /msg nobody hi", "chat: sam: The player nobody is not online."},
        {"chat sam /help ping", "chat: sam: /ping: no privileges"},
        {"chat sam /help", "chat: sam: Available commands: grant, help, me, msg, ping, privs, revoke, secret"},
    };
    for (auto& c : cases) {
        auto out = w.run(c.line);
        EXPECT_TRUE(contains(out, c.reply)) << c.line << ": " << ::testing::PrintToString(out);
    }
    // Checks the player object itself after the cases: fast was granted and kept, fly was granted
    // and then revoked.
    EXPECT_TRUE(w.s().get_player("kim")->has_priv("fast"));
    EXPECT_FALSE(w.s().get_player("kim")->has_priv("fly"));
}

// A message to an absent player is dropped without an event, and one to all is a single line
// addressed to "*".
TEST(Chat, SendToOneAndToAll) {
    World w;
    w.run("join sam");
    w.s().chat_send_player("sam", "hello");
    w.s().chat_send_player("nobody", "lost");
    w.s().chat_send_all("to everyone");
    EXPECT_TRUE(w.tw.has_line("chat: sam: hello"));
    EXPECT_TRUE(w.tw.has_line("chat: *: to everyone"));
    EXPECT_TRUE(w.tw.lines_with("chat: nobody").empty());
}

// Each case sets a different target: a position, a player or an object. The distance of 32 in the
// last two lines is the default, since only at_pos sets its own.
TEST(Sounds, PlayedAsEvents) {
    World w;
    w.run("join sam");
    struct Case { SoundSpec spec; SoundParams params; const char* line; };
    SoundParams at_pos;
    at_pos.pos = Pos{1, 2, 3};
    at_pos.gain = 0.5;
    at_pos.max_hear_distance = 16;
    SoundParams to_sam;
    to_sam.to_player = "sam";
    to_sam.loop = true;
    SoundParams at_object;
    at_object.object = 1;
    const Case cases[] = {
        {{"ptest_click", 1.0, 1.0}, at_pos, "sound: ptest_click gain=0.5 pitch=1 pos=(1,2,3) max_hear_distance=16"},
        {{"ptest_hum", 0.8, 1.2}, to_sam, "sound: ptest_hum gain=0.8 pitch=1.2 to=sam max_hear_distance=32 loop"},
        {{"ptest_step", 1.0, 1.0}, at_object, "sound: ptest_step gain=1 pitch=1 object=1 max_hear_distance=32"},
    };
    // Starting from 0 makes the first check demand a nonzero handle, and the later ones a rising
    // sequence.
    int last = 0;
    for (auto& c : cases) {
        int handle = w.s().sound_play(c.spec, c.params);
        EXPECT_GT(handle, last);
        last = handle;
        EXPECT_TRUE(w.tw.has_line(c.line)) << c.line;
    }
    SoundParams to_nobody;
    to_nobody.to_player = "nobody";
    // An absent addressee gives 0, the value that no played sound returns.
    EXPECT_EQ(w.s().sound_play({"ptest_click"}, to_nobody), 0);
}

}  // namespace
}  // namespace tv::players_test
