// A creature's life: its entity type, fights, following, damage, death and right-clicks.
#include "mods/creatures/tests/fixture.h"

namespace {

using namespace creatures_test;
using creatures::mob_of;
using creatures::standing_position;

// The position is set by a command rather than directly, so the move takes the same path as a
// player's teleport. The returned reference belongs to the server, and the name must be one that
// can join, as the lookup is not checked for null.
tv::Player& join(tv::testing::TestWorld& w, const std::string& name, tv::Vec3 at) {
    w.run("join " + name + "\ntp " + name + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
          std::to_string(at.z));
    return *w.server().get_player(name);
}

TEST(Mob, EntityTypeCarriesTheDefinition) {
    auto w = mob_world();
    tv::Entity* e = add(*w, "mobtest:brute", {0, 1.5, 0});
    ASSERT_NE(e, nullptr);
    creatures::Mob* mob = mob_of(e);
    ASSERT_NE(mob, nullptr);
    EXPECT_EQ(mob->name, "mobtest:brute");
    EXPECT_EQ(mob->object, e);
    // A new creature starts with the full hp_max of its definition.
    EXPECT_EQ(e->hp(), 20);
    EXPECT_TRUE(e->properties().physical);
    EXPECT_EQ(e->properties().collisionbox, (tv::Box{-0.4, -1, -0.4, 0.4, 1, 0.4}));
    EXPECT_EQ(e->properties().mesh, "brute.x");
    EXPECT_EQ(e->properties().textures, std::vector<std::string>{"brute.png"});
    // The fleshy rating comes from the definition's armor: the brute leaves it at the default,
    // which gives 100, and the lamb sets 200 and so takes double damage.
    EXPECT_EQ(tv::get_group(e->armor_groups(), "fleshy"), 100);
    tv::Entity* lamb = add(*w, "mobtest:lamb", {3, 0.51, 0});
    EXPECT_EQ(tv::get_group(lamb->armor_groups(), "fleshy"), 200);
    EXPECT_EQ(creatures::mob_def(w->server(), "mobtest:lamb")->follow, "default:apple");
    // The book holds creatures alone, so the name of a registered node finds nothing.
    EXPECT_EQ(creatures::mob_def(w->server(), "default:stone"), nullptr);
    // The keeper left while the world was being set up; mob_of must cope with what the lookup
    // gives for someone who is not there.
    EXPECT_EQ(mob_of(w->server().get_player("keeper")), nullptr);
}

// Damage scales with the player's fleshy rating: 4 at 100 leaves 16 of 20, and 4 * 50 / 100 = 2
// leaves 18. The times sit just past the moments of a hit, so 1.05 seconds takes in the first one
// and the one a second later, 8 in all.
TEST(Mob, MonsterHitsNearPlayersThroughTheirArmor) {
    struct Case { int fleshy; double x; double seconds; int hp; };
    const Case cases[] = {
        {100, 1, 0.1, 16},   // in reach: hits at once, 4 damage
        {100, 1, 1.05, 12},  // and again a second later
        {50, 1, 0.1, 18},
        {0, 1, 2.05, 20},    // no fleshy rating: nothing gets through
        {100, 9, 0.1, 20},   // in view but out of reach: it runs first
    };
    for (const Case& c : cases) {
        auto w = mob_world();
        tv::Player& alice = join(*w, "alice", {0, 1, 0});
        // A rating of 0 is given as no group at all, which is the case of a player that fleshy
        // damage cannot touch.
        alice.set_armor_groups(c.fleshy ? tv::Groups{{"fleshy", c.fleshy}} : tv::Groups{});
        add(*w, "mobtest:brute", {c.x, 1.5, 0});
        w->run("step " + std::to_string(c.seconds));
        EXPECT_EQ(alice.hp(), c.hp) << c.fleshy << " " << c.x << " " << c.seconds;
    }
}

TEST(Mob, MonsterRunsAtAPlayerInViewAndIgnoresOneBeyond) {
    auto w = mob_world();
    tv::Player& alice = join(*w, "alice", {0, 1, 0});
    tv::Entity* near = add(*w, "mobtest:brute", {6, 1.5, 0});
    tv::Entity* far = add(*w, "mobtest:brute", {0, 1.5, 14});  // beyond its view range of 10
    // Adding may adjust the position, so the starting point is read back from the object before
    // time passes.
    double far_z = far->pos().z;
    w->run("step 1");
    EXPECT_EQ(mob_of(near)->state(), "attack");
    EXPECT_EQ(mob_of(near)->target(), alice.id());
    EXPECT_EQ(mob_of(near)->animation(), "run");
    // The running frames 190 to 200 play at speed_run, 20, and not at the normal speed of 15.
    EXPECT_EQ(near->animation(), (tv::Animation{190, 200, 20, true}));
    // At a run velocity of 2 it could cover about two nodes in the second; 0.8 is asked for, which
    // leaves room for getting up to speed.
    EXPECT_LT(near->pos().x, 5.2);
    EXPECT_NE(mob_of(far)->state(), "attack");
    EXPECT_NEAR(far->pos().z, far_z, 1.5);  // at most a little wandering
    w->run("step 3");
    EXPECT_LT(alice.hp(), 20);
    // After four seconds it has closed the six nodes and switched from running to punching.
    EXPECT_EQ(mob_of(near)->animation(), "punch");
}

TEST(Mob, PeacefulCreaturesLeavePlayersAloneUntilOneThatFightsIsHit) {
    auto w = mob_world();
    tv::Player& alice = join(*w, "alice", {0, 1, 0});
    // standing_position puts the feet on the floor of the cell, so neither creature starts by
    // falling or stuck in the stone.
    tv::Entity* lamb = add(*w, "mobtest:lamb", standing_position(*creatures::mob_def(w->server(), "mobtest:lamb"), {1, 1, 0}));
    tv::Entity* bear = add(*w, "mobtest:bear", standing_position(*creatures::mob_def(w->server(), "mobtest:bear"), {-1, 1, 0}));
    // Both stand one node from her, well within reach, so three quiet seconds show that they are
    // peaceful and not merely too far away.
    w->run("step 3");
    EXPECT_EQ(alice.hp(), 20);
    EXPECT_NE(mob_of(bear)->state(), "attack");
    w->run("punchobj alice " + std::to_string(lamb->id()));
    w->run("step 2");
    EXPECT_EQ(alice.hp(), 20) << "the lamb does not fight";
    w->run("punchobj alice " + std::to_string(bear->id()));
    // The state is read before another step command, so the punch itself has to turn the bear on
    // its attacker.
    EXPECT_EQ(mob_of(bear)->state(), "attack");
    EXPECT_EQ(mob_of(bear)->target(), alice.id());
    w->run("step 4");
    EXPECT_LT(alice.hp(), 20);
    // How many hits land in four seconds is left open, but the loss must be a multiple of the
    // bear's damage of 3.
    EXPECT_EQ((20 - alice.hp()) % 3, 0) << "hits of 3";
}

TEST(Mob, AnimalFollowsAPlayerHoldingItsFood) {
    struct Case { const char* wielded; bool follows; };
    const Case cases[] = {{"default:apple", true}, {"default:wood", false}, {"", false}};
    for (const Case& c : cases) {
        auto w = mob_world();
        tv::Player& alice = join(*w, "alice", {0, 1, 0});
        // The empty case gives nothing, so she stands there with a bare hand.
        if (*c.wielded) w->run(std::string("give alice ") + c.wielded);
        tv::Entity* lamb = add(*w, "mobtest:lamb", {4, 0.51, 0});
        w->run("step 2.5");
        creatures::Mob* mob = mob_of(lamb);
        EXPECT_EQ(mob->state() == "follow", c.follows) << c.wielded;
        if (c.follows) {
            EXPECT_EQ(mob->target(), alice.id());
            // The lamb starts 4 away, so it must have come at least a node and a half closer; the
            // state alone would not show that it moved.
            EXPECT_LT(tv::distance(lamb->pos(), alice.pos()), 2.5) << "it came to the player";
        }
    }
}

// The tender has 50 health and is checked after three seconds: water takes 3 * 1, lava 3 * 5 and
// daylight 3 * 2. Its walk velocity of 0 keeps it in the cell under test.
TEST(Mob, TakesDamageFromWaterLavaAndDaylight) {
    struct Case { const char* node; double time; int hp; };
    const Case cases[] = {
        {"air", 0, 50},                    // dark air: nothing
        {"default:water_source", 0, 47},   // 1 a second
        {"default:lava_source", 0, 35},    // 5 a second
        {"air", 0.5, 44},                  // open sky at noon: 2 a second
    };
    for (const Case& c : cases) {
        auto w = mob_world();
        w->run("time " + std::to_string(c.time));
        // The liquid goes into the cell that the tender will stand in, and before it is added, so
        // the damage counts from its first second.
        if (std::string(c.node) != "air") w->server().set_node({0, 1, 0}, tv::Node{c.node});
        tv::Entity* e = add(*w, "mobtest:tender", {0, 0.51, 0});
        w->run("step 3");
        EXPECT_EQ(e->hp(), c.hp) << c.node << " " << c.time;
    }
    // Brute has no damage kinds: noon does nothing to it.
    auto w = mob_world();
    w->run("time 0.5");
    tv::Entity* e = add(*w, "mobtest:brute", {0, 1.5, 0});
    w->run("step 3");
    EXPECT_EQ(e->hp(), 20);
}

TEST(Mob, KilledCreatureLeavesItsDrops) {
    auto w = mob_world();
    tv::Player& alice = join(*w, "alice", {0, 1, -4});
    // With no groups she has no fleshy rating, and the brute's blows do nothing to her.
    alice.set_armor_groups({});  // the brute must not kill her first
    tv::Entity* brute = add(*w, "mobtest:brute", {0, 1.5, 0});
    int id = brute->id();
    tv::ToolCapabilities sword;
    sword.damage_groups = {{"fleshy", 8}};
    // Damage of 8 against 20 health kills on the third punch. The lookup by id ends the loop as
    // soon as the brute is gone, because the reference to it is not valid after that.
    for (int i = 0; i < 3 && w->server().get_object(id); ++i) w->server().punch_object(*brute, &alice, 10, sword, {0, 0, 1});
    EXPECT_EQ(w->server().get_object(id), nullptr);
    EXPECT_TRUE(all_of(*w, "mobtest:brute").empty());
    // Ingots have a drop chance of 1 and a count of 2 to 3, so some must lie there. The crystal's
    // chance is one in a million, and the world's fixed random seed keeps that result repeatable.
    int ingots = count_items(*w, "default:steel_ingot");
    EXPECT_GE(ingots, 2);
    EXPECT_LE(ingots, 3);
    EXPECT_EQ(count_items(*w, "default:mese_crystal"), 0);

    // With the hand (fleshy 1 against the lamb's 200: 2 a punch) it takes three punches.
    tv::Entity* lamb = add(*w, "mobtest:lamb", {2, 0.51, -4});
    std::string lamb_id = std::to_string(lamb->id());
    std::vector<std::string> damage;
    for (int i = 0; i < 3; ++i) {
        auto out = w->run("punchobj alice " + lamb_id + "\nstep 1");
        // A command that printed nothing is kept as an empty string, so a failed punch shows up as
        // a mismatch below and not as a read past the end.
        damage.push_back(out.empty() ? "" : out[0]);
    }
    EXPECT_EQ(damage[0], "punchobj alice " + lamb_id + " 2");
    // The punches add up to 2, 4 and 6 against 5 health, so the third one kills.
    EXPECT_EQ(all_of(*w, "mobtest:lamb").size(), 0u);
    EXPECT_EQ(count_items(*w, "default:wood"), 1);
    // The drops lie in the world and fall to the floor.
    w->run("step 2");
    for (tv::Object* o : w->server().objects_inside_radius({0, 0, 0}, 20)) {
        tv::Entity* e = o->as_entity();
        if (e && e->name() == "__builtin:item") {
            // The floor's top is at y 0.5, so the accepted range of 0.45 to 1.05 means resting on
            // it, neither sunk in nor still in the air.
            EXPECT_NEAR(e->pos().y, 0.75, 0.3);
        }
    }
}

TEST(Mob, RightClickReachesTheDefinitionWithTheInstance) {
    auto w = mob_world();
    join(*w, "alice", {0, 1, -3});
    tv::Entity* lamb = add(*w, "mobtest:lamb", {0, 0.51, 0});
    tv::Entity* brute = add(*w, "mobtest:brute", {3, 1.5, 5});
    std::string id = std::to_string(lamb->id());
    w->run("rightclickobj alice " + id + "\nrightclickobj alice " + id);
    EXPECT_EQ(w->lines_with("log: action: alice clicks mobtest:lamb").size(), 2u);
    creatures::Mob* mob = mob_of(lamb);
    // The handler adds one to what number gives, so a count of 2 also shows that a missing field
    // reads as 0. The flag below that was never set reads as false in the same way.
    EXPECT_EQ(mob->number("clicks"), 2);
    EXPECT_TRUE(mob->flag("tamed"));
    EXPECT_FALSE(mob->flag("naked"));
    // The handler changes the object's own properties and not the shared definition, so other
    // lambs keep their texture.
    EXPECT_EQ(lamb->properties().textures, std::vector<std::string>{"lamb_shorn.png"});
    // Without a handler a right-click does nothing.
    w->run("rightclickobj alice " + std::to_string(brute->id()));
    // The brute's definition has no handler, so its fields must stay as empty as they were when it
    // was created.
    EXPECT_TRUE(mob_of(brute)->fields.empty());
}

TEST(Mob, HandlerMayRemoveTheCreature) {
    auto w = mob_world();
    join(*w, "alice", {0, 1, -3});
    tv::Entity* pet = add(*w, "mobtest:pet", {0, 0.51, 0});
    std::string id = std::to_string(pet->id());
    // The pet's handler removes the pet while its own click is being handled. The second click
    // names an id that no longer exists and must not hand out another apple.
    w->run("rightclickobj alice " + id + "\nstep 1\nrightclickobj alice " + id);
    EXPECT_TRUE(all_of(*w, "mobtest:pet").empty());
    EXPECT_EQ(w->run("pinv alice main"), std::vector<std::string>{"pinv alice main 1 default:apple"});
}

TEST(Mob, MakesItsSoundNowAndThenAndShowsItsAnimation) {
    auto w = mob_world();
    tv::Entity* e = add(*w, "mobtest:brute", {0, 1.5, 0});
    // The sound comes at random, so a full minute is run and at least one is expected, without
    // fixing how many.
    w->run("step 60");
    auto sounds = w->lines_with("sound: grunt ");
    EXPECT_GE(sounds.size(), 1u);
    for (auto& line : sounds) EXPECT_NE(line.find("object=" + std::to_string(e->id())), std::string::npos) << line;
    // Nobody is near to chase, which rules out the running and punching animations. Which of the
    // other two is showing depends on the moment, and both play at the normal speed of 15.
    const std::string& shown = mob_of(e)->animation();
    EXPECT_TRUE(shown == "stand" || shown == "walk") << shown;
    tv::Animation a = e->animation();
    EXPECT_TRUE(a == (tv::Animation{0, 79, 15, true}) || a == (tv::Animation{168, 188, 15, true}));
    // The lamb has no animation at all: nothing is set.
    tv::Entity* lamb = add(*w, "mobtest:lamb", {3, 0.51, 0});
    w->run("step 2");
    EXPECT_EQ(mob_of(lamb)->animation(), "");
    // Comparing with a default Animation shows that the object was left untouched, and not given
    // an empty range of frames.
    EXPECT_EQ(lamb->animation(), tv::Animation{});
}

TEST(Mob, WandersOnItsFloor) {
    auto w = mob_world();
    tv::Entity* e = add(*w, "mobtest:lamb", {0, 0.51, 0});
    tv::Vec3 start = e->pos();
    bool moved = false;
    // Wandering is random, so it gets up to 30 seconds and the loop ends at the first real move,
    // more than 0.5 along x and z together. The height is checked after each second on the way.
    for (int i = 0; i < 30 && !moved; ++i) {
        w->run("step 1");
        moved = std::abs(e->pos().x - start.x) + std::abs(e->pos().z - start.z) > 0.5;
        EXPECT_NEAR(e->pos().y, 0.51, 0.05) << "it stays on the floor";
    }
    EXPECT_TRUE(moved);
}

}  // namespace
