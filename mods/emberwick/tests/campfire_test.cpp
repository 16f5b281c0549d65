// Campfires through their whole cycle and the lighter, as players and the server drive them.
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "mods/emberwick/init.h"

namespace {

using Lines = std::vector<std::string>;

// Each call gives a fresh world. The stone at 2 0 2 is the base for the campfire, which the tests
// put on top of it at 2 1 2, within reach of the player at 4 1 4. The bucket package is there for
// the lava bucket test. The start is checked with EXPECT because ASSERT cannot be used in a
// function that returns a value.
std::unique_ptr<tv::testing::TestWorld> fire_world() {
    auto w = std::make_unique<tv::testing::TestWorld>(terravox::catalogue(),
                                                      std::vector<std::string>{"default", "emberwick", "bucket"});
    EXPECT_TRUE(w->started());
    w->run("load 0 0 0\njoin alice\ntp alice 4 1 4\nset 2 0 2 default:stone");
    return w;
}

// Compares whole lines, so the expected text has to match to the last character.
bool has(const Lines& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

std::string meta_value(tv::testing::TestWorld& w, tv::Pos p, const std::string& key) {
    return w.server().get_meta(p).get_string(key);
}

std::string name_at(tv::testing::TestWorld& w, tv::Pos p) { return w.server().get_node(p).name; }

// Places a stack into the campfire's fuel list slot as a player would.
void put_fuel(tv::testing::TestWorld& w, const std::string& item, int slot = 1) {
    tv::ItemStack stack = tv::ItemStack::from_string(item);
    tv::Inventory& inv = w.server().get_player("alice")->inventory();
    // Slots count from 1, so 0 can mean "none found yet", and the loop ends at the first empty
    // slot. Using an empty one keeps a tool or item the player already holds from being
    // overwritten. The inventory must have a free slot, or the move would start from slot 0.
    int from = 0;
    for (int i = 1; i <= inv.get_size("main") && !from; ++i)
        if (inv.get_stack("main", i).empty()) from = i;
    // Only this half is a shortcut: the stack is written straight into the inventory, and the
    // command below then moves it as a player's action. The target is fixed at 2,1,2, so the
    // campfire has to stand there.
    inv.set_stack("main", from, stack);
    w.run("invmove alice current_player main " + std::to_string(from) + " nodemeta:2,1,2 fuel " + std::to_string(slot));
}

// One run of the fuel rules (their interval is one second).
void tick(tv::testing::TestWorld& w) { w.run("step 1"); }

TEST(Campfire, KindlingShowsNoFormAndHasFourSlots) {
    auto w = fire_world();
    w->run("give alice emberwick:kindling\nplace alice 2 0 2 +y");
    ASSERT_EQ(name_at(*w, {2, 1, 2}), "emberwick:kindling");
    // No output lines means that no form was sent to the player.
    EXPECT_TRUE(w->run("rightclick alice 2 1 2").empty());
    EXPECT_EQ(w->server().get_meta({2, 1, 2}).inventory().get_size("fuel"), 4);
}

TEST(Lighter, LightsKindlingAboutOnceInFiveAndWearsOnEveryUse) {
    auto w = fire_world();
    w->run("give alice emberwick:lighter");
    int lit = 0;
    // Kindling is set again on each round, because a lit one has become embers and could not be
    // lit a second time.
    for (int i = 1; i <= 200; ++i) {
        w->run("set 2 1 2 emberwick:kindling");
        auto out = w->run("use alice 2 1 2 +y");
        // The single line is the spark sound, whether or not the kindling caught fire.
        ASSERT_EQ(out.size(), 1u);
        // A search for the text at position 0 only, which makes it a test for the start of the
        // line.
        EXPECT_EQ(out[0].rfind("sound: spark gain=1 ", 0), 0u) << out[0];
        EXPECT_EQ(out[0].find("pos="), std::string::npos) << "heard everywhere";
        if (name_at(*w, {2, 1, 2}) == "emberwick:embers") ++lit;
        // The wear grows by 327 on each use, lit or not. After 200 uses it is 65400, still below
        // the limit of 65535.
        ASSERT_EQ(w->server().get_player("alice")->wielded_item().wear, 327 * i);
    }
    // One in five of 200 tries makes 40 on average, with a spread of about 5.7. The bounds lie
    // more than four times that away, so chance alone hardly fails the test.
    EXPECT_GT(lit, 15);
    EXPECT_LT(lit, 70);
    // Pointing elsewhere only sparks.
    w->run("set 2 1 2 default:stone");
    EXPECT_EQ(w->run("use alice 2 1 2 +y").size(), 1u);
    w->run("use alice");
    // Neither the use on stone nor the one pointing at nothing has added wear.
    EXPECT_EQ(w->server().get_player("alice")->wielded_item().wear, 327 * 200);
    // The next use on kindling wears it out.
    w->run("set 2 1 2 emberwick:kindling_contained\nuse alice 2 1 2 +y");
    EXPECT_TRUE(w->server().get_player("alice")->wielded_item().empty());
}

TEST(Lighter, ContainedKindlingLightsIntoContainedEmbers) {
    auto w = fire_world();
    w->run("give alice emberwick:lighter");
    // The name is checked before each new try, so the loop stops at the first success and does not
    // put kindling over the embers. At one in five, 100 misses in a row have a chance of about 2
    // in 10 billion.
    for (int i = 0; i < 100 && name_at(*w, {2, 1, 2}) != "emberwick:embers_contained"; ++i)
        w->run("set 2 1 2 emberwick:kindling_contained\nuse alice 2 1 2 +y");
    ASSERT_EQ(name_at(*w, {2, 1, 2}), "emberwick:embers_contained");
    EXPECT_EQ(w->server().get_meta({2, 1, 2}).inventory().get_size("fuel"), 4);
    // Lighting has to set up the embers in full, with their list and running timer, and not just
    // change the node's name.
    EXPECT_DOUBLE_EQ(w->server().get_node_timer({2, 1, 2}).get_timeout(), 190);
}

TEST(Campfire, EmbersWithoutFuelTurnBackToKindling) {
    // The two kinds differ in more than their names: open embers have one slot and last 180
    // seconds, contained ones have four and last 190.
    struct Case { const char* embers; const char* kindling; int slots; double seconds; };
    for (const Case& c : {Case{"emberwick:embers", "emberwick:kindling", 1, 180},
                          Case{"emberwick:embers_contained", "emberwick:kindling_contained", 4, 190}}) {
        auto w = fire_world();
        w->run(std::string("give alice ") + c.embers + "\nplace alice 2 0 2 +y");
        ASSERT_EQ(name_at(*w, {2, 1, 2}), c.embers);
        EXPECT_EQ(meta_value(*w, {2, 1, 2}, "infotext"), "Campfire");
        EXPECT_EQ(w->server().get_meta({2, 1, 2}).inventory().get_size("fuel"), c.slots);
        auto forms = w->run("rightclick alice 2 1 2");
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(forms[0], "form: alice nodemeta:2,1,2 " + emberwick::embers_formspec());
        // Stops one second short, at 179 or 189, where the embers must still be there; the next
        // 1.5 seconds carry the time past the limit.
        w->run("step " + std::to_string(c.seconds - 1));
        EXPECT_EQ(name_at(*w, {2, 1, 2}), c.embers);
        w->run("step 1.5");
        EXPECT_EQ(name_at(*w, {2, 1, 2}), c.kindling);
        // Going out resets what the embers had set: the text is cleared, the timer is off and the
        // list has four slots again, even where the open embers had one.
        EXPECT_EQ(meta_value(*w, {2, 1, 2}, "infotext"), "");
        EXPECT_EQ(w->server().get_meta({2, 1, 2}).inventory().get_size("fuel"), 4);
        EXPECT_FALSE(w->server().get_node_timer({2, 1, 2}).is_started());
    }
}

TEST(Campfire, EmbersForm) {
    // The listcolors text stands twice because gui_slots already holds the same string that the
    // form adds after it.
    EXPECT_EQ(emberwick::embers_formspec(),
              "size[8,6.75]bgcolor[#080808BB;true]background[5,5;1,1;gui_formbg.png;true]"
              "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]"
              "background[5,5;1,1;emberwick_campfire_inactive.png;true]list[current_name;fuel;1,1.5;1,1;]"
              "list[current_player;main;0,2.75;8,1;]list[current_player;main;0,4;8,3;8]"
              "image[0,2.75;1,1;gui_hb_bg.png]image[1,2.75;1,1;gui_hb_bg.png]image[2,2.75;1,1;gui_hb_bg.png]"
              "image[3,2.75;1,1;gui_hb_bg.png]image[4,2.75;1,1;gui_hb_bg.png]image[5,2.75;1,1;gui_hb_bg.png]"
              "image[6,2.75;1,1;gui_hb_bg.png]image[7,2.75;1,1;gui_hb_bg.png]");
    // Unlike the embers form, this one has no gui_formbg background and no hotbar images, and its
    // listcolors come from gui_slots alone.
    EXPECT_EQ(emberwick::burning_formspec(),
              "size[8,6.75]bgcolor[#080808BB;true]listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]"
              "background[5,5;1,1;emberwick_campfire_active.png;true]list[current_name;fuel;1,1.5;1,1;]"
              "list[current_player;main;0,2.75;8,1;]list[current_player;main;0,4;8,3;8]");
}

TEST(Campfire, PlanksBurnTwentyEightRunsAndTheFireFallsBackToEmbers) {
    auto w = fire_world();
    w->run("set 2 1 2 emberwick:embers");
    put_fuel(*w, "default:wood");
    tick(*w);  // takes the planks
    // Taking the fuel and catching fire are two separate runs: after the first the list is empty
    // but the node is still embers.
    EXPECT_TRUE(w->server().get_meta({2, 1, 2}).inventory().is_empty("fuel"));
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:embers");
    auto out = w->run("step 1");
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:campfire");
    // Planks count for 7, and the figures in this test fit a quarter used up per run: 0.25 / 7 is
    // 3.57 percent, cut to 3.
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "infotext"), "Campfire active: 3%");
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "formspec"), emberwick::burning_formspec());
    EXPECT_TRUE(has(out, "sound: fire_small gain=0.07 pitch=1 max_hear_distance=32")) << ::testing::PrintToString(out);
    // The first burning run was the step above, so the loop starts at 2. The run number is printed
    // if the fire goes out early.
    for (int run = 2; run <= 27; ++run) {
        tick(*w);
        ASSERT_EQ(name_at(*w, {2, 1, 2}), "emberwick:campfire") << run;
    }
    // After 27 runs 6.75 of 7 is used, which is 96.4 percent, cut to 96. Run 28 reaches 7 of 7.
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "infotext"), "Campfire active: 96%");
    tick(*w);  // the 28th run finds no more fuel
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:embers");
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "infotext"), "Put more wood on the fire!");
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "formspec"), emberwick::embers_formspec());
    // Falling back starts the time of open embers afresh, so the player has 180 seconds to add
    // fuel.
    EXPECT_DOUBLE_EQ(w->server().get_node_timer({2, 1, 2}).get_timeout(), 180);
}

