// The furnace cooks with fuel from the recipe registry on its node timer.
#include "games/terravox_game/mods/default/tests/world.h"

namespace {

using default_test::base_world;
using default_test::contains;
using default_test::starting;

class Furnace : public ::testing::Test {
protected:
    void SetUp() override {
        w = base_world();
        w->run("join alice\nset 0 0 0 default:stone\nset 0 1 0 default:furnace\n"
               "give alice default:cobble 3\ngive alice default:coal_lump 2\ngive alice default:dirt 5");
    }
    std::string node() { return w->server().get_node({0, 1, 0}).name; }
    std::unique_ptr<tv::testing::TestWorld> w;
};

TEST_F(Furnace, StartsIdleWithItsLists) {
    auto meta = w->run("meta 0 1 0");
    EXPECT_TRUE(contains(meta, "meta 0 1 0 infotext=Furnace"));
    EXPECT_TRUE(contains(meta, "meta 0 1 0 formspec=" + default_::furnace_inactive_form()));
    tv::Inventory& inv = w->server().get_meta({0, 1, 0}).inventory();
    EXPECT_EQ(inv.get_size("src"), 1);
    EXPECT_EQ(inv.get_size("fuel"), 1);
    EXPECT_EQ(inv.get_size("dst"), 4);
}

TEST_F(Furnace, CooksWhatItCanWhileTheFuelLasts) {
    EXPECT_TRUE(contains(w->run("invmove alice current_player main 1 nodemeta:0,1,0 src 1 2"), "invmove alice 2"));
    w->run("step 5");
    EXPECT_EQ(node(), "default:furnace") << "no fuel, no fire";
    EXPECT_TRUE(contains(w->run("invmove alice current_player main 2 nodemeta:0,1,0 fuel 1 1"), "invmove alice 1"));
    w->run("step 2");
    EXPECT_EQ(node(), "default:furnace_active");
    EXPECT_EQ(w->server().get_meta({0, 1, 0}).get_string("infotext"), "Furnace active");
    w->run("step 10");
    auto meta = w->run("meta 0 1 0");
    EXPECT_TRUE(contains(meta, "inv 0 1 0 dst 1 default:stone 2"));
    EXPECT_TRUE(starting(meta, "inv 0 1 0 src ").empty());
    EXPECT_TRUE(starting(meta, "inv 0 1 0 fuel ").empty()) << "the coal is burning";
    // Coal burns 40 seconds; with nothing left to cook the fire goes out after that.
    w->run("step 40");
    EXPECT_EQ(node(), "default:furnace");
    EXPECT_EQ(w->server().get_meta({0, 1, 0}).get_string("infotext"), "Furnace inactive");
    // The fuel that burnt out is gone; a fresh put starts it again only with something to cook.
    w->run("invmove alice current_player main 2 nodemeta:0,1,0 fuel 1 1\nstep 3");
    EXPECT_EQ(node(), "default:furnace");
    w->run("invmove alice current_player main 1 nodemeta:0,1,0 src 1 1\nstep 5");
    EXPECT_TRUE(contains(w->run("meta 0 1 0"), "inv 0 1 0 dst 1 default:stone 3"));
}

TEST_F(Furnace, RefusesWhatDoesNotBelongAndKeepsItsContents) {
    struct Case { std::string line; bool moved; };
    const Case cases[] = {
        {"invmove alice current_player main 3 nodemeta:0,1,0 fuel 1", false},   // dirt is no fuel
        {"invmove alice current_player main 3 nodemeta:0,1,0 dst 1", false},    // output is the furnace's
        {"invmove alice current_player main 3 nodemeta:0,1,0 src 1", true},     // anything may wait in src
    };
    for (const Case& c : cases) {
        auto out = w->run(c.line);
        EXPECT_EQ(starting(out, "invmove ").size(), c.moved ? 1u : 0u) << c.line;
    }
    EXPECT_EQ(starting(w->run("dig alice 0 1 0"), "error: ").size(), 1u);
    w->run("step 5");
    EXPECT_TRUE(contains(w->run("meta 0 1 0"), "inv 0 1 0 src 1 default:dirt 5"));
    w->run("invmove alice nodemeta:0,1,0 src 1 current_player main 3");
    // A stone pick or better: the furnace is cracky=2.
    w->run("give alice default:pick_stone\nwield alice 4");
    EXPECT_TRUE(contains(w->run("dig alice 0 1 0"), "dug alice 0 1 0 default:furnace"));
}

TEST_F(Furnace, ReadsTheReplaceableFormMembers) {
    default_::Forms& forms = default_::forms(w->server());
    // A later package may put its own forms in place of the base ones.
    forms.get_furnace_active_formspec = [](tv::Server&, tv::Pos, double percent) {
        return "burning " + std::to_string(int(percent));
    };
    w->run("invmove alice current_player main 1 nodemeta:0,1,0 src 1 1\n"
           "invmove alice current_player main 2 nodemeta:0,1,0 fuel 1 1\nstep 2");
    EXPECT_EQ(w->server().get_meta({0, 1, 0}).get_string("formspec").rfind("burning ", 0), 0u);
}

}  // namespace
