// The command block and its chat commands, played through the console.
#include "engine/testing/test_world.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string OFF = "duroruze_commandblock:commandblock_off", ON = "duroruze_commandblock:commandblock_on";

// A command block placed by sam at (0,1,0), a switch beside it at (1,1,0); bob stands
// next to the block, sam farther off. "both" is a test command needing shout and ban.
std::unique_ptr<tv::testing::TestWorld> block_world(bool place_by_player = true) {
    auto cat = terravox::catalogue();
    // Two required privileges, of which sam lacks one, let the tests see that the message lists
    // the missing one alone.
    cat.push_back(tv::testing::test_package("cbtest", [](tv::Server& s) {
        s.registry().register_chatcommand("both", {"", "needs two", {"shout", "ban"},
                                                   [](tv::Server& s, const std::string& name, const std::string& param) {
                                                       s.chat_send_all("both ran for " + name + " with " + param);
                                                       return std::pair<bool, std::string>{true, ""};
                                                   }});
    }));
    auto names = CIRCUIT_PACKAGES;
    names.push_back("duroruze_commandblock");
    names.push_back("cbtest");
    auto w = std::make_unique<tv::testing::TestWorld>(cat, names,
                                                      std::vector<std::pair<std::string, std::string>>{{"mg_name", "singlenode"}});
    // Eight loads, one on each side of the origin in every axis, so that the floor's and the
    // circuit's neighbours at negative coordinates are there too.
    for (int x : {-16, 0})
        for (int y : {-16, 0})
            for (int z : {-16, 0}) w->run("load " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    stone(*w, {-2, 0, -2}, {2, 0, 2});
    w->run("join sam\njoin bob\nset 1 1 0 duroruze_switch:sparvel_switch_off");
    // Placing by hand goes through after_place_node and makes sam the owner; the console's set
    // leaves the block with the empty owner from on_construct.
    if (place_by_player) {
        wield(*w, "sam", OFF);
        place_on_floor(*w, "sam", {0, 1, 0});
    } else {
        w->run("set 0 1 0 " + OFF);
    }
    // Measured from the block, sam is 3.5 away and bob 2, so @nearest is bob and @farthest is sam
    // as long as both are connected.
    w->server().get_player("sam")->set_pos({0, 1, 3.5});
    w->server().get_player("bob")->set_pos({0, 1, 2});
    idle(*w);
    return w;
}

// The text is percent-escaped to fit on a console line: %20 is a space and %0A a newline between
// two commands. The block may refuse the text if who is not its owner.
void set_commands(tv::testing::TestWorld& w, const std::string& who, const std::string& escaped) {
    w.run("rightclick " + who + " 0 1 0\nfields " + who + " nodemeta:0,1,0 commands=" + escaped + " submit=Submit");
}

// Switches the block on and off again; the chat lines it caused.
std::vector<std::string> pulse(tv::testing::TestWorld& w) {
    // The first punch turns the switch on and the second off, each followed by 0.3 s for the
    // circuit queue to reach the block. Sam does the punching, so he has to be connected.
    size_t from = w.output().size();
    w.run("punch sam 1 1 0\nstep 0.3\npunch sam 1 1 0\nstep 0.3");
    return lines_since(w, from, "chat: ");
}

}  // namespace

TEST(CommandBlock, PlacedByAPlayerItTellsTheNearestPlayer) {
    auto w = block_world();
    auto meta = w->server().get_meta({0, 1, 0});
    EXPECT_EQ(meta.get_string("owner"), "sam");
    EXPECT_EQ(meta.get_string("infotext"), "Command Block\n(owned by sam)\nCommands: tell @nearest Commandblock unconfigured");
    EXPECT_EQ(pulse(*w), std::vector<std::string>{"chat: bob: sam whispers: Commandblock unconfigured"});
    EXPECT_EQ(name_at(*w, {0, 1, 0}), OFF) << "switched off again";
    // @farthest names sam himself.
    set_commands(*w, "sam", "tell%20@farthest%20far");
    EXPECT_EQ(pulse(*w), std::vector<std::string>{"chat: sam: sam whispers: far"});
}

TEST(CommandBlock, StopsAtTheFirstUnknownOrForbiddenCommand) {
    auto w = block_world();
    // The second of three lines is unknown: the first has already been carried out, the third must
    // not be.
    set_commands(*w, "sam", "tell%20bob%20one%0Anosuch%20x%0Atell%20bob%20three");
    EXPECT_EQ(pulse(*w), (std::vector<std::string>{"chat: bob: sam whispers: one", "chat: sam: The command nosuch does not exist"}));
    // Privileges are those the owner holds at each run.
    set_commands(*w, "sam", "tell%20bob%20first%0Aboth%20x%0Atell%20bob%20never");
    // Sam already holds shout, so ban alone is named, and the third line stays unsent.
    EXPECT_EQ(pulse(*w), (std::vector<std::string>{"chat: bob: sam whispers: first",
                                                   "chat: sam: You don't have permission to run both (missing privileges: ban)"}));
    // The stored text is untouched; the grant alone lets all three lines run.
    w->run("grant sam ban");
    auto lines = pulse(*w);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "chat: *: both ran for sam with x");
    w->run("chat sam /revoke sam ban");
    // The console gives sam privs so that his own /revoke can take ban from him again.
    w->run("grant sam privs\nchat sam /revoke sam ban");
    lines = pulse(*w);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "chat: sam: You don't have permission to run both (missing privileges: ban)");
    // Engine commands stand in the list too.
    set_commands(*w, "sam", "say%20hello");
    EXPECT_EQ(pulse(*w), std::vector<std::string>{"chat: sam: You don't have permission to run say (missing privileges: server)"});
    w->run("grant sam server");
    EXPECT_EQ(pulse(*w), std::vector<std::string>{"chat: *: sam: hello"});
}

