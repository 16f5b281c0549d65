// The node movers: pushes and pulls with metadata, stoppers, liquids, wires and objects.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_mvps/mvps.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

// Movestones are left out, so the tests drive the mover functions directly.
std::unique_ptr<tv::testing::TestWorld> mvps_world() {
    auto p = CIRCUIT_PACKAGES;
    p.push_back("duroruze_mvps");
    auto w = world(p);
    w->run("join sam");
    return w;
}

// The row grows towards +x from its starting place: 3 nodes from x = -4 fill -4, -3 and -2.
void row(tv::testing::TestWorld& w, Pos from, int n, const std::string& name) {
    std::string lines;
    for (int i = 0; i < n; ++i) lines += "set " + pos_text(from + Pos{i, 0, 0}) + " " + name + "\n";
    w.run(lines);
}

const Pos EAST{1, 0, 0};

}  // namespace

TEST(NodeMovers, PushesUpToTheLimit) {
    auto w = mvps_world();
    auto& s = w->server();
    // 100 nodes followed by air move; 101 do not move at all.
    w->run("load 16 0 0\nload 32 0 0\nload 48 0 0\nload 64 0 0\nload 80 0 0\nload 96 0 0");
    row(*w, {-14, 1, 0}, 100, "default:stone");
    auto r = sparvel::mvps_push(s, {-14, 1, 0}, EAST, 100);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->stack.size(), 100u);
    EXPECT_EQ(r->stack.front().pos, (Pos{-13, 1, 0}));
    EXPECT_EQ(r->oldstack.front().pos, (Pos{-14, 1, 0}));
    EXPECT_EQ(name_at(*w, {-14, 1, 0}), "air");
    EXPECT_EQ(name_at(*w, {86, 1, 0}), "default:stone");
    // Filling the place just left makes the row 101 long, from x = -14 to 86, so x = 87 would be
    // filled if anything moved.
    w->run("set -14 1 0 default:stone");
    EXPECT_FALSE(sparvel::mvps_push(s, {-14, 1, 0}, EAST, 100)) << "101 nodes";
    EXPECT_EQ(name_at(*w, {-14, 1, 0}), "default:stone");
    EXPECT_EQ(name_at(*w, {87, 1, 0}), "air");
    // Nothing is pushed along no direction, and nothing into an unloaded place.
    EXPECT_FALSE(sparvel::mvps_push(s, {0, 1, 0}, {0, 0, 0}, 100));
    w->run("set 0 1 0 default:stone");
    // With so large a limit, only the early test of the direction can refuse in good time.
    EXPECT_FALSE(sparvel::mvps_get_stack(s, {0, 1, 0}, {0, 0, 0}, 1 << 30));
    EXPECT_FALSE(sparvel::mvps_pull_all(s, {0, 1, 0}, {0, 0, 0}, 100));
    // Two nodes are far below the limit, so the refusal can only come from the unloaded place at z
    // = 16.
    w->run("set 0 1 14 default:stone\nset 0 1 15 default:stone\nunload 0 1 16");
    EXPECT_FALSE(sparvel::mvps_push(s, {0, 1, 14}, {0, 0, 1}, 100)) << "the row runs into an unloaded block";
    EXPECT_EQ(name_at(*w, {0, 1, 14}), "default:stone");
}

TEST(NodeMovers, StoppersAndChestsWithTheirItems) {
    auto w = mvps_world();
    auto& s = w->server();
    row(*w, {0, 1, 0}, 3, "default:stone");
    // The chest is in the middle, so its old place is taken at once by the stone behind it, the
    // case in which metadata could be mixed up.
    w->run("set 1 1 0 default:chest");
    s.get_meta({1, 1, 0}).inventory().set_stack("main", 3, tv::ItemStack::from_string("default:dirt 7"));
    s.get_meta({1, 1, 0}).set_string("infotext", "Chest");
    auto r = sparvel::mvps_push(s, {0, 1, 0}, EAST, 15);
    ASSERT_TRUE(r);
    EXPECT_EQ(name_at(*w, {2, 1, 0}), "default:chest");
    EXPECT_EQ(s.get_meta({2, 1, 0}).inventory().get_stack("main", 3).to_string(), "default:dirt 7");
    EXPECT_EQ(s.get_meta({2, 1, 0}).get_string("infotext"), "Chest");
    // x = 1 now holds the plain stone from x = 0 and must show nothing of the chest.
    EXPECT_TRUE(s.get_meta({1, 1, 0}).fields().empty());
    for (const std::string stopper : {"default:chest_locked", "default:furnace"}) {
        SCOPED_TRACE(stopper);
        // The stopper is second in a row of three, from x = 1 to 3. The stone in front of it must
        // stay and the one beyond must not reach x = 4.
        w->run("set 2 1 0 " + stopper);
        EXPECT_FALSE(sparvel::mvps_push(s, {1, 1, 0}, EAST, 15));
        EXPECT_EQ(name_at(*w, {1, 1, 0}), "default:stone");
        EXPECT_EQ(name_at(*w, {4, 1, 0}), "air");
    }
    // Stoppers go by exact node name, and the lit furnace has a name of its own that is not
    // registered.
    w->run("set 2 1 0 default:furnace_active");
    EXPECT_TRUE(sparvel::mvps_push(s, {1, 1, 0}, EAST, 15)) << "the lit furnace moves";
}

