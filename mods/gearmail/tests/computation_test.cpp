// What the worn pieces make of a player: ratings, heal, physics, textures.
#include "mods/gearmail/tests/world.h"

namespace {

using gearmail_test::armor_world;
using gearmail_test::player_field;

// Group values are picked so that the sums in the cases tell the rules apart. The iron pieces are
// 10 each for easy totals, the tin ones are 3 each so that the bonus gives a fraction,
// armortest:suit fills two elements at once, and armortest:wall_iron alone goes beyond 100.
std::vector<gearmail_test::TestPiece> pieces() {
    return {
        {"armortest:helm_iron", {{"armor_head", 10}}},
        {"armortest:chest_iron", {{"armor_torso", 10}}},
        {"armortest:legs_iron", {{"armor_legs", 10}}},
        {"armortest:boots_iron", {{"armor_feet", 10}}},
        {"armortest:boots_gold", {{"armor_feet", 10}}},
        {"armortest:helm_gold", {{"armor_head", 7}, {"armor_heal", 5}, {"physics_jump", 1}}},
        {"armortest:cap_fast", {{"armor_head", 1}, {"physics_speed", 0.5}}},
        {"armortest:small_tin", {{"armor_head", 3}}},
        {"armortest:vest_tin", {{"armor_torso", 3}}},
        {"armortest:pants_tin", {{"armor_legs", 3}}},
        {"armortest:shoes_tin", {{"armor_feet", 3}}},
        {"armortest:suit", {{"armor_head", 5}, {"armor_torso", 6}, {"armor_heal", 2}}},
        {"armortest:wall_iron", {{"armor_torso", 150}}},
    };
}

// One row of the table below: what is put in the armor slots and what must come out of it. The
// rows share one player, so each row has to describe the complete result and not a change from the
// row before.
struct Case {
    const char* what;
    std::vector<std::string> slots;  // slot 1 to 6; "" empty; "NAME 2" a stack of two
    std::string groups;              // as `player` prints them
    // Unrounded sums as kept in armor::Def; the rounding shows only in the printed groups. Four
    // tin pieces have level 13.2 here, while the player's fleshy group is 100 - 13.2 = 86.8,
    // printed as 87.
    double level, heal;
    std::string physics;
    // File names are the item name with its colon turned into an underscore, joined with "^" in
    // slot order. The preview starts from the plain character picture and adds "_preview" to each
    // piece.
    std::string overlay, preview;
    // Counts filled elements, not items: armortest:suit alone fills head and torso and gives 2.
    int count;
};

TEST(ArmorComputation, WornPiecesGiveRatingsPhysicsAndTextures) {
    const std::string none = "gearmail_trans.png", plain = "character_preview.png";
    // Four pieces of one material earn a tenth on top: 4 * 10 * 1.1 = 44, so fleshy is 100 - 44 =
    // 56. With gold boots the sum stays 40. The printed level is the sum divided by 20 and rounded
    // down: 44 gives 2, 20 gives 1, 150 gives 7, and with nothing worn it is left out. The suit
    // takes head and torso, so its heal of 2 counts twice and the iron chest behind it is ignored:
    // 5 + 6 = 11.
    const std::vector<Case> cases = {
        {"nothing worn", {}, "fleshy:100", 0, 0, "speed:1,jump:1,gravity:1", none, plain, 0},
        {"four of one material", {"armortest:helm_iron", "armortest:chest_iron", "armortest:legs_iron", "armortest:boots_iron"},
         "fleshy:56,level:2", 44, 0, "speed:1,jump:1,gravity:1",
         "armortest_helm_iron.png^armortest_chest_iron.png^armortest_legs_iron.png^armortest_boots_iron.png",
         plain + "^armortest_helm_iron_preview.png^armortest_chest_iron_preview.png^armortest_legs_iron_preview.png"
                 "^armortest_boots_iron_preview.png", 4},
        {"one of another material", {"armortest:helm_iron", "armortest:chest_iron", "armortest:legs_iron", "armortest:boots_gold"},
         "fleshy:60,level:2", 40, 0, "speed:1,jump:1,gravity:1",
         "armortest_helm_iron.png^armortest_chest_iron.png^armortest_legs_iron.png^armortest_boots_gold.png",
         plain + "^armortest_helm_iron_preview.png^armortest_chest_iron_preview.png^armortest_legs_iron_preview.png"
                 "^armortest_boots_gold_preview.png", 4},
        {"a second head piece is ignored", {"", "armortest:helm_iron", "", "armortest:helm_gold"},
         "fleshy:90,level:0", 10, 0, "speed:1,jump:1,gravity:1", "armortest_helm_iron.png",
         plain + "^armortest_helm_iron_preview.png", 1},
        {"the earlier slot wins", {"armortest:helm_gold", "armortest:helm_iron"},
         "fleshy:93,level:0", 7, 5, "speed:1,jump:2,gravity:1", "armortest_helm_gold.png",
         plain + "^armortest_helm_gold_preview.png", 1},
        {"a fractional speed piece", {"armortest:cap_fast"}, "fleshy:99,level:0", 1, 0, "speed:1.5,jump:1,gravity:1",
         "armortest_cap_fast.png", plain + "^armortest_cap_fast_preview.png", 1},
        {"a fractional level rounds to the nearest", {"armortest:small_tin", "armortest:vest_tin", "armortest:pants_tin", "armortest:shoes_tin"},
         "fleshy:87,level:0", 13.2, 0, "speed:1,jump:1,gravity:1",
         "armortest_small_tin.png^armortest_vest_tin.png^armortest_pants_tin.png^armortest_shoes_tin.png",
         plain + "^armortest_small_tin_preview.png^armortest_vest_tin_preview.png^armortest_pants_tin_preview.png"
                 "^armortest_shoes_tin_preview.png", 4},
        {"a piece for two elements counts for each", {"armortest:suit", "armortest:chest_iron"},
         "fleshy:89,level:0", 11, 4, "speed:1,jump:1,gravity:1", "armortest_suit.png^armortest_suit.png",
         plain + "^armortest_suit_preview.png^armortest_suit_preview.png", 2},
        {"a stack of two is ignored", {"armortest:helm_iron 2", "", "", "", "", "armortest:boots_iron"},
         "fleshy:90,level:0", 10, 0, "speed:1,jump:1,gravity:1", "armortest_boots_iron.png",
         plain + "^armortest_boots_iron_preview.png", 1},
        {"the first and sixth slots count", {"armortest:chest_iron", "", "", "", "", "armortest:helm_iron"},
         "fleshy:80,level:1", 20, 0, "speed:1,jump:1,gravity:1", "armortest_chest_iron.png^armortest_helm_iron.png",
         plain + "^armortest_chest_iron_preview.png^armortest_helm_iron_preview.png", 2},
        {"a level above 100", {"armortest:wall_iron"}, "fleshy:-50,level:7", 150, 0, "speed:1,jump:1,gravity:1",
         "armortest_wall_iron.png", plain + "^armortest_wall_iron_preview.png", 1},
    };
    auto w = armor_world(pieces());
    // The setup of a joined player waits for ARMOR_INIT_DELAY, 1 by default, so the step has to be
    // longer than that.
    w->run("join alice\nstep 1.5");
    tv::Player* alice = w->server().get_player("alice");
    ASSERT_TRUE(alice);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes all six slots, also those the row doesn't name, so that no piece of the row
        // before stays on.
        for (int i = 1; i <= 6; ++i) {
            std::string item = i <= int(c.slots.size()) ? c.slots[i - 1] : "";
            alice->inventory().set_stack("armor", i, tv::ItemStack::from_string(item));
        }
        // The stacks went straight into the player's own list, past the callbacks of the detached
        // inventory, so the values have to be worked out by an explicit call.
        armor::set_player_armor(w->server(), *alice);
        EXPECT_EQ(player_field(*w, "alice", "armor"), c.groups);
        EXPECT_EQ(player_field(*w, "alice", "physics"), c.physics);
        // Entries are kept by player name. at() throws when there is none, which fails the test
        // instead of quietly adding an empty entry as operator[] would.
        const armor::Def& d = armor::table(w->server()).def.at("alice");
        EXPECT_NEAR(d.level, c.level, 1e-9);
        EXPECT_NEAR(d.heal, c.heal, 1e-9);
        EXPECT_EQ(d.count, c.count);
        const armor::Textures& t = armor::table(w->server()).textures.at("alice");
        EXPECT_EQ(t.armor, c.overlay);
        EXPECT_EQ(t.preview, c.preview);
        // The armor is the middle one of three layers; the skin before it and the transparent
        // picture after it stay the same in each row.
        EXPECT_EQ(alice->textures, (std::vector<std::string>{"character.png", c.overlay, "gearmail_trans.png"}));
    }
}