TEST(Campfire, ATrunkStartsAtZeroPercentAndTheNextFuelKeepsItBurning) {
    auto w = fire_world();
    w->run("set 2 1 2 emberwick:embers");
    put_fuel(*w, "default:tree");
    tick(*w);
    tick(*w);
    // A trunk counts for 30, so the first burning run gives 0.25 / 30, or 0.83 percent, which is
    // cut to 0.
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "infotext"), "Campfire active: 0%");
    // Up to run 119, the last one before the trunk is spent: 29.75 of 30 is 99.2 percent.
    for (int run = 2; run <= 119; ++run) tick(*w);
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:campfire");
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "infotext"), "Campfire active: 99%");
    put_fuel(*w, "default:wood");
    tick(*w);  // takes the planks at once and stays burning
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:campfire");
    // The total has changed from the trunk's 30 to the 7 of planks within one run. A fire that is
    // already burning does not pass through embers between two fuels.
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "fuel_totaltime"), "7");
    EXPECT_TRUE(w->server().get_meta({2, 1, 2}).inventory().is_empty("fuel"));
}

TEST(Campfire, TheCycleCarriesOnAcrossARestart) {
    auto w = fire_world();
    w->run("set 2 1 2 emberwick:embers");
    put_fuel(*w, "default:wood");
    // The first run takes the planks and four burn, so 1 of 7 is used, or 14.3 percent.
    for (int i = 0; i < 5; ++i) tick(*w);
    std::string before = meta_value(*w, {2, 1, 2}, "infotext");
    EXPECT_EQ(before, "Campfire active: 14%");
    ASSERT_TRUE(w->restart());
    // The player and the area are not carried over by the restart, so both are brought back before
    // the node is looked at.
    w->run("load 0 0 0\njoin alice\ntp alice 4 1 4");
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:campfire");
    // Compared before time moves on, so it shows the stored text and not one written by a new run.
    // The next run then gives 1.25 / 7, which is 17.9 percent, cut to 17.
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "infotext"), before);
    tick(*w);
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "infotext"), "Campfire active: 17%");
    // Five of the 28 burning runs are done, so 23 are enough. The seven to spare stay far below
    // the 180 seconds after which the embers would go out.
    for (int i = 0; i < 30; ++i) tick(*w);
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:embers");
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "infotext"), "Put more wood on the fire!");
}