TEST(NodeMovers, TheLastNodeReplacesAnyLiquidAtTheTip) {
    auto w = mvps_world();
    row(*w, {0, 1, 0}, 2, "default:stone");
    // The water counts as the free place that ends the row, so it is replaced and not pushed on to
    // x = 3.
    w->run("set 2 1 0 default:water_source");
    ASSERT_TRUE(sparvel::mvps_push(w->server(), {0, 1, 0}, EAST, 15));
    EXPECT_EQ(name_at(*w, {2, 1, 0}), "default:stone");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), "default:stone");
}

TEST(NodeMovers, APushedPoweredWireTakesUpTheSignalAgain) {
    auto w = mvps_world();
    auto& s = w->server();
    stone(*w, {-2, 0, -2}, {4, 0, 2});
    // A switch on and a wire run; the middle wire is pushed north one step.
    wield(*w, "sam", sparvel::PLAIN_WIRE);
    for (int x = 1; x <= 3; ++x) place_on_floor(*w, "sam", {x, 1, 0});
    wield(*w, "sam", "duroruze_switch:sparvel_switch_on");
    place_on_floor(*w, "sam", {0, 1, 0});
    w->run("step 5");
    // Makes sure the line is joined and powered first; otherwise the off states below would prove
    // nothing.
    ASSERT_EQ(name_at(*w, {2, 1, 0}), "duroruze:wire_10100000_on");
    // mvps_process_stack is not called here, so the circuit is brought up to date by the dig
    // service in the push and by the move callback the package registers.
    ASSERT_TRUE(sparvel::mvps_push(s, {2, 1, 0}, {0, 0, 1}, 15));
    w->run("step 0.5");
    // The wire at x = 3 had its power through the middle one, while x = 1 still has the switch
    // beside it. The moved wire touches the others only at a corner and so joins neither.
    EXPECT_EQ(name_at(*w, {3, 1, 0}), "duroruze:wire_00000000_off") << "cut off, reshaped";
    EXPECT_EQ(name_at(*w, {1, 1, 0}), "duroruze:wire_00100000_on");
    EXPECT_EQ(name_at(*w, {2, 1, 1}), "duroruze:wire_00000000_off");
    // Pushed back, it joins again and takes the power up.
    ASSERT_TRUE(sparvel::mvps_push(s, {2, 1, 1}, {0, 0, -1}, 15));
    w->run("step 0.5");
    EXPECT_EQ(name_at(*w, {2, 1, 0}), "duroruze:wire_10100000_on");
    EXPECT_EQ(name_at(*w, {3, 1, 0}), "duroruze:wire_00100000_on");
}

TEST(NodeMovers, CarriesObjectsOnAndInFrontOfTheRow) {
    auto w = mvps_world();
    auto& s = w->server();
    row(*w, {0, 1, 0}, 2, "default:stone");
    // One player on the row over the seam, one in front of it, and an item elsewhere.
    w->run("join ann\njoin bob");
    // Ann is within 1 of the tops of both stones and is found twice. Ending at 1.5 and not 2.5
    // shows that she moved once.
    s.get_player("ann")->set_pos({0.5, 2, 0});
    // Bob stands at the tip, x = 0 + 2, the place the last stone moves into.
    s.get_player("bob")->set_pos({2, 1, 0});
    tv::Entity* far = s.add_item({0, 1, 4}, tv::ItemStack("default:dirt"));
    auto r = sparvel::mvps_push(s, {0, 1, 0}, EAST, 15);
    ASSERT_TRUE(r);
    sparvel::mvps_move_objects(s, {0, 1, 0}, EAST, r->oldstack);
    EXPECT_DOUBLE_EQ(s.get_player("ann")->pos().x, 1.5);
    EXPECT_DOUBLE_EQ(s.get_player("bob")->pos().x, 3);
    EXPECT_DOUBLE_EQ(far->pos().z, 4);
    EXPECT_DOUBLE_EQ(far->pos().x, 0);
    // Nothing rides along when gravity is off, but the tip still pushes.
    w->run("setting movement_gravity 0");
    // The row now starts at x = 1, so the tip is x = 3, where bob stands. Ann, at 1.5 and one
    // higher, is more than 1 away from it.
    r = sparvel::mvps_push(s, {1, 1, 0}, EAST, 15);
    ASSERT_TRUE(r);
    sparvel::mvps_move_objects(s, {1, 1, 0}, EAST, r->oldstack);
    EXPECT_DOUBLE_EQ(s.get_player("ann")->pos().x, 1.5);
    EXPECT_DOUBLE_EQ(s.get_player("bob")->pos().x, 4);
    // An object is not pushed into a walkable node.
    w->run("set 5 1 0 default:stone");
    // The row itself has room and moves to x = 3 and 4. Bob, at the tip x = 4, would land in the
    // stone at 5 and so stays.
    r = sparvel::mvps_push(s, {2, 1, 0}, EAST, 15);
    ASSERT_TRUE(r);
    sparvel::mvps_move_objects(s, {2, 1, 0}, EAST, r->oldstack);
    EXPECT_DOUBLE_EQ(s.get_player("bob")->pos().x, 4);
}

