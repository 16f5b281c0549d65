// The noteblock: twelve notes by its state byte, or a drum by the node below.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_noteblock/noteblock.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string NOTEBLOCK = "duroruze_noteblock:noteblock";
// One above the origin, so the node set at 0 0 0 is the one that chooses the drum.
const Pos N{0, 1, 0};

// Must keep the order of the table in init.cpp, as tests index it by the state byte.
const std::vector<std::string> NOTES = {"csharp", "d", "dsharp", "e", "f", "fsharp",
                                        "g",      "gsharp", "a", "asharp", "b", "c"};

std::string note(int i) { return sound_line("duroruze_noteblock_" + NOTES[i], N); }

// A noteblock placed by a player on `below`.
std::unique_ptr<tv::testing::TestWorld> noteblock_on(const std::string& below) {
    // Goes through a player's placement rather than a plain set, so that the after_place_node hook
    // runs and puts the note to 0.
    auto w = world();
    w->run("set 0 0 0 " + below);
    wield(*w, "sam", NOTEBLOCK);
    place_on_floor(*w, "sam", N);
    return w;
}

}  // namespace

// Punch i moves to note i before playing, so the expected list starts with d (1) and ends with
// csharp (12 % 12 = 0).
TEST(Noteblock, PunchesCycleThroughTheTwelveNotes) {
    auto w = noteblock_on("default:dirt");
    ASSERT_EQ(name_at(*w, N), NOTEBLOCK);
    ASSERT_EQ(param2_at(*w, N), 0);
    // Remembers where the output ends, so that sounds from the setup are not compared.
    size_t from = w->output().size();
    std::vector<std::string> expect;
    for (int i = 1; i <= 12; ++i) {
        w->run("punch sam 0 1 0");
        expect.push_back(note(i % 12));
        EXPECT_EQ(param2_at(*w, N), i % 12);
    }
    EXPECT_EQ(circuit_sounds(*w, from), expect);
}

// Cobble and air are not in the drum table and stand for the fallback to the note.
TEST(Noteblock, DrumsByTheNodeBelow) {
    struct Case { std::string below; std::string sound; };
    const Case cases[] = {
        {"default:glass", "duroruze_noteblock_hihat"},  {"default:stone", "duroruze_noteblock_kick"},
        {"default:chest", "duroruze_noteblock_snare"},  {"default:tree", "duroruze_noteblock_crash"},
        {"default:wood", "duroruze_noteblock_litecrash"}, {"default:cobble", "duroruze_noteblock_d"},
        {"air", "duroruze_noteblock_d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        auto w = world();
        w->run("set 0 1 0 " + NOTEBLOCK + "\nset 0 0 0 " + c.below + "\njoin sam");
        size_t from = w->output().size();
        // Two punches take the state from 0 to 2. The check below looks at the first sound, made
        // at state 1, which is why the cases without a drum expect d.
        w->run("punch sam 0 1 0\npunch sam 0 1 0");
        EXPECT_EQ(param2_at(*w, N), 2) << "punching still cycles the note";
        EXPECT_EQ(circuit_sounds(*w, from)[0], sound_line(c.sound, N));
    }
}

// Covers a byte that a player cannot reach by punching from 0: it is silent over air, plays a drum
// over stone, and counts on past 20.
TEST(Noteblock, StateBytesAboveElevenPlayOnlyDrums) {
    auto w = world();
    w->run("set 0 1 0 " + NOTEBLOCK + " 20");
    EXPECT_EQ(sparvel::noteblock_sound(w->server(), N, 20), std::nullopt);
    size_t from = w->output().size();
    sparvel::noteblock_play(w->server(), N, 20);
    EXPECT_TRUE(circuit_sounds(*w, from).empty());
    // The drum depends on the node below and not on the byte, so the same 20 now has a sound.
    w->run("set 0 0 0 default:stone");
    EXPECT_EQ(sparvel::noteblock_sound(w->server(), N, 20), "duroruze_noteblock_kick");
    w->run("join sam\npunch sam 0 1 0");
    EXPECT_EQ(param2_at(*w, N), 21) << "only 12 wraps to 0";
    // 255 + 1 is 256, which is not 12 and so skips the wrap; the narrowing to eight bits makes it
    // 0.
    w->run("set 0 1 0 " + NOTEBLOCK + " 255\npunch sam 0 1 0");
    EXPECT_EQ(param2_at(*w, N), 0) << "the state byte cannot pass 255";
}

// The switch stands beside the noteblock. In each round the first punch turns it on and the second
// turns it off; the second round shows that the note sounds again and has not moved on.
TEST(Noteblock, PlaysOnEveryTurnOnAndNotOnTurnOff) {
    auto w = noteblock_on("default:dirt");
    // The three punches choose note 3, so that a signal playing the first note by mistake would be
    // noticed.
    w->run("set 1 1 0 duroruze_switch:sparvel_switch_off\npunch sam 0 1 0\npunch sam 0 1 0\npunch sam 0 1 0");
    ASSERT_EQ(param2_at(*w, N), 3);
    idle(*w);
    for (int round = 0; round < 2; ++round) {
        size_t from = w->output().size();
        w->run("punch sam 1 1 0\nstep 0.2");
        // Filters by the noteblock's prefix, so other sounds, such as one from the switch, do not
        // count.
        EXPECT_EQ(lines_since(*w, from, "sound: duroruze_noteblock_"), std::vector<std::string>{note(3)});
        from = w->output().size();
        w->run("punch sam 1 1 0\nstep 0.2");
        EXPECT_TRUE(lines_since(*w, from, "sound: duroruze_noteblock_").empty());
    }
}

TEST(Noteblock, PlacingStartsOnTheFirstNote) {
    auto w = world();
    w->run("set 0 0 0 default:dirt");
    wield(*w, "sam", NOTEBLOCK, 90);
    place_on_floor(*w, "sam", N);
    EXPECT_EQ(param2_at(*w, N), 0);
}

TEST(Noteblock, NodeAndRecipe) {
    auto w = world();
    const tv::NodeDef* d = w->server().registry().node(NOTEBLOCK);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->description, "Noteblock");
    EXPECT_EQ(d->drawtype, "allfaces_optional");
    EXPECT_DOUBLE_EQ(d->visual_scale, 1.3);
    EXPECT_EQ(d->groups, (tv::Groups{{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}}));
    const auto* e = sparvel::get_effector(w->server(), NOTEBLOCK);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->action_on);
    // The missing off action is what keeps a turn-off silent.
    EXPECT_FALSE(e->action_off);
    const std::string W = "default:wood", P = "default:pinewood", I = "default:steel_ingot",
                      WIRE = "duroruze:wire_00000000_off";
    // Mixes two kinds of wood to show that the recipe takes the group; with one of the six pieces
    // missing, the next line expects no result.
    EXPECT_EQ(craft(*w, {W, P, W, WIRE, I, WIRE, W, W, P}), NOTEBLOCK);
    EXPECT_EQ(craft(*w, {W, W, W, WIRE, I, WIRE, W, W, ""}), "");
}
