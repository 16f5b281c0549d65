// Creatures at scale: hits and sight need a clear line, natural spawning stops at the cap
// of the crowd around, and natural creatures left alone by players go away.
#include <optional>
#include "mods/creatures/tests/fixture.h"

namespace {

using namespace creatures_test;
using creatures::SpawnRule;
using creatures::try_natural_spawn;

// Both corners are included, and a must not exceed b on any axis or nothing is set.
void fill(tv::Server& s, tv::Pos a, tv::Pos b, const std::string& name) {
    for (int x = a.x; x <= b.x; ++x)
        for (int y = a.y; y <= b.y; ++y)
            for (int z = a.z; z <= b.z; ++z) s.set_node({x, y, z}, tv::Node{name});
}

// Each case compares three things: whether the player lost health, whether the brute ever entered
// its attack state, and what clear_between says. Glass separates them, since the brute attacks a
// player it sees but its hits do not land.
TEST(CreatureLines, HitsAndSightThroughWallsGapsAndGlass) {
    struct Case {
        const char* what;
        std::string wall;
        std::vector<tv::Pos> open;  // cells of the wall left open
        bool hit, sees;
    };
    const Case cases[] = {
        {"closed glass box", "default:glass", {}, false, true},
        {"window gap in the glass at head height", "default:glass", {{1, 2, 0}}, true, true},
        {"doorway in a stone wall", "default:stone", {{1, 1, 0}, {1, 2, 0}}, true, true},
        {"closed stone box", "default:stone", {}, false, false},
        {"window gap above the head only", "default:stone", {{1, 3, 0}}, false, false},
    };
    for (const Case& c : cases) {
        auto w = mob_world();
        tv::Server& s = w->server();
        w->run("time 0.5\njoin ann");
        tv::Player* ann = s.get_player("ann");
        ASSERT_NE(ann, nullptr);
        // A box of one cell, two high, around the player, the wall towards +x.
        fill(s, {-1, 1, -1}, {1, 3, 1}, c.wall);
        // Hollowing comes after the solid fill and leaves a roof at y 3. The openings are cut
        // last, as an earlier cut would be filled again.
        fill(s, {0, 1, 0}, {0, 2, 0}, "air");
        for (tv::Pos p : c.open) s.set_node(p, tv::Node{"air"});
        ann->set_pos({0.2, 0.5, 0});
        // The brute's box reaches 0.4 to each side, so at x 1.9 it touches the wall's outer face
        // at 1.5. Its high point is 1.5 + 1 - 0.2 = 2.3, still in cell y 2, which is why a gap at
        // y 3 gives it no line.
        tv::Entity* brute = add(*w, "mobtest:brute", {1.9, 1.5, 0});
        ASSERT_NE(brute, nullptr);
        int hp = ann->hp();
        bool attacked = false;
        for (int i = 0; i < 30; ++i) {
            s.step(0.1);
            // Putting the player back after every step keeps knockback or falling from changing
            // the geometry that the case describes.
            ann->set_pos({0.2, 0.5, 0});
            // The flag stays set once raised, because the state at the end of the three seconds
            // need not be the one that mattered.
            if (creatures::Mob* m = creatures::mob_of(brute); m && m->state() == "attack") attacked = true;
        }
        EXPECT_EQ(ann->hp() < hp, c.hit) << c.what;
        EXPECT_EQ(attacked, c.sees) << c.what;
        EXPECT_EQ(creatures::clear_between(s, *brute, *ann, creatures::LineKind::hit), c.hit) << c.what;
    }
}

TEST(CreatureLines, LinesSkipTheirEndsAndStopAtUnloadedSpace) {
    auto w = mob_world();
    tv::Server& s = w->server();
    using creatures::LineKind;
    // The stone sits in the row y 1, z 0, so a line from x 0 to 4 must cross it, while lines that
    // begin or end at x 2 have it as an exempt end cell.
    s.set_node({2, 1, 0}, tv::Node{"default:stone"});
    EXPECT_FALSE(creatures::clear_line(s, {0, 1, 0}, {4, 1, 0}, LineKind::hit));
    EXPECT_TRUE(creatures::clear_line(s, {0, 1, 0}, {2, 1, 0}, LineKind::hit));   // ends in it
    EXPECT_TRUE(creatures::clear_line(s, {2, 1, 0}, {4, 1, 0}, LineKind::hit));   // starts in it
    EXPECT_TRUE(creatures::clear_line(s, {0, 1, 1}, {4, 1, 1}, LineKind::hit));   // passes beside it
    // With no length, start and goal are the same cell and the walk returns at once, before its
    // infinite step fractions are used.
    EXPECT_TRUE(creatures::clear_line(s, {0, 1, 0}, {0, 1, 0}, LineKind::hit));
    EXPECT_FALSE(creatures::clear_line(s, {0, 1, 0}, {0, 1000, 0}, LineKind::sight));  // unloaded above
    EXPECT_FALSE(creatures::clear_line(s, {0, 1, 0}, {NAN, 1, 0}, LineKind::sight));
}

// In order after the nodes: light from -1 to 3, chance 1, at most 3 of the kind nearby, height up
// to 31000. The tests call try_natural_spawn directly, so the chance plays no part.
const SpawnRule brute_rule{"mobtest:brute", {"default:stone"}, 3, -1, 1, 3, 31000};

// The spawn cell is {0, 1, 0}, in block 0, so the neighbouring blocks span -16 to 31. Crowds at z
// 20 or x 20 fall inside that span and those from x 33 on fall outside. A player at x 34 is in
// block 2, within the default range of 2, so the crowd there counts; one at x 100 is in block 6
// and is passed over.
TEST(SpawnCap, TheCrowdInTheBlockAndItsNeighboursStopsNaturalSpawning) {
    struct Case {
        const char* what;
        std::vector<tv::Vec3> crowd;
        std::string kind = "mobtest:brute";
        std::string cap = "";  // "" : the default
        std::optional<tv::Vec3> player = std::nullopt;
        bool spawns = true;
    };
    // Out of the kind limit's reach (16 nodes), inside the neighbouring blocks.
    auto row = [](int n, double x0, double z) {
        std::vector<tv::Vec3> out;
        // Half a node apart, eight creatures starting at x -4 end at -0.5, which keeps the whole
        // row within one block on x.
        for (int i = 0; i < n; ++i) out.push_back({x0 + i * 0.5, 1.5, z});
        return out;
    };
    const Case cases[] = {
        {.what = "seven around", .crowd = row(7, -4, 20)},
        {.what = "eight around", .crowd = row(8, -4, 20), .spawns = false},
        {.what = "eight in a corner block", .crowd = row(8, 20, 20), .spawns = false},
        {.what = "eight two blocks away", .crowd = row(8, 33, 0)},
        {.what = "eight animals hold no monster back", .crowd = row(8, -4, 20), .kind = "mobtest:lamb"},
        {.what = "eight in the active blocks of a player", .crowd = row(8, 33, 0), .player = tv::Vec3{34, 1, 8},
         .spawns = false},
        {.what = "a player far off", .crowd = row(8, 33, 0), .player = tv::Vec3{100, 1, 0}},
        {.what = "a cap of two", .crowd = row(2, -4, 20), .cap = "2", .spawns = false},
        {.what = "a cap of three", .crowd = row(2, -4, 20), .cap = "3"},
    };
    for (const Case& c : cases) {
        auto w = mob_world({{"creatures_spawn", "true"}});
        tv::Server& s = w->server();
        w->run("time 0");
        if (!c.cap.empty()) w->run("setting creatures_spawn_cap " + c.cap);
        fill(s, {-8, 0, -8}, {40, 0, 20}, "default:stone");
        // The listed heights suit the brute, whose centre is 1 above its feet. A lamb stands at
        // 1.5 - 0.99 = 0.51 on the same floor.
        for (tv::Vec3 p : c.crowd) add(*w, c.kind, c.kind == "mobtest:lamb" ? p - tv::Vec3{0, 0.99, 0} : p);
        if (c.player) {
            w->run("join ann");
            s.get_player("ann")->set_pos(*c.player);
            s.get_player("ann")->set_armor_groups({});
        }
        tv::Entity* e = try_natural_spawn(s, brute_rule, {0, 0, 0});
        EXPECT_EQ(e != nullptr, c.spawns) << c.what;
    }
}

TEST(Despawn, NaturalCreaturesLeftAloneGoOthersStay) {
    auto w = mob_world({{"creatures_spawn", "true"}});
    tv::Server& s = w->server();
    w->run("time 0\nsetting creatures_despawn_time 60");
    fill(s, {-8, 0, -8}, {8, 0, 8}, "default:stone");
    // The three places are at least 12 apart, and each spawn finds fewer than the 3 brutes that
    // the rule allows near it, so none is refused.
    tv::Entity* natural = try_natural_spawn(s, brute_rule, {-6, 0, -6});
    tv::Entity* tamed = try_natural_spawn(s, brute_rule, {6, 0, -6});
    tv::Entity* named = try_natural_spawn(s, brute_rule, {6, 0, 6});
    ASSERT_TRUE(natural && tamed && named);
    creatures::mob_of(tamed)->fields["tamed"] = true;
    creatures::mob_of(named)->fields["nametag"] = std::string("Rex");
    // Added directly, this one never gets the natural flag that try_natural_spawn sets, and that
    // alone is what should keep it.
    tv::Entity* placed = add(*w, "mobtest:brute", {-6, 1.5, 6});
    // Ids are noted now because a pointer to a creature that has gone must not be used; looking up
    // its id gives null instead.
    int ids[] = {natural->id(), tamed->id(), named->id(), placed->id()};
    // 50 seconds is short of the despawn time of 60, so all four must still be there. The next 15
    // bring the total to 65.
    s.run_for(50);
    for (int id : ids) EXPECT_NE(s.get_object(id), nullptr);
    s.run_for(15);
    EXPECT_EQ(s.get_object(ids[0]), nullptr);
    for (int id : {ids[1], ids[2], ids[3]}) EXPECT_NE(s.get_object(id), nullptr);
}

TEST(Despawn, APlayerNearKeepsThemAndTheIdleTimeIsSaved) {
    auto w = mob_world({{"creatures_spawn", "true"}});
    tv::Server& s = w->server();
    // Tenders stand still, and the night spares them the daylight.
    w->run("time 0\nsetting creatures_despawn_time 60");
    // A limit of 2 lets the second tender spawn although the first stands 8 nodes away, and the
    // light range up to 15 takes in any brightness above -1.
    SpawnRule tender_rule{"mobtest:tender", {"default:stone"}, 15, -1, 1, 2, 20};
    tv::Entity* near = try_natural_spawn(s, tender_rule, {0, 0, 0});
    tv::Entity* far = try_natural_spawn(s, tender_rule, {0, 0, 8});
    ASSERT_TRUE(near && far);
    w->run("join ann\ntp ann -20 1 -20");  // 28 from the first, 34 from the second
    s.run_for(40);
    ASSERT_NE(creatures::mob_of(s.get_object(far->id())), nullptr);
    // With the player 34 away the idle time has run for the whole 40 seconds; the tolerance allows
    // for about one second of counting granularity.
    EXPECT_NEAR(creatures::mob_of(s.get_object(far->id()))->idle_time(), 40, 1.01);
    // The idle time survives a restart (the world is saved and loaded again).
    w->run("leave ann");
    // From here on the server and its creatures are fetched afresh through the world, since
    // references taken before the restart belong to the earlier run.
    ASSERT_TRUE(w->restart());
    w->run("setting creatures_despawn_time 60\njoin ann\ntp ann -20 1 -20\nload 0 0 0");
    ASSERT_EQ(all_of(*w, "mobtest:tender").size(), 2u);
    // 25 seconds alone would not reach 60, but 40 saved plus 25 make 65. The far tender goes only
    // if its idle time came through the restart.
    w->server().run_for(25);
    std::vector<tv::Entity*> left = all_of(*w, "mobtest:tender");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_LT(tv::distance(left[0]->pos(), {-20, 1, -20}), 32);
}

TEST(KillRest, AMonsterThatKilledAPlayerLeavesThemAlone) {
    auto w = mob_world();
    tv::Server& s = w->server();
    // The static spawn point puts her back within the brute's reach after she dies, so a second
    // death would follow soon if it did not leave her alone.
    w->run("time 0.5\njoin ann\nsetting static_spawnpoint 0,0.5,0");
    tv::Player* ann = s.get_player("ann");
    ann->set_pos({0, 0.5, 0});
    // A rating of 1000 multiplies the brute's 4 damage by ten, and 40 is more than her 20 health.
    ann->set_armor_groups({{"fleshy", 1000}});  // one hit kills
    tv::Entity* brute = add(*w, "mobtest:brute", {1.5, 1.5, 0});
    s.run_for(10);
    EXPECT_EQ(w->lines_with("log: action: ann dies").size(), 1u);
    EXPECT_NE(creatures::mob_of(brute)->state(), "attack");
    // Punched, it fights back whatever it did before.
    tv::ToolCapabilities fist;
    fist.damage_groups = {{"fleshy", 1}};
    // The fist does 1 damage against the brute's 20 health, so it survives to answer. The second
    // death shows that being punched ends the rest.
    s.punch_object(*brute, ann, 1, fist, {1, 0, 0});
    s.run_for(3);
    EXPECT_EQ(w->lines_with("log: action: ann dies").size(), 2u);
}

}  // namespace