TEST(Campfire, ContainedFuelLookupNeedsExactlyOneStackInAnySlot) {
    auto w = fire_world();
    w->run("set 2 1 2 emberwick:embers_contained");
    put_fuel(*w, "default:wood", 1);
    put_fuel(*w, "default:tree", 2);
    // Two runs would be enough to take a fuel and light it, so unchanged embers show that two
    // stacks block each other, though both would burn.
    tick(*w);
    tick(*w);
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:embers_contained");
    EXPECT_EQ(w->server().get_meta({2, 1, 2}).inventory().get_stack("fuel", 1).name, "default:wood");
    // One stack left, in slot 2: that one burns.
    w->run("invmove alice nodemeta:2,1,2 fuel 1 current_player main 1");
    tick(*w);
    EXPECT_TRUE(w->server().get_meta({2, 1, 2}).inventory().is_empty("fuel"));
    tick(*w);
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:campfire_contained");
    // 30 is the trunk's value and planks would give 7, so the stack in slot 2 is the one that was
    // used.
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "fuel_totaltime"), "30");
}

TEST(Campfire, ALavaBucketBurnsAndLeavesItsEmptyBucket) {
    auto w = fire_world();
    w->run("set 2 1 2 emberwick:embers");
    put_fuel(*w, "bucket:bucket_lava");
    tick(*w);
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "fuel_totaltime"), "60");
    // The empty bucket lies in the fuel list itself, in the slot the full one came from, and has
    // to be taken out by the player.
    EXPECT_EQ(w->server().get_meta({2, 1, 2}).inventory().get_stack("fuel", 1).to_string(), "bucket:bucket_empty");
}

