// Spawn items, spawner nodes and the spawner rule.
#include <functional>
#include <set>
#include "mods/nokt/tests/world.h"

namespace {

using namespace nokt_test;
using tv::testing::TestWorld;

// The creature goes one node above the cell that the face opens on. Face +x of {0, 0, 0} opens {1,
// 0, 0}, so it appears at {1, 1, 0}.
TEST(SpawnItem, PlacesItsCreatureAboveThePointedNode) {
    struct Case { const char* face; bool creative; tv::Vec3 at; int left; };
    const Case cases[] = {
        {"+y", false, {0, 2, 0}, 2},   // two above the pointed node
        {"+x", false, {1, 1, 0}, 2},   // one above the free cell beside it
        {"-z", false, {0, 1, -1}, 2},
        {"+y", true, {0, 2, 0}, 3},    // creative mode keeps the count
    };
    for (const Case& c : cases) {
        auto w = themed_world({{"creative_mode", c.creative ? "true" : "false"}});
        w->run("join alice\ntp alice 0 1 -5\ngive alice nokt:spawn_kettra 3");
        w->run(std::string("place alice 0 0 0 ") + c.face);
        auto kettras = all_of(*w, "nokt:kettra");
        ASSERT_EQ(kettras.size(), 1u) << c.face;
        EXPECT_EQ(kettras[0]->pos(), c.at) << c.face;
        auto inv = w->run("pinv alice main");
        ASSERT_EQ(inv.size(), 1u);
        // A single item is listed without a number, as the ingot in the digging test below shows.
        // Starting with 3 keeps the count in the text for both outcomes.
        EXPECT_EQ(inv[0], "pinv alice main 1 nokt:spawn_kettra " + std::to_string(c.left)) << c.face;
    }
}

// All items share one world and one inventory slot. Each placing has to use up its item, or the
// next one would not be alone in slot 1, which is the slot wielded.
TEST(SpawnItem, EveryItemAddsItsOwnCreature) {
    const std::pair<const char*, const char*> items[] = {
        {"nokt:spawn_tobbin", "nokt:tobbin"},       {"nokt:lurrin", "nokt:lurrin"},
        {"nokt:spawn_golden_tobbin", "nokt:golden_tobbin"}, {"nokt2:spawn_snarlet", "nokt2:snarlet"},
        {"nokt2:spawn_strunnel", "nokt2:strunnel"},
    };
    auto w = themed_world();
    w->run("join alice\ntp alice 1 1 1");
    for (auto& [item, creature] : items) {
        w->run(std::string("give alice ") + item + "\nwield alice 1");
        w->run("place alice 3 0 3 +y");
        EXPECT_EQ(all_of(*w, creature).size(), 1u) << item;
        EXPECT_TRUE(w->run("pinv alice main").empty()) << item;
    }
}

TEST(SpawnItem, PointingAtNothingOrAnObjectKeepsTheItem) {
    auto w = themed_world();
    w->run("join alice\ngive alice nokt:spawn_tobbin 4");
    tv::Player* alice = w->server().get_player("alice");
    const tv::ItemDef* item = w->server().registry().item("nokt:spawn_tobbin");
    // A separate stack passed straight to on_place. What alice holds is checked at the end through
    // her inventory.
    tv::ItemStack stack("nokt:spawn_tobbin", 4);
    tv::Entity* other = w->server().add_entity({3, 1.5, 3}, "nokt:kettra");
    // The default PointedThing stands for pointing at nothing. The second points at a living
    // creature.
    for (const tv::PointedThing& pt : {tv::PointedThing{}, tv::PointedThing::object(other->id())}) {
        EXPECT_FALSE(item->on_place(w->server(), stack, alice, pt).has_value());
    }
    // A node at the top of the loaded map: the cell for the creature is not loaded.
    w->server().set_node({2, 46, 2}, tv::Node{"default:stone"});
    // The face opens y 47 and the creature goes one higher, to y 48. This check keeps the case
    // honest: if that cell were loaded, the refusal below would test something else.
    ASSERT_FALSE(w->server().is_loaded({2, 48, 2}));
    EXPECT_FALSE(item->on_place(w->server(), stack, alice, tv::PointedThing::node({2, 46, 2}, {2, 47, 2})).has_value());
    EXPECT_TRUE(all_of(*w, "nokt:tobbin").empty());
    EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 nokt:spawn_tobbin 4"});
}

// Covers two ways of digging: a player's dig puts the ingot in the inventory, the server's own dig
// drops it.
TEST(SpawnerNode, DiggingGivesOneSteelIngot) {
    auto w = themed_world();
    w->run("join alice\ntp alice 0 1 -3\ngive alice default:pick_steel\nset 2 1 0 nokt2:spawner_toykettra\n"
           "set 4 1 0 nokt:spawner_golden_tobbin");
    EXPECT_FALSE(w->run("dig alice 2 1 0").empty());
    EXPECT_EQ(w->server().get_node({2, 1, 0}).name, "air");
    auto inv = w->run("pinv alice main");
    EXPECT_EQ(inv, (std::vector<std::string>{"pinv alice main 1 default:pick_steel 1 1092",
                                             "pinv alice main 2 default:steel_ingot"}))
        << (inv.empty() ? "" : inv.back());
    // The engine's own dig leaves the ingot lying at the node.
    w->server().dig_node({4, 1, 0});
    // Counts items lying in the world. The first ingot is in alice's inventory and is not
    // included, so two digs still give 1 here.
    EXPECT_EQ(count_items(*w, "default:steel_ingot"), 1);
    EXPECT_EQ(count_items(*w, "nokt:spawner_golden_tobbin"), 0);
}

// The spawner rule's conditions. The spawner stands on a floor two nodes thick inside a
// dark stone box (inside x and z -8 to 8, y 1 and 2) unless a case opens it.
struct World {
    std::unique_ptr<TestWorld> w;
    tv::Server& s() { return w->server(); }
};

void fill(tv::Server& s, tv::Pos a, tv::Pos b, const std::string& name) {
    for (int x = a.x; x <= b.x; ++x)
        for (int y = a.y; y <= b.y; ++y)
            for (int z = a.z; z <= b.z; ++z) s.set_node({x, y, z}, tv::Node{name});
}

// Filled solid first and hollowed afterwards, which leaves walls at x and z 9 and -9, a lid at y 3
// and a floor at y -1 and 0. In the other order the stone would fill the inside again.
void dark_box(tv::Server& s) {
    fill(s, {-9, -1, -9}, {9, 3, 9}, "default:stone");
    fill(s, {-8, 1, -8}, {8, 2, 8}, "air");
}

// The defaults are a try at midnight in the closed box with the player 6 nodes from the spawner.
// Each case overrides only what it is about.
struct SpawnerCase {
    const char* what;
    std::string creature = "nokt:tobbin";
    int light_cap = 8;
    tv::Pos spawner{0, 1, 0};
    double time = 0;
    bool box = true;
    tv::Vec3 player{0, 1, 6};
    std::function<void(tv::Server&)> prepare = [](tv::Server&) {};
    // Holds both expectations at once: empty means nothing may appear, and a value is the exact
    // position the creature must have.
    std::optional<tv::Vec3> spawns;  // where, or nothing
};

// Places them one node apart along x, so 8 starting at x -6 reach x 1 and stay inside the box.
void add_creatures(tv::Server& s, const std::string& name, int count, tv::Vec3 first) {
    for (int i = 0; i < count; ++i) ASSERT_NE(s.add_entity(first + tv::Vec3{double(i), 0, 0}, name), nullptr);
}

// Calls spawner_action directly, so neither the rule's chance nor its timing plays a part and each
// case is one try. The call returns the new creature, or null when a condition fails.
TEST(SpawnerRule, ConditionsOfOneTry) {
    const tv::Vec3 beside{1, 1, -1};  // the air the near-node search finds first
    std::vector<SpawnerCase> cases;
    auto add = [&](SpawnerCase c) { cases.push_back(std::move(c)); };
    add({.what = "night, player near", .spawns = beside});
    add({.what = "no player", .player = {0, 1, 31}, .spawns = std::nullopt});
    // 29 is accepted and 31 refused, so the player range ends between the two. The box is left out
    // because its walls stand at 9, well short of either position.
    add({.what = "player 29 away", .box = false, .player = {0, 1, 29}, .spawns = beside});
    add({.what = "player 31 away", .box = false, .player = {0, 1, 31}, .spawns = std::nullopt});
    // Seven still allow one more, eight allow none. The mixed case further down shows that only
    // the spawner's own creature counts, as eight of other kinds do not stop it.
    add({.what = "7 of its creatures near",
         .prepare = [](tv::Server& s) { add_creatures(s, "nokt:tobbin", 7, {-6, 1.5, 5}); }, .spawns = beside});
    add({.what = "8 of its creatures near",
         .prepare = [](tv::Server& s) { add_creatures(s, "nokt:tobbin", 8, {-6, 1.5, 5}); }, .spawns = std::nullopt});
    add({.what = "8 of other kinds near",
         .prepare = [](tv::Server& s) {
             add_creatures(s, "nokt:golden_tobbin", 4, {-6, 1.5, 5});
             add_creatures(s, "nokt2:toytobbin", 4, {-6, 1.5, -5});
         },
         .spawns = beside});
    // At z 31 all eight are more than 30 from the spawner and are not counted. With the same
    // number nearby, the case above is refused.
    add({.what = "8 of its creatures beyond 30", .box = false,
         .prepare = [](tv::Server& s) { add_creatures(s, "nokt:tobbin", 8, {-4, 1.5, 31}); }, .spawns = beside});
    // At y 1 the hour decides even inside the dark box: 0.2 and 0.805 are accepted, 0.21 and 0.8
    // are not.
    add({.what = "y 1 at noon", .time = 0.5, .spawns = std::nullopt});
    add({.what = "y 1 at 0.21", .time = 0.21, .spawns = std::nullopt});
    add({.what = "y 1 at 0.8", .time = 0.8, .spawns = std::nullopt});
    add({.what = "y 1 at 0.2", .time = 0.2, .spawns = beside});
    add({.what = "y 1 at 0.805", .time = 0.805, .spawns = beside});
    // At y 0 noon is no bar by itself, but light still is: the closed box allows a creature and
    // the open sky does not. The spawner sits in the floor here, so the air it finds is one level
    // up.
    add({.what = "y 0 at noon, dark", .spawner = {0, 0, 0}, .time = 0.5, .spawns = tv::Vec3{1, 1, 0}});
    add({.what = "y 0 at noon, open sky", .spawner = {0, 0, 0}, .time = 0.5, .box = false, .spawns = std::nullopt});
    // The lamp stands right next to {1, 1, -1}, where the creature would appear. That is too
    // bright for a cap of 8, while the next case passes with the same lamp and a cap of 20.
    add({.what = "lamp light above the cap",
         .prepare = [](tv::Server& s) { s.set_node({2, 1, -1}, tv::Node{"default:meselamp"}); }, .spawns = std::nullopt});
    add({.what = "a cap of 20: light never stops it", .creature = "nokt:golden_tobbin", .light_cap = 20,
         .prepare = [](tv::Server& s) { s.set_node({2, 1, -1}, tv::Node{"default:meselamp"}); }, .spawns = beside});
    add({.what = "open sky at night", .box = false, .spawns = beside});
    // The creature needs the cell above free as well. The try ends there instead of moving on to
    // another cell, although the rest of the box is open.
    add({.what = "solid above the air found",
         .prepare = [](tv::Server& s) { s.set_node({1, 2, -1}, tv::Node{"default:stone"}); }, .spawns = std::nullopt});
    add({.what = "buried", .prepare = [](tv::Server& s) {
             fill(s, {-5, -5, -6}, {7, 7, 6}, "default:stone");
             // The fill has just replaced the spawner too, so it is put back. Air remains in the
             // box from x -8 to -6, so the case also shows that the search does not reach that
             // far.
             s.set_node({0, 1, 0}, tv::Node{"nokt:spawner_tobbin"});
         },
         .spawns = std::nullopt});

    for (const SpawnerCase& c : cases) {
        auto w = themed_world();
        tv::Server& s = w->server();
        // Lays the lower floor layer for the open cases too, so a spawner set into the floor at y
        // 0 has stone beneath it.
        fill(s, {-8, -1, -8}, {8, -1, 8}, "default:stone");
        if (c.box) dark_box(s);
        s.set_node(c.spawner, tv::Node{"nokt:spawner_tobbin"});
        w->run("time " + std::to_string(c.time) + "\njoin alice");
        c.prepare(s);
        // Set last, and no step runs before the try, so the player and the prepared creatures are
        // exactly where the case put them.
        s.get_player("alice")->set_pos(c.player);
        size_t before = all_of(*w, c.creature).size();
        tv::Entity* e = nokt::spawner_action(s, c.creature, c.light_cap, c.spawner);
        EXPECT_EQ(e != nullptr, c.spawns.has_value()) << c.what;
        // Checked apart from the return value: a refused try must leave nothing behind in the
        // world.
        EXPECT_EQ(all_of(*w, c.creature).size(), before + (c.spawns ? 1 : 0)) << c.what;
        if (e && c.spawns) {
            EXPECT_EQ(e->pos(), *c.spawns) << c.what;
            EXPECT_EQ(e->name(), c.creature) << c.what;
        }
    }
}

// Every spawner of both packages at night in the open, with a player beside them.
void place_all_spawners(TestWorld& w) {
    const char* spawners[] = {"nokt:spawner_tobbin",    "nokt:spawner_kettra",       "nokt:spawner_rusket",
                              "nokt:spawner_lurrin",    "nokt:spawner_golden_tobbin", "nokt2:spawner_toytobbin",
                              "nokt2:spawner_toykettra", "nokt2:spawner_snarlet",     "nokt2:spawner_toylurrin",
                              "nokt2:spawner_strunnel"};
    // Ten spawners two nodes apart run from x -7 to 11, with a free cell between neighbours. The
    // farthest is about 15 from alice at {0, 1, 4}, within the player range.
    int x = -7;
    for (const char* name : spawners) {
        w.server().set_node({x, 1, -6}, tv::Node{name});
        x += 2;
    }
    w.run("time 0\njoin alice\ntp alice 0 1 4");
    // Hits do not matter here: she is only the player near the spawners.
    w.server().get_player("alice")->set_armor_groups({});
}

TEST(SpawnerRule, OnlyPeacefulMobsStopsEverySpawnerButKeepsTheNodes) {
    auto w = themed_world({{"only_peaceful_mobs", "true"}});
    // Under this setting the rules must not be registered at all, so their labels are searched for
    // as well as their effect. rfind gives 0 only when a label starts with "spawner ".
    for (auto& abm : w->server().in->sched->abms) EXPECT_NE(abm.def.label.rfind("spawner ", 0), 0u) << abm.def.label;
    place_all_spawners(*w);
    w->run("time 0\nstep 300");
    EXPECT_TRUE(creature_names(*w).empty());
    // The nodes still are placed and dug.
    EXPECT_EQ(w->server().get_node({-7, 1, -6}).name, "nokt:spawner_tobbin");
    // The spawner lands in slot 1, which is in use for placing, and the pick in slot 2, hence the
    // wield 2 before the dig.
    w->run("give alice nokt:spawner_rusket\ngive alice default:pick_steel\nplace alice 5 0 5 +y");
    EXPECT_EQ(w->server().get_node({5, 1, 5}).name, "nokt:spawner_rusket");
    w->run("wield alice 2\ndig alice 5 1 5");
    EXPECT_EQ(w->server().get_node({5, 1, 5}).name, "air");
}

// At 1 in 20, a spawner misses all 150 tries with a chance of 0.95 to the power 150, about 1 in
// 2200.
TEST(SpawnerRule, SpawnersAddTheirCreaturesInALongNight) {
    auto w = themed_world();
    place_all_spawners(*w);
    w->run("step 300");
    std::set<std::string> kinds;
    for (auto& n : creature_names(*w)) kinds.insert(n);
    // 150 tries at 1 in 20 each: every spawner gets its turn.
    EXPECT_GE(kinds.size(), 8u);
    // Neither of these two appears by natural spawning, so finding one proves that a spawner
    // brought it.
    EXPECT_TRUE(kinds.count("nokt:golden_tobbin") || kinds.count("nokt2:strunnel"));
}

}  // namespace