TEST(ArmorComputation, DamageIsNeverNegative) {
    auto w = armor_world(pieces());
    // give puts the piece into main slot 1, and the move through the detached inventory runs the
    // normal path of a player putting armor on.
    w->run("join alice\nstep 1.5\ngive alice armortest:wall_iron\ninvmove alice current_player main 1 detached:alice_armor armor 2");
    EXPECT_EQ(player_field(*w, "alice", "armor"), "fleshy:-50,level:7");
    // At fleshy -50 a hit of 10 would come to -5, which would heal. It has to end at 0, with HP
    // still at 20.
    EXPECT_TRUE(gearmail_test::contains(w->run("hurt alice 10"), "hurt alice 0 hp=20"));
}

TEST(ArmorComputation, InvalidPlayersLogOneLineAndChangeNothing) {
    auto w = armor_world(pieces());
    // Drops the lines of the start, since the whole output is compared below.
    w->clear_output();
    EXPECT_FALSE(armor::get_valid_player(w->server(), nullptr, "[set_player_armor]"));
    // This player never joined, so no detached inventory was made for the name.
    tv::Player stranger(999, "stranger", &w->server().registry());
    armor::update_armor(w->server(), stranger);
    armor::set_player_armor(w->server(), stranger);
    // Comparing the whole vector checks the order and also that each of the three calls logs just
    // one line.
    EXPECT_EQ(w->output(), (std::vector<std::string>{
                               "log: error: gearmail: Player reference is nil [set_player_armor]",
                               "log: error: gearmail: Detached armor inventory is nil [update_armor]",
                               "log: error: gearmail: Detached armor inventory is nil [set_player_armor]",
                           }));
    // The early return must come before the table is touched, or a name that isn't playing would
    // keep an entry.
    EXPECT_FALSE(armor::table(w->server()).def.count("stranger"));
}

}  // namespace