TEST(Campfire, ItemsLeftInTheListAreDroppedWhenEmbersGoOut) {
    auto w = fire_world();
    w->run("set 2 1 2 emberwick:embers_contained");
    // Two stacks in separate slots, so nothing is burned and both are still there when the time of
    // 190 seconds runs out.
    put_fuel(*w, "default:dirt 3", 1);
    put_fuel(*w, "default:cobble", 3);
    w->run("step 191");
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:kindling_contained");
    EXPECT_TRUE(w->server().get_meta({2, 1, 2}).inventory().is_empty("fuel"));
    auto objects = w->run("objects 2 1 2 1.5");
    int items = 0;
    // The comparison gives 0 or 1, so this counts the lines that name a dropped item.
    for (const auto& l : objects) items += l.find("__builtin:item") != std::string::npos;
    // One object for each stack and not for each item: the three dirt lie together.
    EXPECT_EQ(items, 2) << ::testing::PrintToString(objects);
}

TEST(Campfire, DugKindlingDropsWhatItsListHeld) {
    auto w = fire_world();
    w->run("set 2 1 2 emberwick:kindling");
    // Slot 3 exists because kindling has four slots even before it is lit.
    put_fuel(*w, "default:dirt 2", 3);
    w->run("dig alice 2 1 2");
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "air");
    // The kindling lands in slot 1, which is free again after the dirt passed through it on its
    // way to the fire.
    EXPECT_TRUE(has(w->run("pinv alice main"), "pinv alice main 1 emberwick:kindling"));
    auto objects = w->run("objects 2 1 2 1.5");
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NE(objects[0].find("__builtin:item"), std::string::npos);
}

TEST(Campfire, DiggingNeedsAnEmptyListAndGivesTheKindDrops) {
    struct Case { const char* node; const char* drop; };
    const Case cases[] = {
        {"emberwick:embers", "emberwick:kindling"},
        {"emberwick:embers_contained", "emberwick:kindling_contained"},
    };
    for (const Case& c : cases) {
        auto w = fire_world();
        w->run(std::string("set 2 1 2 ") + c.node);
        put_fuel(*w, "default:dirt");
        // The dirt in the list must make this dig fail; the node is checked to be unchanged before
        // the list is emptied.
        w->run("dig alice 2 1 2");
        EXPECT_EQ(name_at(*w, {2, 1, 2}), c.node);
        // The dirt goes back to main slot 1, so the drop is expected in slot 2.
        w->run("invmove alice nodemeta:2,1,2 fuel 1 current_player main 1\ndig alice 2 1 2");
        EXPECT_EQ(name_at(*w, {2, 1, 2}), "air") << c.node;
        EXPECT_TRUE(has(w->run("pinv alice main"), std::string("pinv alice main 2 ") + c.drop)) << c.node;
    }
    // Burning ones: the open fire gives itself, the contained one a charcoal.
    for (const Case& c : {Case{"emberwick:embers", "emberwick:campfire"}, Case{"emberwick:embers_contained", "emberwick:charcoal"}}) {
        auto w = fire_world();
        w->run(std::string("set 2 1 2 ") + c.node);
        // The fire is lit from embers with real fuel, because a burning node set directly has no
        // fuel list and goes out on the next run.
        put_fuel(*w, "default:wood");
        w->run("give alice default:pick_steel");
        tick(*w);
        tick(*w);
        ASSERT_NE(name_at(*w, {2, 1, 2}), c.node);
        // The planks are already used up, so something else has to fill the list for the refused
        // dig.
        put_fuel(*w, "default:dirt");
        w->run("dig alice 2 1 2");
        EXPECT_NE(name_at(*w, {2, 1, 2}), "air");
        // The pick holds slot 1 and the dirt returns to slot 2, which leaves slot 3 for the drop.
        w->run("invmove alice nodemeta:2,1,2 fuel 1 current_player main 2\ndig alice 2 1 2");
        EXPECT_EQ(name_at(*w, {2, 1, 2}), "air");
        EXPECT_TRUE(has(w->run("pinv alice main"), std::string("pinv alice main 3 ") + c.drop)) << c.drop;
    }
}

