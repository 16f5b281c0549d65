// Chest, locked chest, bookshelf and sign, driven through the console as players use them.
#include "engine/server/console.h"
#include "games/terravox_game/mods/default/modules.h"
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using default_test::base_world;
using default_test::contains;
using default_test::starting;

// Lines of a script that must each be refused (printed as "error: ...").
void expect_refused(tv::testing::TestWorld& w, const std::vector<std::string>& lines) {
    // Each line runs by itself, so the single error counted belongs to that line and cannot cover
    // for another command that went through. A move that succeeds prints "invmove ", which must
    // not appear.
    for (const auto& line : lines) {
        auto out = w.run(line);
        EXPECT_EQ(starting(out, "error: ").size(), 1u) << line;
        EXPECT_TRUE(starting(out, "invmove ").empty()) << line;
    }
}

TEST(Chest, AnyoneUsesItAndEveryChangeIsLogged) {
    auto w = base_world();
    // The set command puts the chest down without a player, yet its form, infotext and inventory
    // are expected to be there all the same.
    w->run("join alice\njoin bob\nset 0 1 0 default:chest\ngive alice default:dirt 10");
    auto meta = w->run("meta 0 1 0");
    EXPECT_TRUE(contains(meta, "meta 0 1 0 infotext=Chest"));
    EXPECT_TRUE(contains(meta, "meta 0 1 0 formspec=" + default_::chest_form()));
    EXPECT_EQ(w->server().get_meta({0, 1, 0}).inventory().get_size("main"), 32);

    // The steps build on each other: 6 of alice's 10 dirt go in, bob shifts 2 of them to slot 9,
    // then takes slot 9 without giving a count, which asks for the whole stack. That leaves 4 dirt
    // in slot 1.
    struct Step { std::string line; std::string reply; std::string log; };
    const Step steps[] = {
        {"invmove alice current_player main 1 nodemeta:0,1,0 main 1 6", "invmove alice 6",
         "log: action: alice moves stuff to chest at (0,1,0)"},
        {"invmove bob nodemeta:0,1,0 main 1 nodemeta:0,1,0 main 9 2", "invmove bob 2",
         "log: action: bob moves stuff in chest at (0,1,0)"},
        {"invmove bob nodemeta:0,1,0 main 9 current_player main 1", "invmove bob 2",
         "log: action: bob takes stuff from chest at (0,1,0)"},
    };
    for (const Step& s : steps) {
        auto out = w->run(s.line);
        EXPECT_TRUE(contains(out, s.reply)) << s.line;
        EXPECT_TRUE(contains(out, s.log)) << s.line;
    }
    EXPECT_TRUE(contains(w->run("pinv bob main"), "pinv bob main 1 default:dirt 2"));

    // Full: the dig is refused and nothing is lost.
    EXPECT_EQ(starting(w->run("dig alice 0 1 0"), "error: ").size(), 1u);
    EXPECT_EQ(w->server().get_node({0, 1, 0}).name, "default:chest");
    EXPECT_TRUE(contains(w->run("meta 0 1 0"), "inv 0 1 0 main 1 default:dirt 4"));

    // Alice's slot 1 still holds the 4 dirt she kept, so the chest's 4 go to slot 2, and the chest
    // she digs lands in slot 3, the first free one.
    w->run("invmove alice nodemeta:0,1,0 main 1 current_player main 2");
    EXPECT_TRUE(contains(w->run("dig alice 0 1 0"), "dug alice 0 1 0 default:chest"));
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 3 default:chest"));
}

class LockedChest : public ::testing::Test {
protected:
    // Placing the chest empties alice's slot 1, which is why the tests take her dirt from slot 2
    // while bob and Alice have theirs in slot 1. Alice differs from alice in case alone, to show
    // that owner names are compared exactly. The plain chest at 5 0 0 is a destination without an
    // owner.
    void SetUp() override {
        w = base_world();
        w->run("join alice\njoin bob\njoin Alice\nset 0 0 0 default:stone\nset 5 0 0 default:chest\n"
               "give alice default:chest_locked\ngive alice default:dirt 10\ngive bob default:dirt 10\n"
               "give Alice default:dirt 10");
        // Placing, unlike set, goes through a player and so records an owner. The upper face of
        // the stone at 0 0 0 puts the chest at 0 1 0; if that fails, the assertion keeps the test
        // body from running.
        auto placed = w->run("place alice 0 0 0 +y");
        ASSERT_TRUE(contains(placed, "placed alice 0 1 0 default:chest_locked"));
    }
    std::unique_ptr<tv::testing::TestWorld> w;
};

