// The survival inventory form, the workbench and close-and-drop.
#include "mods/crafting/tests/world.h"

namespace {

using crafting_test::contains;
using crafting_test::invform;
using crafting_test::screens_world;
using crafting_test::starting;

// The tests compare whole form strings, so a change in the order or spelling of an element fails
// them. The player picture is added between this and SLOTS.
const std::string HEAD =
    "size[9,8.75]background[-0.19,-0.25;9.41,9.49;crafting_formspec_bg.png^crafting_inventory.png^crafting_inventory_armor.png]"
    "bgcolor[#080808BB;true]listcolors[#9990;#FFF7;#FFF0;#160816;#D4D2FF]";
// The last number of each list is its zero-based start: 1 to 4 show armor slots 2 to 5, so a piece
// in slot 6 never appears here.
const std::string SLOTS =
    "list[detached:alice_armor;armor;0,0;1,1;1]list[detached:alice_armor;armor;0,1;1,1;2]"
    "list[detached:alice_armor;armor;0,2;1,1;3]list[detached:alice_armor;armor;0,3;1,1;4]";
// Starts 1 and 4 with two cells each show slots 2, 3, 5 and 6 of the three-wide craft grid, its
// right two columns. In main, the hotbar row takes slots 1 to 9 and the upper list starts after
// them.
const std::string TAIL =
    "list[current_player;main;0,4.5;9,3;9]list[current_player;main;0,7.74;9,1;]"
    "list[current_player;craft;4,1;2,1;1]list[current_player;craft;4,2;2,1;4]"
    "list[current_player;craftpreview;7,1.5;1,1;]inv";

TEST(SurvivalForm, AJoinedPlayerGetsTheFormWithArmorSlotsAndHotbar) {
    auto w = screens_world();
    w->run("join alice");
    EXPECT_EQ(invform(*w, "alice"), HEAD + "image[1.5,0;2,4;crafting_player2d.png]" + SLOTS + TAIL);
    tv::Player* p = w->server().get_player("alice");
    EXPECT_EQ(p->inventory().get_size("main"), 36);
    EXPECT_EQ(p->inventory().get_size("craft"), 9);
    EXPECT_EQ(p->inventory().get_width("craft"), 3);
    // Checked before any time passes, so the engine's 8 must still stand; the 0.6 step then gets
    // past the half-second delay.
    EXPECT_EQ(p->hotbar_itemcount, 8) << "the hotbar is set half a second later";
    w->run("step 0.6");
    EXPECT_EQ(p->hotbar_itemcount, 9);
    EXPECT_EQ(p->hotbar_image, "crafting_hotbar.png");
    EXPECT_EQ(p->hotbar_selected_image, "crafting_hotbar_selected.png");
}

// The given pieces land in main 1 and 2, which is where the moves take them from. The helmet goes
// to armor slot 2 and the boots to slot 6, and the picture layers are expected in that order.
TEST(SurvivalForm, FollowsEveryArmorChange) {
    auto w = screens_world();
    w->run("join alice\nstep 1.5\ngive alice gearmail:armor_helmet_steel\ngive alice gearmail:armor_boots_wood\n"
           "invmove alice current_player main 1 detached:alice_armor armor 2\n"
           "invmove alice current_player main 2 detached:alice_armor armor 6");
    EXPECT_EQ(invform(*w, "alice"), HEAD +
                                        "image[1.5,0;2,4;crafting_player2d.png^gearmail_armor_helmet_steel_preview.png"
                                        "^gearmail_armor_boots_wood_preview.png]" +
                                        SLOTS + TAIL)
        << "a piece in the sixth slot counts but has no slot in the form";
    // Main 1 was emptied by the first move, so the helmet fits back there; its layer must go while
    // the boots stay.
    w->run("invmove alice detached:alice_armor armor 2 current_player main 1");
    EXPECT_EQ(invform(*w, "alice"), HEAD + "image[1.5,0;2,4;crafting_player2d.png^gearmail_armor_boots_wood_preview.png]" + SLOTS + TAIL);
}

TEST(SurvivalForm, TheArmorHookIsInstalledEvenWhenTheFirstPlayerLeftAtOnce) {
    auto w = screens_world();
    w->run("join alice\nleave alice\nstep 0.6\njoin bob\nstep 1.5\ngive bob gearmail:armor_helmet_wood\n"
           "invmove bob current_player main 1 detached:bob_armor armor 2");
    std::string form = invform(*w, "bob");
    EXPECT_NE(form.find("crafting_player2d.png^gearmail_armor_helmet_wood_preview.png]"), std::string::npos) << form;
}

// Leaving gearmail out of the enabled packages gives the wider plain picture, and SLOTS is missing
// between it and TAIL.
TEST(SurvivalForm, WithoutArmorThePlainPictureAndNoArmorSlots) {
    auto w = screens_world({}, {"default", "crafting"});
    w->run("join alice");
    EXPECT_EQ(invform(*w, "alice"), HEAD + "image[1,0;3,4;crafting_inventory_player.png]" + TAIL);
}

TEST(Workbench, ShowsTheWholeGridWithoutTouchingTheInventoryForm) {
    auto w = screens_world();
    w->run("join alice\ngive alice default:wood 4");
    // Slots 1, 2, 4 and 5 form a two-by-two square in the three-wide grid. Each move takes one
    // wood, so the stack of 4 is just enough.
    for (int i : {1, 2, 4, 5}) w->run("invmove alice current_player main 1 current_player craft " + std::to_string(i) + " 1");
    auto out = w->run("craft alice");
    EXPECT_TRUE(contains(out, "crafted alice crafting:workbench"));
    w->run("set 2 0 2 crafting:workbench");
    // Kept from before the click: the workbench opens as a form of its own named "main", and the
    // stored inventory form must come out unchanged.
    std::string before = invform(*w, "alice");
    out = w->run("rightclick alice 2 0 2");
    EXPECT_TRUE(contains(out,
                         "form: alice main size[9,8.75]background[-0.19,-0.25;9.41,9.49;crafting_formspec_bg.png^crafting_inventory_workbench.png]"
                         "bgcolor[#080808BB;true]listcolors[#9990;#FFF7;#FFF0;#160816;#D4D2FF]"
                         "list[current_player;main;0,4.5;9,3;9]list[current_player;main;0,7.74;9,1;]"
                         "list[current_player;craft;1.75,0.5;3,3;]list[current_player;craftpreview;5.75,1.5;1,1;]wob"));
    EXPECT_EQ(invform(*w, "alice"), before);
    const tv::NodeDef* d = w->server().registry().node("crafting:workbench");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->description, "Workbench");
    EXPECT_EQ(d->paramtype2, "facedir");
    EXPECT_EQ(tv::get_group(d->groups, "choppy"), 2);
}