TEST(Campfire, ABurningFireWithoutItsListGoesOutAndComesBackAsKindling) {
    auto w = fire_world();
    // Setting the burning node directly skips the embers stage, which is where the fuel list is
    // made. The rules have to cope with a fire that has no list.
    w->run("set 2 1 2 emberwick:campfire");
    tick(*w);
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:embers");
    EXPECT_EQ(meta_value(*w, {2, 1, 2}, "infotext"), "Put more wood on the fire!");
    // One second more than the 180 that began when the fire fell back to embers.
    w->run("step 181");
    EXPECT_EQ(name_at(*w, {2, 1, 2}), "emberwick:kindling");
}

TEST(Campfire, ABurningFireLightsAndHurts) {
    auto w = fire_world();
    const tv::NodeDef* d = w->server().registry().node("emberwick:campfire_contained");
    EXPECT_EQ(d->light_source, 14);
    EXPECT_EQ(d->damage_per_second, 1);
    w->run("set 2 1 2 emberwick:embers");
    put_fuel(*w, "default:tree");
    tick(*w);
    tick(*w);
    ASSERT_EQ(name_at(*w, {2, 1, 2}), "emberwick:campfire");
    EXPECT_EQ(w->server().get_node_light({2, 1, 2}), 14);
    // The player stands inside the fire for three seconds and loses one point in each, from 20
    // down to 17.
    w->run("tp alice 2 1 2\nstep 3");
    auto player = w->run("player alice");
    EXPECT_NE(player[0].find(" hp=17 "), std::string::npos) << player[0];
}

TEST(Campfire, Recipes) {
    auto w = fire_world();
    auto& reg = w->server().registry();
    // Takes the nine cells row by row for a grid three wide; an empty string becomes an empty
    // stack. The result comes back as text, where a count of one is left out.
    auto craft = [&](std::vector<std::string> cells) {
        std::vector<tv::ItemStack> grid;
        for (auto& c : cells) grid.push_back(c.empty() ? tv::ItemStack() : tv::ItemStack(c));
        return reg.get_craft_result(grid, 3).item.to_string();
    };
    const std::string K = "emberwick:kindling", C = "default:cobble", T = "default:torch", S = "default:stick",
                      W = "default:wood";
    // Leaves and a sapling serve as the two flammable items. The cells are in no special order, as
    // the recipe has no shape.
    EXPECT_EQ(craft({W, "default:leaves", "", S, "default:sapling", "", "", "", ""}), "emberwick:kindling");
    EXPECT_EQ(craft({"", K, "", C, C, C, "", "", ""}), "emberwick:kindling_contained");
    // The recipe is one column wide and is laid in the left column here; the contained kindling
    // further down uses the middle one. Both have to match, so a small shape may sit in different
    // places.
    EXPECT_EQ(craft({K, "", "", T, "", "", "", "", ""}), "emberwick:embers");
    EXPECT_EQ(craft({"", "", "", S, T, S, W, W, W}), "emberwick:embers");
    EXPECT_EQ(craft({"", "emberwick:embers", "", C, C, C, "", "", ""}), "emberwick:embers_contained");
    EXPECT_EQ(craft({"", "emberwick:kindling_contained", "", "", T, "", "", "", ""}), "emberwick:embers_contained");
    EXPECT_EQ(craft({"emberwick:flintstone", "", "", "", "default:steel_ingot", "", "", "", ""}), "emberwick:lighter");
}

}  // namespace