TEST(CommandBlock, OnlyTheOwnerEditsOrDigsIt) {
    auto w = block_world();
    // Bob can send the form, but the owner check drops his text, so the default commands remain.
    set_commands(*w, "bob", "say%20mine");
    EXPECT_EQ(w->server().get_meta({0, 1, 0}).get_string("commands"), "tell @nearest Commandblock unconfigured");
    // A pick that can dig cracky nodes rules out the tool as the reason why the block stays.
    wield(*w, "bob", "default:pick_steel");
    w->run("dig bob 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), OFF);
    EXPECT_FALSE(w->server().dig_node({0, 1, 0}, nullptr)) << "the engine's dig is refused too";
    EXPECT_EQ(name_at(*w, {0, 1, 0}), OFF);
    // Text with form syntax in it shows unchanged.
    set_commands(*w, "sam", "tell%20bob%20a%5Db%3Bc");
    auto meta = w->server().get_meta({0, 1, 0});
    // The metadata holds the plain text and the form the escaped one, so the command that runs has
    // its "]" and ";" as typed.
    EXPECT_EQ(meta.get_string("commands"), "tell bob a]b;c");
    EXPECT_NE(meta.get_string("formspec").find("Commands;" + tv::formspec_escape("tell bob a]b;c") + "]"), std::string::npos);
    EXPECT_EQ(pulse(*w), std::vector<std::string>{"chat: bob: sam whispers: a]b;c"});
    wield(*w, "sam", "default:pick_steel");
    w->run("dig sam 0 1 0");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "air");
}

TEST(CommandBlock, WithoutAnOwnerItOnlySwitches) {
    auto w = block_world(false);
    EXPECT_EQ(w->server().get_meta({0, 1, 0}).get_string("infotext"),
              "Command Block\n(not owned)\nCommands: tell @nearest Commandblock unconfigured");
    size_t from = w->output().size();
    w->run("punch sam 1 1 0\nstep 0.3");
    // The node still turns on although nothing is run, so an unowned block works as a plain
    // circuit device.
    EXPECT_EQ(name_at(*w, {0, 1, 0}), ON);
    EXPECT_TRUE(lines_since(*w, from, "chat: ").empty());
    EXPECT_TRUE(w->server().dig_node({0, 1, 0}, nullptr)) << "nobody's block may be dug";
}

TEST(CommandBlock, PlaceholdersWithNobodyOnlineAndSubstitutionInOnePass) {
    auto w = block_world();
    w->run("grant sam server");
    // @random among one player; the substituted name is not read again for placeholders.
    set_commands(*w, "sam", "tell%20@nearest%20@random%20@farthest");
    // Sam stays the owner after leaving, and his block still runs under his name. Bob, now alone,
    // is all three placeholders: the line becomes "tell bob bob bob", where the first is the
    // target and the other two the message.
    w->run("leave sam");
    auto out = w->run("punch bob 1 1 0\nstep 0.3\npunch bob 1 1 0\nstep 0.3");
    EXPECT_TRUE(w->has_line("chat: bob: sam whispers: bob bob"));
    // Nobody connected: lines naming players are left out, the others still run.
    set_commands(*w, "bob", "say%20ignored");
    w->run("join sam");
    set_commands(*w, "sam", "tell%20@nearest%20x%0Asay%20still");
    w->run("leave sam\nleave bob");
    size_t from = w->output().size();
    // With nobody connected there is no one to punch the switch, so the activation is queued
    // directly, with the rule pointing to the switch's side.
    sparvel::queue::add_action(w->server(), {0, 1, 0}, "activate", {sparvel::to_value(sparvel::Rule{1, 0, 0})});
    w->run("step 0.3");
    // The line with @nearest is passed over instead of ending the run, so the "say" after it is
    // still heard.
    EXPECT_EQ(lines_since(*w, from, "chat: "), std::vector<std::string>{"chat: *: sam: still"});
}

TEST(ChatCommands, TellAndHp) {
    auto w = block_world();
    struct Case { std::string line, expect; };
    const Case cases[] = {
        {"chat sam /tell bob  hi there", "chat: bob: sam whispers: hi there"},
        {"chat sam /tell bob", "chat: sam: Invalid usage: bob"},
        {"chat sam /tell nobody hi", "chat: sam: Invalid target: nobody"},
        {"chat sam /hp bob 5", "chat: sam: You don't have permission to run hp (missing privileges: ban)"},
    };
    // The commands are typed by sam here, not run by the block. The first case has two blanks
    // after the name, which are dropped from the message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        size_t from = w->output().size();
        w->run(c.line);
        EXPECT_EQ(lines_since(*w, from, "chat: "), std::vector<std::string>{c.expect});
    }
    w->run("grant sam ban");
    size_t from = w->output().size();
    // The last of the three succeeds without a chat line, so two messages are expected and the
    // health is read directly.
    w->run("chat sam /hp bob 5x\nchat sam /hp nobody 5\nchat sam /hp bob 7");
    EXPECT_EQ(lines_since(*w, from, "chat: "), (std::vector<std::string>{"chat: sam: Invalid usage: bob 5x", "chat: sam: Invalid target: nobody"}));
    EXPECT_EQ(w->server().get_player("bob")->hp(), 7);
    int most = w->server().get_player("bob")->properties().hp_max;
    // Twenty digits would overflow an int; the length check answers them with the maximum before
    // any conversion.
    w->run("chat sam /hp bob 99999999999999999999");
    EXPECT_EQ(w->server().get_player("bob")->hp(), most) << "held to the maximum";
    w->run("chat sam /hp bob 0003");
    EXPECT_EQ(w->server().get_player("bob")->hp(), 3);
}