TEST_F(LockedChest, PlacerOwnsIt) {
    auto meta = w->run("meta 0 1 0");
    EXPECT_TRUE(contains(meta, "meta 0 1 0 owner=alice"));
    EXPECT_TRUE(contains(meta, "meta 0 1 0 infotext=Locked Chest (owned by alice)"));
    // No form is stored in the metadata: it is sent in answer to the right-click, where the owner
    // can be checked first.
    EXPECT_EQ(starting(meta, "meta 0 1 0 formspec=").size(), 0u);
    EXPECT_EQ(w->server().get_meta({0, 1, 0}).inventory().get_size("main"), 32);
}

TEST_F(LockedChest, OwnerOpensPutsTakesAndDigsOnlyWhenEmpty) {
    auto out = w->run("rightclick alice 0 1 0");
    EXPECT_TRUE(contains(out, "form: alice default:chest_locked " + default_::locked_chest_form({0, 1, 0})));

    out = w->run("invmove alice current_player main 2 nodemeta:0,1,0 main 1 4");
    EXPECT_TRUE(contains(out, "invmove alice 4"));
    EXPECT_TRUE(contains(out, "log: action: alice moves stuff to locked chest at (0,1,0)"));
    out = w->run("invmove alice nodemeta:0,1,0 main 1 nodemeta:0,1,0 main 2 1");
    EXPECT_TRUE(contains(out, "invmove alice 1"));
    EXPECT_TRUE(starting(out, "log: action: alice moves stuff").empty()) << "moves inside are not logged";

    EXPECT_EQ(starting(w->run("dig alice 0 1 0"), "error: ").size(), 1u);

    // Both slots have to be cleared before the dig: the 3 dirt left in slot 1 and the 1 in slot 2
    // join the 6 in alice's slot 2, making 10 again.
    out = w->run("invmove alice nodemeta:0,1,0 main 1 current_player main 2\n"
                 "invmove alice nodemeta:0,1,0 main 2 current_player main 2");
    EXPECT_TRUE(contains(out, "log: action: alice takes stuff from locked chest at (0,1,0)"));
    EXPECT_TRUE(contains(w->run("dig alice 0 1 0"), "dug alice 0 1 0 default:chest_locked"));
}

TEST_F(LockedChest, StrangersAreRefusedEverything) {
    w->run("invmove alice current_player main 2 nodemeta:0,1,0 main 1 4");
    for (const char* stranger : {"bob", "Alice"}) {
        std::string s = stranger;
        w->clear_output();
        auto out = w->run("rightclick " + s + " 0 1 0");
        EXPECT_TRUE(starting(out, "form: ").empty()) << s;
        // Covers a put, a take, a move inside, a move straight into another chest and a dig. Each
        // move has a filled source and a free destination, so ownership is what is left to refuse
        // it.
        expect_refused(*w, {
            "invmove " + s + " current_player main 1 nodemeta:0,1,0 main 2",
            "invmove " + s + " nodemeta:0,1,0 main 1 current_player main 2",
            "invmove " + s + " nodemeta:0,1,0 main 1 nodemeta:0,1,0 main 3 1",
            "invmove " + s + " nodemeta:0,1,0 main 1 nodemeta:5,0,0 main 1",
            "dig " + s + " 0 1 0",
        });
        EXPECT_TRUE(starting(w->output(), "log: action: " + s + " ").empty()) << s;
    }
    // The chest still holds exactly what alice put there.
    auto meta = w->run("meta 0 1 0");
    EXPECT_EQ(starting(meta, "inv 0 1 0 ").size(), 1u);
    EXPECT_TRUE(contains(meta, "inv 0 1 0 main 1 default:dirt 4"));
    // An empty chest is still the owner's alone.
    w->run("invmove alice nodemeta:0,1,0 main 1 current_player main 2");
    // In the loop the dig could have been refused because of the contents. With the chest emptied,
    // ownership is the reason left.
    expect_refused(*w, {"dig bob 0 1 0", "dig Alice 0 1 0"});
    EXPECT_FALSE(w->server().dig_node({0, 1, 0}, nullptr)) << "a dig without a player passes no owner test";
    EXPECT_EQ(w->server().get_node({0, 1, 0}).name, "default:chest_locked");
}

TEST_F(LockedChest, ChestSetByAPackageBelongsToNobody) {
    // The set command names no placer, so no owner is recorded and even alice, who owns the chest
    // below, is turned away. Her slot 2 still holds 10 dirt, so the put does not fail for want of
    // items.
    w->run("set 0 2 0 default:chest_locked");
    auto meta = w->run("meta 0 2 0");
    EXPECT_TRUE(contains(meta, "meta 0 2 0 infotext=Locked Chest"));
    EXPECT_TRUE(starting(meta, "meta 0 2 0 owner=alice").empty());
    EXPECT_TRUE(starting(w->run("rightclick alice 0 2 0"), "form: ").empty());
    expect_refused(*w, {"invmove alice current_player main 2 nodemeta:0,2,0 main 1", "dig alice 0 2 0"});
    EXPECT_FALSE(w->server().dig_node({0, 2, 0}, nullptr));
}