TEST(CloseAndDrop, ClosingAFormThrowsTheGridOutInSurvival) {
    auto w = screens_world();
    w->run("join alice\ntp alice 4 0 4\nlook alice 0 0\ngive alice default:dirt 9\ngive alice default:stone 9");
    // Two different items in two slots, so that closing the form must give two separate thrown
    // stacks.
    w->run("invmove alice current_player main 1 current_player craft 2 3\n"
           "invmove alice current_player main 2 current_player craft 5 2");
    w->run("fields alice inventory quit=true");
    EXPECT_TRUE(w->run("pinv alice craft").empty());
    std::vector<tv::Entity*> thrown;
    // Alice stands inside this radius too; as_entity() leaves her out because she is a player
    // object.
    for (tv::Object* o : w->server().objects_inside_radius({4, 1.8, 4}, 1.5))
        if (tv::Entity* e = o->as_entity()) thrown.push_back(e);
    ASSERT_EQ(thrown.size(), 2u);
    for (tv::Entity* e : thrown) {
        EXPECT_NEAR(e->pos().y, 1.2, 1e-9);
        EXPECT_GT(e->velocity().y, 0) << "rising";
        EXPECT_GT(e->velocity().z, 0) << "along the look";
    }

    // The workbench: all nine slots, also those the survival form does not show.
    w->run("set 2 0 2 crafting:workbench\ngive alice default:wood 9");
    for (int i = 1; i <= 9; ++i) w->run("invmove alice current_player main 1 current_player craft " + std::to_string(i) + " 1");
    // The quit is sent for "main", the name under which the workbench form opens, not for
    // "inventory" as above.
    w->run("rightclick alice 2 0 2\nfields alice main quit=true");
    EXPECT_TRUE(w->run("pinv alice craft").empty());
}

TEST(CloseAndDrop, AStackThatCannotBeThrownStaysInTheGrid) {
    auto w = screens_world();
    w->run("join alice\ngive alice default:dirt 3\ninvmove alice current_player main 1 current_player craft 1 3");
    // Standing where the block above is not loaded, no item can be added.
    tv::Player* p = w->server().get_player("alice");
    // Items are thrown from 1.2 above the feet, as the test above checks: 14.5 + 1.2 = 15.7 rounds
    // to node 16, which lies in the block unloaded next.
    p->set_pos({8, 14.5, 8});
    w->run("unload 8 16 8");
    w->run("fields alice inventory quit=true");
    EXPECT_TRUE(contains(w->run("pinv alice craft"), "pinv alice craft 1 default:dirt 3"));
}

}  // namespace