TEST(NodeMovers, RunPullKeepsMetadataAndRespectsLimitsAndStoppers) {
    auto w = mvps_world();
    auto& s = w->server();
    // A stone at x = 0 travelling +x: the run at x = -2..-4 comes one step closer.
    row(*w, {-4, 1, 0}, 3, "default:chest");
    for (int x = -4; x <= -2; ++x) s.get_meta({x, 1, 0}).set_string("infotext", "chest " + std::to_string(x));
    ASSERT_TRUE(sparvel::mvps_pull_all(s, {0, 1, 0}, EAST, 15));
    for (int x = -3; x <= -1; ++x) {
        EXPECT_EQ(name_at(*w, {x, 1, 0}), "default:chest");
        // The text names the chest's old place, one lower than where it stands now, so this also
        // shows that the order was kept.
        EXPECT_EQ(s.get_meta({x, 1, 0}).get_string("infotext"), "chest " + std::to_string(x - 1));
    }
    EXPECT_EQ(name_at(*w, {-4, 1, 0}), "air");
    // No room right behind: nothing happens.
    EXPECT_FALSE(sparvel::mvps_pull_all(s, {0, 1, 0}, EAST, 15));
    // A locked chest in the run stays put, and so does everything in front of it.
    w->run("set -4 1 0 default:chest_locked");
    // Seen from x = 1 the run is -1, -2, -3 and the locked chest at -4. The stopper is last, yet
    // the chests before it must not move.
    EXPECT_FALSE(sparvel::mvps_pull_all(s, {1, 1, 0}, EAST, 15));
    EXPECT_EQ(name_at(*w, {-4, 1, 0}), "default:chest_locked");
    EXPECT_EQ(name_at(*w, {-1, 1, 0}), "default:chest");
    // A run longer than the limit is not pulled.
    w->run("remove -4 1 0");
    // Three chests are left: a limit of 2 refuses them and a limit of 3 just fits.
    EXPECT_FALSE(sparvel::mvps_pull_all(s, {1, 1, 0}, EAST, 2));
    EXPECT_EQ(name_at(*w, {-1, 1, 0}), "default:chest");
    EXPECT_TRUE(sparvel::mvps_pull_all(s, {1, 1, 0}, EAST, 3));
    EXPECT_EQ(name_at(*w, {0, 1, 0}), "default:chest");
    EXPECT_EQ(name_at(*w, {-3, 1, 0}), "air");
}

TEST(NodeMovers, SinglePull) {
    auto w = mvps_world();
    auto& s = w->server();
    w->run("set 2 1 0 default:chest");
    s.get_meta({2, 1, 0}).set_string("infotext", "pulled");
    // EAST points from the empty place to the chest, so the chest travels west. The first entry is
    // the place it left, the second the place it now fills.
    auto [from, to] = sparvel::mvps_pull_single(s, {1, 1, 0}, EAST);
    EXPECT_EQ(from.pos, (Pos{2, 1, 0}));
    EXPECT_EQ(from.node.name, "air");
    EXPECT_EQ(to.node.name, "default:chest");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), "default:chest");
    EXPECT_EQ(s.get_meta({1, 1, 0}).get_string("infotext"), "pulled");
    EXPECT_EQ(name_at(*w, {2, 1, 0}), "air");
    // Sets up the two refusals, a stopper beside x = 1 and a liquid beside x = 3.
    w->run("set 1 1 0 air\nset 2 1 0 default:chest_locked\nset 4 1 0 default:water_source");
    sparvel::mvps_pull_single(s, {1, 1, 0}, EAST);
    EXPECT_EQ(name_at(*w, {2, 1, 0}), "default:chest_locked");
    sparvel::mvps_pull_single(s, {3, 1, 0}, EAST);
    EXPECT_EQ(name_at(*w, {4, 1, 0}), "default:water_source");
}