class Bookshelf : public ::testing::Test {
protected:
    // The added package has a novel that is in group book without being default:book, so the tests
    // can tell a rule on the group from a rule on the one item. base_world takes no catalogue, so
    // the world is built here and its test area loaded separately. Alice starts with 5 books in
    // slot 1, 3 dirt in slot 2 and 2 novels in slot 3.
    void SetUp() override {
        auto catalogue = terravox::catalogue();
        catalogue.push_back(tv::testing::test_package("library", [](tv::Server& s) {
            tv::ItemDef novel;
            novel.name = "library:novel";
            novel.groups = {{"book", 1}};
            s.registry().register_craftitem(novel);
        }, {"default"}));
        w = std::make_unique<tv::testing::TestWorld>(catalogue, std::vector<std::string>{"default", "library"});
        ASSERT_TRUE(w->started());
        default_test::load_test_area(*w);
        w->run("join alice\nset 0 1 0 default:bookshelf\ngive alice default:book 5\n"
               "give alice default:dirt 3\ngive alice library:novel 2");
    }
    std::unique_ptr<tv::testing::TestWorld> w;
};

TEST_F(Bookshelf, FormAndSize) {
    EXPECT_TRUE(contains(w->run("meta 0 1 0"), "meta 0 1 0 formspec=" + default_::bookshelf_form()));
    EXPECT_EQ(w->server().get_meta({0, 1, 0}).inventory().get_size("books"), 16);
}

TEST_F(Bookshelf, TakesBooksOneToASlot) {
    // A moved of 0 means the line must be refused with one error. An empty log means that no log
    // line is looked for, not that none may appear.
    struct Step { std::string line; int moved; std::string log; };
    // The order matters, as each step starts from the shelf the last one left: the book enters
    // slot 1 and ends in slot 5, while the novel enters slot 3, cannot be moved within the shelf,
    // and goes back to alice.
    const Step steps[] = {
        {"invmove alice current_player main 1 nodemeta:0,1,0 books 1", 1, "log: action: alice moves stuff to bookshelf at (0,1,0)"},
        {"invmove alice current_player main 1 nodemeta:0,1,0 books 1", 0, ""},       // occupied slot
        {"invmove alice current_player main 2 nodemeta:0,1,0 books 2", 0, ""},       // dirt is no book
        {"invmove alice current_player main 3 nodemeta:0,1,0 books 3", 1, ""},       // any item of group book
        {"invmove alice nodemeta:0,1,0 books 1 nodemeta:0,1,0 books 5", 1, "log: action: alice moves stuff in bookshelf at (0,1,0)"},
        {"invmove alice nodemeta:0,1,0 books 5 nodemeta:0,1,0 books 3", 0, ""},      // onto the novel
        {"invmove alice nodemeta:0,1,0 books 3 nodemeta:0,1,0 books 4", 0, ""},      // only default:book moves
        {"invmove alice nodemeta:0,1,0 books 3 current_player main 3", 1, "log: action: alice takes stuff from bookshelf at (0,1,0)"},
    };
    for (const Step& s : steps) {
        auto out = w->run(s.line);
        if (s.moved) {
            EXPECT_TRUE(contains(out, "invmove alice " + std::to_string(s.moved))) << s.line;
        } else {
            EXPECT_EQ(starting(out, "error: ").size(), 1u) << s.line;
        }
        if (!s.log.empty()) {
            EXPECT_TRUE(contains(out, s.log)) << s.line;
        }
    }
    // Five books less one put leaves 4; two novels less one put and plus one taken back gives 2.
    auto inv = w->run("pinv alice main");
    EXPECT_TRUE(contains(inv, "pinv alice main 1 default:book 4")) << "a put moves one book, the rest stay";
    EXPECT_TRUE(contains(inv, "pinv alice main 3 library:novel 2"));
    EXPECT_TRUE(contains(w->run("meta 0 1 0"), "inv 0 1 0 books 5 default:book"));

    EXPECT_EQ(starting(w->run("dig alice 0 1 0"), "error: ").size(), 1u);
    w->run("invmove alice nodemeta:0,1,0 books 5 current_player main 1");
    EXPECT_TRUE(contains(w->run("dig alice 0 1 0"), "dug alice 0 1 0 default:bookshelf"));
}

