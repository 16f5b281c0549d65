// The animals as a player meets them: right-clicks with an empty, a full and a wrong-item
// hand, what they give, the beehive, the items and the load notice.
#include "mods/herdkin/tests/world.h"

namespace {

using namespace herdkin_test;

// Plays short scenes in which alice meets an animal and checks what is left afterwards. A scene
// builds a world, adds a creature beside her, fills her hand or her whole main list, then clicks,
// punches or runs a console command. Results are read from the creature's flags and look, from the
// main list and from items lying in the world. Table-driven tests build a new world for each case,
// so no stack or creature carries over. The hand is set before the click, because what it holds
// can decide the outcome.
creatures::Mob* add_animal(tv::testing::TestWorld& w, const std::string& name, tv::Vec3 at = {1, 0.51, 1}) {
    tv::Entity* e = w.server().add_entity(at, name);
    EXPECT_NE(e, nullptr) << name;
    return creatures::mob_of(e);
}

// Goes through the server, with alice as the clicker, rather than calling the creature directly.
// It reads m->object, so the creature must still exist; after a pick-up the pointer is not used
// again.
void click(tv::testing::TestWorld& w, creatures::Mob* m) { w.server().rightclick_object(*m->object, &alice(w)); }

TEST(Animals, TwelveAnimalsWithTheirSpawnRules) {
    auto w = animal_world();
    auto entities = w->run("registered entities");
    auto rules = w->run("registered rules");
    for (const char* name : {"sheep", "rat", "bee", "deer", "horse", "wolf", "pumba", "horse3", "horse2", "jeraf",
                             "medved", "cow"}) {
        std::string full = std::string("herdkin:") + name;
        EXPECT_NE(std::find(entities.begin(), entities.end(), "registered entities " + full), entities.end()) << full;
        EXPECT_NE(std::find(rules.begin(), rules.end(), "registered rules spawn " + full), rules.end()) << full;
    }
    // The rideable horses are looked up as entities only; the spawn rules checked above belong to
    // the twelve animals.
    for (const char* name : {"herdkin:horseh1", "herdkin:horsepegh1", "herdkin:horsearah1"})
        EXPECT_NE(std::find(entities.begin(), entities.end(), std::string("registered entities ") + name), entities.end());
    // Cooking ties the items together: raw meat becomes meat, and a bee becomes the same item that
    // killed bees drop.
    EXPECT_EQ(w->server().registry().get_cooking_result(tv::ItemStack("herdkin:meat_raw")).item.to_string(), "herdkin:meat");
    EXPECT_EQ(w->server().registry().get_cooking_result(tv::ItemStack("herdkin:bee")).item.to_string(), "herdkin:med_cooked");
}

// Follows one sheep through its whole cycle, so the order matters: tamed first, then shorn, then
// fed until the wool is back.
TEST(Animals, SheepIsTamedShornAndRegrowsItsWool) {
    auto w = animal_world();
    creatures::Mob* sheep = add_animal(*w, "herdkin:sheep");
    hold(*w, "farming:wheat 20");
    // The first click tames and takes one wheat, 20 to 19; the other two must take nothing from a
    // sheep that is tame and still has its wool.
    for (int i = 0; i < 3; ++i) click(*w, sheep);
    EXPECT_TRUE(sheep->flag("tamed"));
    EXPECT_EQ(alice(*w).wielded_item().count, 19);  // only the taming took wheat
    hold(*w, "");
    click(*w, sheep);
    EXPECT_TRUE(sheep->flag("naked"));
    // The yield may be anything from 1 to 3, so it is kept to compare with the count after the
    // second shearing attempt.
    int wool = count_in_main(*w, "wool:white");
    EXPECT_GE(wool, 1);
    EXPECT_LE(wool, 3);
    EXPECT_EQ(sheep->object->properties().textures, std::vector<std::string>{"mobs_sheep_shaved.png"});
    EXPECT_EQ(sheep->object->properties().mesh, "mobs_sheep_shaved.x");
    click(*w, sheep);  // shorn already: nothing more
    EXPECT_EQ(count_in_main(*w, "wool:white"), wool);
    hold(*w, "farming:wheat 20");
    // Seven feedings are one short of regrowth. The eighth click below brings the wool back and
    // resets food to 0, and the stack shows that all eight were eaten: 20 - 8 = 12.
    for (int i = 0; i < 7; ++i) click(*w, sheep);
    EXPECT_TRUE(sheep->flag("naked"));
    click(*w, sheep);
    EXPECT_FALSE(sheep->flag("naked"));
    EXPECT_EQ(sheep->number("food"), 0);
    EXPECT_EQ(alice(*w).wielded_item().count, 12);
    // Both texture and mesh must return, since shearing changed both.
    EXPECT_EQ(sheep->object->properties().textures, std::vector<std::string>{"mobs_sheep.png"});
    EXPECT_EQ(sheep->object->properties().mesh, "mobs_sheep.x");
}

// One click per case, on a sheep that is neither tamed nor shorn. Wheat tames, and other hands
// shear, whether empty or holding something unrelated.
TEST(Animals, SheepHandsAndWorlds) {
    struct Case {
        const char* what;
        std::vector<std::string> packages;
        bool creative;
        std::string hand;
        bool full_main;
        bool tamed, naked;
        int hand_count;   // count left in the hand
        bool wool_given;  // in main or dropped
    };
    std::vector<std::string> all{"default", "dye", "wool", "farming", "bucket", "herdkin"};
    // Leaves out both dye and wool, so the shearing has no wool item to give.
    std::vector<std::string> no_wool{"default", "farming", "bucket", "herdkin"};
    const Case cases[] = {
        {"wheat tames", all, false, "farming:wheat 5", false, true, false, 4, false},
        {"wheat in creative mode is kept", all, true, "farming:wheat 5", false, true, false, 5, false},
        {"a wrong item shears", all, false, "default:stone 5", false, false, true, 5, true},
        {"a full main drops the wool", all, false, "", true, false, true, 0, true},
        {"without wool the look still changes", no_wool, false, "", false, false, true, 0, false},
    };
    for (const Case& c : cases) {
        auto w = animal_world(c.packages, {{"creative_mode", c.creative ? "true" : "false"}});
        creatures::Mob* sheep = add_animal(*w, "herdkin:sheep");
        // A full main list already fills the hand with whatever fill_main puts there, so hold is
        // skipped and the hand count goes unchecked in that case.
        if (c.full_main) fill_main(*w);
        else hold(*w, c.hand);
        click(*w, sheep);
        EXPECT_EQ(sheep->flag("tamed"), c.tamed) << c.what;
        EXPECT_EQ(sheep->flag("naked"), c.naked) << c.what;
        if (!c.full_main) { EXPECT_EQ(alice(*w).wielded_item().count, c.hand_count) << c.what; }
        // Wool in main and on the ground are added up, so wool_given holds wherever it landed. For
        // a full main the later check demands none in main, which leaves only the drop.
        int wool = count_in_main(*w, "wool:white") + dropped(*w, "wool:white");
        EXPECT_EQ(wool > 0, c.wool_given) << c.what;
        if (c.full_main) { EXPECT_EQ(count_in_main(*w, "wool:white"), 0) << c.what; }
        if (c.naked) { EXPECT_EQ(sheep->object->properties().mesh, "mobs_sheep_shaved.x") << c.what; }
    }
}

// One click per case. A bucket is used up only when milk is given: 3 empty ones become 2 and one
// of milk.
TEST(Animals, CowGivesMilkForEmptyBuckets) {
    struct Case {
        const char* what;
        std::string hand;
        bool full_main;
        int buckets_left, milk_in_main, milk_dropped;
    };
    const Case cases[] = {
        {"three empty buckets", "bucket:bucket_empty 3", false, 2, 1, 0},
        {"an empty hand", "", false, 0, 0, 0},
        {"a wrong item", "farming:wheat 3", false, 0, 0, 0},
        {"a full main", "bucket:bucket_empty 3", true, 2, 0, 1},
    };
    for (const Case& c : cases) {
        auto w = animal_world();
        creatures::Mob* cow = add_animal(*w, "herdkin:cow");
        // Filling comes before hold, so the buckets are in the hand when the cow is clicked. Two
        // of them remain there afterwards, no slot comes free, and the milk has to drop.
        if (c.full_main) fill_main(*w);
        hold(*w, c.hand);
        click(*w, cow);
        EXPECT_EQ(count_in_main(*w, "bucket:bucket_empty"), c.buckets_left) << c.what;
        EXPECT_EQ(count_in_main(*w, "herdkin:bucket_milk"), c.milk_in_main) << c.what;
        EXPECT_EQ(dropped(*w, "herdkin:bucket_milk"), c.milk_dropped) << c.what;
    }
}

TEST(Animals, AMilkedCowMoosInstead) {
    auto w = animal_world();
    creatures::Mob* cow = add_animal(*w, "herdkin:cow");
    hold(*w, "bucket:bucket_empty 99");
    int milk = 0;
    // The number of milkings is left open, up to 30, and 99 buckets outlast them. Each click
    // counts as one milk, including the one that sets the flag.
    for (int i = 0; i < 30 && !cow->flag("milked"); ++i) click(*w, cow), ++milk;
    ASSERT_TRUE(cow->flag("milked"));
    EXPECT_EQ(count_in_main(*w, "herdkin:bucket_milk"), milk);
    // Earlier output is thrown away so that the single moo counted below belongs to the next
    // click.
    w->clear_output();
    click(*w, cow);
    EXPECT_EQ(count_in_main(*w, "herdkin:bucket_milk"), milk);
    EXPECT_EQ(w->lines_with("sound: cow gain=1").size(), 1u);
    // The milk is drunk for 8 and leaves the bucket.
    alice(*w).store_hp(5);
    // The selected slot and the slot written next must be the same one, or the use command would
    // act on another item.
    alice(*w).set_wield_index(1);
    alice(*w).inventory().set_stack("main", 1, tv::ItemStack("herdkin:bucket_milk"));
    w->run("use alice");
    EXPECT_EQ(alice(*w).hp(), 13);
    EXPECT_EQ(alice(*w).wielded_item().to_string(), "bucket:bucket_empty");
}

// The item's name can differ from the animal's: herdkin:horse becomes the rideable
// herdkin:horseh1. What the hand holds makes no difference, and a full main sends the item to the
// ground.
TEST(Animals, PickUpIntoMainOrAtThePlayer) {
    struct Case { const char* animal; const char* item; bool full_main; std::string hand; };
    const Case cases[] = {
        {"herdkin:rat", "herdkin:rat", false, ""},
        {"herdkin:rat", "herdkin:rat", false, "default:stone 3"},
        {"herdkin:bee", "herdkin:bee", true, ""},
        {"herdkin:horse", "herdkin:horseh1", false, "farming:wheat"},
        {"herdkin:horse2", "herdkin:horsepegh1", false, ""},
        {"herdkin:horse3", "herdkin:horsearah1", true, ""},
    };
    for (const Case& c : cases) {
        auto w = animal_world();
        creatures::Mob* m = add_animal(*w, c.animal);
        if (c.full_main) fill_main(*w);
        else hold(*w, c.hand);
        click(*w, m);
        // A dropped bee does not count as a bee here, because items on the ground are entities
        // named __builtin:item.
        EXPECT_TRUE(all_named(*w, c.animal).empty()) << c.animal;
        EXPECT_EQ(count_in_main(*w, c.item), c.full_main ? 0 : 1) << c.animal;
        EXPECT_EQ(dropped(*w, c.item), c.full_main ? 1 : 0) << c.animal;
    }
}

// Unlike wheat, which creative mode leaves in the hand, these items are used up: 2 becomes 1.
TEST(Animals, RatAndBeeItemsAddTheirCreatureEvenInCreativeMode) {
    for (const char* item : {"herdkin:rat", "herdkin:bee"}) {
        auto w = animal_world({"default", "herdkin"}, {{"creative_mode", "true"}});
        hold(*w, std::string(item) + " 2");
        w->run("place alice 1 0 1 +y");
        EXPECT_EQ(alice(*w).wielded_item().count, 1) << item;
        auto found = all_named(*w, item);
        ASSERT_EQ(found.size(), 1u) << item;
        // Clicking the top face of node (1, 0, 1) should put the creature in the node above it,
        // near (1, 1, 1).
        EXPECT_LT(tv::distance(found[0]->pos(), {1, 1, 1}), 0.6) << item;
        w->run("place alice 1 200 1 +y");  // nothing loaded there: the item stays
        EXPECT_EQ(alice(*w).wielded_item().count, 1) << item;
    }
}

// Placing by a player turns the hive to param2 1 and adds a bee; setting the node by command does
// neither.
TEST(Animals, BeehiveAddsABeeAndBeesDropCookedBees) {
    auto w = animal_world();
    hold(*w, "herdkin:uley 2");
    w->run("place alice 2 0 2 +y");
    EXPECT_EQ(w->server().get_node({2, 1, 2}).name, "herdkin:uley");
    EXPECT_EQ(w->server().get_node({2, 1, 2}).param2, 1);
    auto bees = all_named(*w, "herdkin:bee");
    ASSERT_EQ(bees.size(), 1u);
    EXPECT_LT(tv::distance(bees[0]->pos(), {2, 1, 2}), 0.6);
    // Placed by the engine, it stays as placed.
    w->run("set 3 1 3 herdkin:uley");
    EXPECT_EQ(w->server().get_node({3, 1, 3}).param2, 0);
    EXPECT_EQ(all_named(*w, "herdkin:bee").size(), 1u);
    // Killed, a bee gives 1 or 2 cooked bees; a rat gives nothing.
    tv::ToolCapabilities blade;
    // Strong enough to kill with one punch.
    blade.damage_groups = {{"fleshy", 100}};
    w->server().punch_object(*bees[0], &alice(*w), 1, blade, {1, 0, 0});
    int cooked = dropped(*w, "herdkin:med_cooked");
    EXPECT_GE(cooked, 1);
    EXPECT_LE(cooked, 2);
    creatures::Mob* rat = add_animal(*w, "herdkin:rat");
    w->server().punch_object(*rat->object, &alice(*w), 1, blade, {1, 0, 0});
    EXPECT_TRUE(all_named(*w, "herdkin:rat").empty());
    // A single item entity shows two things: the cooked bees fall as one stack, even when there
    // are two, and the rat added nothing.
    EXPECT_EQ(all_named(*w, "__builtin:item").size(), 1u);  // only the cooked bees
}

// The load code asks only whether log_mods is set, so even "false" produces the notice; leaving it
// unset does not.
TEST(Animals, LoadNoticeWithAnyLogModsValue) {
    for (auto [value, logged] : {std::pair<const char*, bool>{"false", true}, {nullptr, false}}) {
        Settings extra;
        if (value) extra.push_back({"log_mods", value});
        auto w = animal_world({"default", "herdkin"}, extra);
        EXPECT_EQ(w->has_line("log: action: herdkin loaded"), logged) << (value ? value : "unset");
    }
}

}  // namespace
