// The furnace forms in this package's look and the chest upgrade.
#include "mods/crafting/init.h"
#include "mods/crafting/tests/world.h"

namespace {

using crafting_test::contains;
using crafting_test::screens_world;

// Written out again because the module's own constant sits in an unnamed namespace and cannot be
// reached from here; a change to the layout must be made in both places.
const std::string FRAME =
    "size[9,8.75]background[-0.19,-0.25;9.41,9.49;crafting_formspec_bg.png^crafting_inventory_furnace.png]"
    "bgcolor[#080808BB;true]listcolors[#9990;#FFF7;#FFF0;#160816;#D4D2FF]"
    "list[current_player;main;0,4.5;9,3;9]list[current_player;main;0,7.74;9,1;]"
    "list[current_name;src;2.75,0.5;1,1;]list[current_name;fuel;2.75,2.5;1,1;]list[current_name;dst;5.75,1.5;1,1;]";

TEST(FurnaceForms, IdleAndBurningForms) {
    auto w = screens_world();
    EXPECT_EQ(crafting::furnace_inactive_formspec(), FRAME + "image[2.75,1.5;1,1;crafting_furnace_fire_bg.png]");
    w->run("set 0 0 0 default:furnace");
    EXPECT_TRUE(contains(w->run("meta 0 0 0"), "meta 0 0 0 formspec=" + crafting::furnace_inactive_formspec()))
        << "the base furnace takes this package's idle form";
    // The number is 100 minus percent, printed without needless decimals: 0 gives "100" and 62.5
    // gives "37.5".
    for (auto [percent, low] : {std::pair{0.0, "100"}, {25.0, "75"}, {62.5, "37.5"}}) {
        EXPECT_EQ(crafting::furnace_active_formspec(w->server(), {0, 0, 0}, percent),
                  FRAME + "image[2.75,1.5;1,1;crafting_furnace_fire_bg.png^[lowpart:" + low + ":default_furnace_fire_fg.png]");
    }
    // The calls above also narrowed the empty output list to its one visible slot.
    EXPECT_EQ(w->server().get_meta({0, 0, 0}).inventory().get_size("dst"), 1);
}

TEST(FurnaceForms, TheOutputListKeepsItemsInItsLaterSlots) {
    auto w = screens_world();
    w->run("set 0 0 0 default:furnace");
    tv::Inventory& inv = w->server().get_meta({0, 0, 0}).inventory();
    // One filled slot past the first blocks the narrowing as a whole: the size stays 4 and is not
    // cut to 3.
    inv.set_stack("dst", 3, tv::ItemStack("default:stone", 5));
    crafting::furnace_active_formspec(w->server(), {0, 0, 0}, 25);
    EXPECT_EQ(inv.get_size("dst"), 4);
    EXPECT_EQ(inv.get_stack("dst", 3), tv::ItemStack("default:stone", 5));
    inv.set_stack("dst", 3, {});
    // Items in slot 1 do not count as later ones, so the list shrinks and they stay.
    inv.set_stack("dst", 1, tv::ItemStack("default:stone", 2));
    crafting::furnace_active_formspec(w->server(), {0, 0, 0}, 25);
    EXPECT_EQ(inv.get_size("dst"), 1);
    EXPECT_EQ(inv.get_stack("dst", 1), tv::ItemStack("default:stone", 2));
}

TEST(FurnaceForms, ABurningFurnaceShowsTheFlameLeft) {
    auto w = screens_world();
    w->run("join alice\nset 0 1 0 default:furnace\ngive alice default:cobble 3\ngive alice default:coal_lump\n"
           "invmove alice current_player main 1 nodemeta:0,1,0 src 1 3\ninvmove alice current_player main 2 nodemeta:0,1,0 fuel 1\nstep 2.5");
    EXPECT_EQ(w->server().get_node({0, 1, 0}).name, "default:furnace_active");
    std::string form = w->server().get_meta({0, 1, 0}).get_string("formspec");
    // A prefix check, as the flame height at this moment is not fixed.
    EXPECT_EQ(form.rfind(FRAME, 0), 0u);
    EXPECT_NE(form.find("crafting_furnace_fire_bg.png^[lowpart:"), std::string::npos);
}

TEST(ChestUpgrade, BaseChestsGrowTo36SlotsKeepingTheirItems) {
    auto w = screens_world();
    // The locked chest is the control: the rule names just the plain one.
    w->run("join alice\nset 2 0 2 default:chest\nset 4 0 2 default:chest_locked");
    auto meta = w->server().get_meta({2, 0, 2});
    ASSERT_EQ(meta.inventory().get_size("main"), 32);
    // Slot i gets i dirt, so a stack lost or moved during the growth would show.
    for (int i = 1; i <= 32; ++i) meta.inventory().set_stack("main", i, tv::ItemStack("default:dirt", i));
    // Longer than the rule's interval of one second, so it has run at least once.
    w->run("step 1.2");
    EXPECT_EQ(w->server().get_meta({2, 0, 2}).inventory().get_size("main"), 36);
    auto lines = w->run("meta 2 0 2");
    EXPECT_TRUE(contains(lines, "meta 2 0 2 chest_inv_ver=2"));
    // A single item is printed without its count, hence the special case for slot 1.
    for (int i = 1; i <= 32; ++i)
        EXPECT_TRUE(contains(lines, "inv 2 0 2 main " + std::to_string(i) + " default:dirt" + (i > 1 ? " " + std::to_string(i) : "")));
    EXPECT_EQ(w->server().get_meta({4, 0, 2}).inventory().get_size("main"), 32) << "locked chests stay";
    EXPECT_FALSE(w->server().get_meta({4, 0, 2}).contains("chest_inv_ver"));
    // Upgraded once: a later shrink by someone else is not undone.
    w->server().get_meta({2, 0, 2}).inventory().set_size("main", 33);
    w->run("step 1.2");
    EXPECT_EQ(w->server().get_meta({2, 0, 2}).inventory().get_size("main"), 33);
    // The mark is stored with the chest and survives the restart, so the size of 33 holds after
    // loading too.
    ASSERT_TRUE(w->restart());
    w->run("load 0 0 0");
    EXPECT_EQ(w->server().get_meta({2, 0, 2}).inventory().get_size("main"), 33);
}

}  // namespace