class Sign : public ::testing::Test {
protected:
    void SetUp() override {
        w = base_world();
        w->run("join alice\njoin bob\nset 0 1 0 default:sign_wall");
    }
    // Opens the sign's form for the player and submits the fields.
    std::vector<std::string> write(const std::string& player, const std::string& fields) {
        w->run("rightclick " + player + " 0 1 0");
        // Returns the output of the submit alone, so counts of log lines leave out whatever
        // opening the form printed.
        return w->run("fields " + player + " nodemeta:0,1,0 " + fields);
    }
    std::string field(const std::string& key) { return w->server().get_meta({0, 1, 0}).get_string(key); }
    std::unique_ptr<tv::testing::TestWorld> w;
};

TEST_F(Sign, StartsBlank) {
    auto meta = w->run("meta 0 1 0");
    // The stored form holds a ${text} placeholder that is filled in when the form is shown: with
    // no text yet, the right-click below gives an empty field.
    EXPECT_TRUE(contains(meta, "meta 0 1 0 formspec=field[text;;${text}]"));
    EXPECT_TRUE(contains(meta, "meta 0 1 0 infotext=\"\""));
    EXPECT_FALSE(w->server().get_meta({0, 1, 0}).contains("text"));
    EXPECT_TRUE(contains(w->run("rightclick alice 0 1 0"), "form: alice nodemeta:0,1,0 field[text;;]"));
}

TEST_F(Sign, WritesTextInfotextAndLogLine) {
    struct Case { std::string fields, text, log; };
    // Fields are percent-encoded: %20 is a space and %0A a line break. The break is stored as a
    // real one but logged as a backslash and n. Sending empty text counts as writing and is logged
    // too.
    const Case cases[] = {
        {"text=Hello%20world", "Hello world", "log: action: alice wrote \"Hello world\" to sign at (0,1,0)"},
        {"text=", "", "log: action: alice wrote \"\" to sign at (0,1,0)"},
        {"text=two%0Alines", "two\nlines", "log: action: alice wrote \"two\\nlines\" to sign at (0,1,0)"},
    };
    for (const Case& c : cases) {
        auto out = write("alice", c.fields);
        EXPECT_TRUE(contains(out, c.log)) << c.fields;
        EXPECT_EQ(field("text"), c.text);
        EXPECT_EQ(field("infotext"), "\"" + c.text + "\"");
        EXPECT_EQ(starting(out, "log: ").size(), 1u) << "one line, whatever the text holds";
    }
    write("alice", "text=Welcome");
    EXPECT_TRUE(contains(w->run("rightclick bob 0 1 0"), "form: bob nodemeta:0,1,0 field[text;;Welcome]"));
}

TEST_F(Sign, TextNeverAddsFormElements) {
    // The codes stand for brackets, semicolons and commas, which have a meaning in form syntax.
    // The text is stored unchanged, and each of these characters gets a backslash when the form is
    // shown, so bob's form keeps a single field.
    write("alice", "text=a%5D%3Bbutton%5B0%2C0%3B1%2C1%3Bx%3By");
    EXPECT_EQ(field("text"), "a];button[0,0;1,1;x;y");
    auto out = w->run("rightclick bob 0 1 0");
    EXPECT_TRUE(contains(out, "form: bob nodemeta:0,1,0 field[text;;a\\]\\;button\\[0\\,0\\;1\\,1\\;x\\;y]"));
}

TEST_F(Sign, ClosingWithoutTextChangesNothing) {
    write("alice", "text=kept");
    // A submit with no text field is not the same as one with empty text, which would blank the
    // sign.
    auto out = write("bob", "quit=true");
    EXPECT_TRUE(starting(out, "log: ").empty());
    EXPECT_EQ(field("text"), "kept");
    EXPECT_EQ(field("infotext"), "\"kept\"");
}

TEST_F(Sign, ProtectedPositionKeepsItsText) {
    write("alice", "text=mine");
    // Protects this one node for bob after alice has written, so her second attempt has an earlier
    // text to overwrite.
    w->run("protect 0 1 0 0 1 0 bob");
    auto out = write("alice", "text=defaced");
    EXPECT_TRUE(contains(out, "log: action: protection violation: alice at (0,1,0)"));
    for (const auto& line : out) EXPECT_EQ(line.find(" wrote "), std::string::npos) << line;
    EXPECT_EQ(field("text"), "mine");
    EXPECT_EQ(field("infotext"), "\"mine\"");
    // The area's owner may still write.
    EXPECT_TRUE(contains(write("bob", "text=ours"), "log: action: bob wrote \"ours\" to sign at (0,1,0)"));
    EXPECT_EQ(field("text"), "ours");
}

}  // namespace
