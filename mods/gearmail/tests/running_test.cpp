// The armor inventory, the poll with wear and healing, joins and deaths.
#include "mods/gearmail/tests/world.h"

namespace {

using gearmail_test::armor_world;
using gearmail_test::contains;
using gearmail_test::player_field;
using gearmail_test::starting;

// armor_use is the wear one poll adds. The glass cap takes 40000, so it outlives the first poll
// with damage and breaks at the second. A heal of 101 beats every roll out of 100, which takes
// chance out of the healing tests; the iron pieces have no heal group, so their damage stays.
std::vector<gearmail_test::TestPiece> pieces() {
    return {
        {"armortest:helm_iron", {{"armor_head", 10}, {"armor_use", 1000}}, "Iron Helm"},
        {"armortest:chest_iron", {{"armor_torso", 10}, {"armor_use", 1000}}, "Iron Chest"},
        {"armortest:boots_iron", {{"armor_feet", 10}, {"armor_use", 1000}}, "Iron Boots"},
        {"armortest:glass_cap", {{"armor_head", 5}, {"armor_use", 40000}, {"armor_heal", 101}}, "Glass Cap"},
        {"armortest:angel_vest", {{"armor_torso", 1}, {"armor_heal", 101}}, "Angel Vest"},
    };
}

// alice joined, set up, wearing the given pieces in armor slots 1, 2, ...
std::unique_ptr<tv::testing::TestWorld> wearing(std::vector<std::string> items) {
    auto w = armor_world(pieces());
    w->run("join alice\nstep 1.5");
    // Each piece is moved on before the next is given, so main slot 1 is free again every time.
    for (size_t i = 0; i < items.size(); ++i)
        w->run("give alice " + items[i] + "\ninvmove alice current_player main 1 detached:alice_armor armor " +
               std::to_string(i + 1));
    // Longer than the default ARMOR_UPDATE_TIME of 1, so a poll has passed with the pieces on
    // before the test itself begins.
    w->run("step 1.2");
    return w;
}

// Each entry is "own list|detached list" for one slot, so equal halves mean the two lists agree
// and a lone "|" means both are empty. Index 0 is slot 1. alice has to be online, as both pointers
// are used unchecked.
std::vector<std::string> armor_lists(tv::testing::TestWorld& w) {
    std::vector<std::string> out;
    tv::Player* p = w.server().get_player("alice");
    tv::Inventory* d = w.server().get_detached_inventory("alice_armor");
    for (int i = 1; i <= 6; ++i)
        out.push_back(p->inventory().get_stack("armor", i).to_string() + "|" + d->get_stack("armor", i).to_string());
    return out;
}

TEST(ArmorInventory, PutTakeAndMoveKeepBothListsAlike) {
    // The helm goes from slot 1 to 3 and the chest into 5, which sets up the swap below.
    auto w = wearing({"armortest:helm_iron"});
    EXPECT_EQ(player_field(*w, "alice", "armor"), "fleshy:90,level:0");
    w->run("give alice armortest:chest_iron\ninvmove alice current_player main 1 detached:alice_armor armor 5\n"
           "invmove alice detached:alice_armor armor 1 detached:alice_armor armor 3");
    // slot 3 onto the occupied slot 5: the two pieces change places in both lists
    EXPECT_TRUE(contains(w->run("invmove alice detached:alice_armor armor 3 detached:alice_armor armor 5"), "invmove alice 1"));
    // Index 2 is slot 3 and index 4 is slot 5. After the swap both pieces are still worn, so the
    // level is 10 + 10 = 20 and fleshy 80.
    auto lists = armor_lists(*w);
    EXPECT_EQ(lists[2], "armortest:chest_iron|armortest:chest_iron");
    EXPECT_EQ(lists[4], "armortest:helm_iron|armortest:helm_iron");
    EXPECT_EQ(lists[0], "|");
    EXPECT_EQ(player_field(*w, "alice", "armor"), "fleshy:80,level:1");
    // Taking the helm off leaves only the chest, so the level falls back to 10.
    w->run("invmove alice detached:alice_armor armor 5 current_player main 1");
    EXPECT_EQ(armor_lists(*w)[4], "|");
    EXPECT_EQ(player_field(*w, "alice", "armor"), "fleshy:90,level:0");
}

TEST(ArmorInventory, OnlyItsPlayerMovesPutsOrTakes) {
    auto w = wearing({"armortest:helm_iron"});
    w->run("join bob\ngive bob armortest:chest_iron");
    // One put, one take and one move inside the list, since each kind of action has its own
    // permission check.
    auto out = w->run("invmove bob current_player main 1 detached:alice_armor armor 2\n"
                      "invmove bob detached:alice_armor armor 1 current_player main 2\n"
                      "invmove bob detached:alice_armor armor 1 detached:alice_armor armor 4");
    // Every refused action prints one error line, so three lines mean that none of the actions
    // went through.
    EXPECT_EQ(starting(out, "error: ").size(), 3u);
    EXPECT_EQ(armor_lists(*w)[0], "armortest:helm_iron|armortest:helm_iron");
    EXPECT_EQ(armor_lists(*w)[1], "|");
    // A refused put must leave the piece with bob, neither lost nor doubled.
    EXPECT_TRUE(contains(w->run("pinv bob main"), "pinv bob main 1 armortest:chest_iron"));
}

TEST(ArmorPoll, HurtPlayersWearTheirArmorOnceBetweenPolls) {
    auto w = wearing({"armortest:helm_iron", "armortest:chest_iron"});
    // Two hits fall between two polls. The poll compares the HP with the stored HP and doesn't
    // count hits, so the wear is added once.
    auto out = w->run("hurt alice 3\nhurt alice 3\nstep 1.2");
    auto hurt = starting(out, "hurt alice ");
    ASSERT_EQ(hurt.size(), 2u);
    // An item string is name, count and wear: one helm with wear 1000, not 2000.
    EXPECT_EQ(armor_lists(*w)[0], "armortest:helm_iron 1 1000|armortest:helm_iron 1 1000");
    EXPECT_EQ(armor_lists(*w)[1], "armortest:chest_iron 1 1000|armortest:chest_iron 1 1000");
    const armor::Def& d = armor::table(w->server()).def.at("alice");
    // state is the wear of the worn pieces added up: 1000 + 1000.
    EXPECT_EQ(d.state, 2000);
    EXPECT_EQ(d.count, 2);
    int hp = w->server().get_player("alice")->hp();
    // The poll has to store the lowered HP, or the next one would take the same damage for new and
    // wear the armor again.
    EXPECT_EQ(armor::table(w->server()).player_hp.at("alice"), hp);
    // no change of HP since: no wear
    w->run("step 2.5");
    EXPECT_EQ(armor_lists(*w)[0], "armortest:helm_iron 1 1000|armortest:helm_iron 1 1000");
    // HP rising (eating) stores the new HP and wears nothing
    w->server().set_hp(*w->server().get_player("alice"), 20);
    // A rise must replace the stored value too, otherwise a later hit would be measured against
    // the old, lower HP.
    w->run("step 1.2");
    EXPECT_EQ(armor::table(w->server()).player_hp.at("alice"), 20);
    EXPECT_EQ(armor_lists(*w)[0], "armortest:helm_iron 1 1000|armortest:helm_iron 1 1000");
}

TEST(ArmorPoll, UnarmoredPlayersOnlyHaveTheirHpStored) {
    auto w = wearing({});
    // Fleshy is 100 without armor, so the hit arrives in full: 20 - 6 = 14.
    w->run("hurt alice 6\nstep 1.2");
    EXPECT_EQ(player_field(*w, "alice", "hp"), "14");
    EXPECT_EQ(armor::table(w->server()).player_hp.at("alice"), 14);
}

TEST(ArmorPoll, WornOutPiecesAreReportedAndTheirHealStillCounts) {
    // Both pieces are for the head, and the earlier slot counts.
    auto w = wearing({"armortest:glass_cap", "armortest:helm_iron"});
    // The cap fills the head, so the helm in slot 2 is ignored until the cap breaks.
    EXPECT_EQ(player_field(*w, "alice", "armor"), "fleshy:95,level:0");
    // The first poll adds 40000, which the cap survives, so no message may appear yet.
    auto out = w->run("hurt alice 5\nstep 1.2");
    EXPECT_EQ(armor_lists(*w)[0], "armortest:glass_cap 1 40000|armortest:glass_cap 1 40000");
    EXPECT_EQ(starting(out, "chat: ").size(), 0u);
    // Another 40000 is more than a tool can bear, and the cap goes.
    out = w->run("hurt alice 5\nstep 1.2");
    EXPECT_TRUE(contains(out, "chat: alice: Your Glass Cap got destroyed!"));
    // The helm behind it must not be reported as well, so exactly one chat line is expected.
    EXPECT_EQ(starting(out, "chat: ").size(), 1u);
    // The broken piece has to vanish from the player's list and from the detached one. With the
    // head free, the helm in slot 2 counts and fleshy goes from 95 to 90.
    EXPECT_EQ(armor_lists(*w)[0], "|");
    EXPECT_EQ(player_field(*w, "alice", "armor"), "fleshy:90,level:0") << "the armor values drop at once";
    // The helm heals nothing, so full HP here proves that the cap's 101 from before it broke still
    // decided this poll.
    EXPECT_EQ(player_field(*w, "alice", "hp"), "20") << "a heal sum above 100 always undoes the damage";
    // Later polls must find neither the broken cap nor new damage to report.
    EXPECT_EQ(starting(w->run("step 2.5"), "chat: ").size(), 0u);
}

TEST(ArmorPoll, AWonHealRollUndoesEveryHitSinceTheLastPoll) {
    auto w = wearing({"armortest:angel_vest"});
    // The heal puts back the HP stored at the last poll instead of adding something for one hit,
    // so two hits are undone together.
    w->run("hurt alice 4\nhurt alice 4\nstep 1.2");
    EXPECT_EQ(player_field(*w, "alice", "hp"), "20");
    // The stored value stays at 20, so the next poll sees no damage left over.
    EXPECT_EQ(armor::table(w->server()).player_hp.at("alice"), 20);
}

TEST(ArmorJoin, OldLayoutPiecesAreImportedOnceAndWhatHasNoRoomStays) {
    auto w = armor_world(pieces());
    // A first join gives the player an inventory to which the old one-slot lists can then be added
    // by hand.
    w->run("join alice");
    tv::Player* p = w->server().get_player("alice");
    p->inventory().set_size("armor_head", 1);
    p->inventory().set_stack("armor_head", 1, tv::ItemStack("armortest:helm_iron"));
    p->inventory().set_size("armor_feet", 1);
    p->inventory().set_stack("armor_feet", 1, tv::ItemStack("armortest:boots_iron"));
    // Room for both old pieces, so they must land in slots 1 and 2, head before feet.
    for (int i = 1; i <= 6; ++i) p->inventory().set_stack("armor", i, {});
    // The import belongs to joining, so alice has to leave and come back for it to run.
    w->run("leave alice\njoin alice\nstep 1.5");
    EXPECT_EQ(armor_lists(*w)[0], "armortest:helm_iron|armortest:helm_iron");
    EXPECT_EQ(armor_lists(*w)[1], "armortest:boots_iron|armortest:boots_iron");
    // pinv prints nothing for an empty list: the helm was moved, not copied.
    EXPECT_TRUE(w->run("pinv alice armor_head").empty());
    EXPECT_EQ(player_field(*w, "alice", "armor"), "fleshy:80,level:1");

    // A full armor list: the old piece stays in its old slot.
    p = w->server().get_player("alice");
    // All six slots are taken, so the cap put into the old list next finds no place and must not
    // be lost.
    for (int i = 1; i <= 6; ++i) p->inventory().set_stack("armor", i, tv::ItemStack("armortest:chest_iron"));
    p->inventory().set_stack("armor_head", 1, tv::ItemStack("armortest:glass_cap"));
    w->run("leave alice\njoin alice");
    EXPECT_TRUE(contains(w->run("pinv alice armor_head"), "pinv alice armor_head 1 armortest:glass_cap"));
}

TEST(ArmorJoin, ArmorSurvivesARestart) {
    auto w = wearing({"armortest:helm_iron", "armortest:boots_iron"});
    // Nothing is stepped between wearing and restarting, so the pieces have to come from the saved
    // player.
    ASSERT_TRUE(w->restart());
    // The area has to be loaded again after a restart, and the join needs its delay before the
    // looks are set.
    w->run("load 0 0 0\njoin alice\nstep 1.5");
    EXPECT_EQ(armor_lists(*w)[0], "armortest:helm_iron|armortest:helm_iron");
    EXPECT_EQ(armor_lists(*w)[1], "armortest:boots_iron|armortest:boots_iron");
    EXPECT_EQ(player_field(*w, "alice", "armor"), "fleshy:80,level:1");
    tv::Player* p = w->server().get_player("alice");
    EXPECT_EQ(p->model, "gearmail_character.b3d");
    // Index 1 is the armor layer between the skin and the third layer.
    EXPECT_EQ(p->textures[1], "armortest_helm_iron.png^armortest_boots_iron.png");
}

TEST(ArmorDeath, WornArmorGoesIntoTheOwnDeathChestASecondLater) {
    auto w = wearing({"armortest:helm_iron", "armortest:chest_iron", "armortest:boots_iron"});
    // The dirt gives the death chest something to hold, so that it is made and its first slot is
    // taken. At fleshy 70 a hit of 100 still does 70, far more than 20 HP.
    w->run("give alice default:dirt 5\ntp alice 3 0 3\nhurt alice 100");
    EXPECT_EQ(w->server().get_node({3, 0, 3}).name, "bones:bones");
    EXPECT_EQ(player_field(*w, "alice", "armor"), "fleshy:100") << "unarmored at once";
    EXPECT_EQ(armor_lists(*w)[0], "|");
    // Read before time moves on: the chest has the dirt already but not the armor, which follows
    // after a delay.
    auto meta = w->run("meta 3 0 3");
    EXPECT_TRUE(contains(meta, "inv 3 0 3 main 1 default:dirt 5"));
    EXPECT_FALSE(contains(meta, "inv 3 0 3 main 2 armortest:helm_iron"));
    w->run("step 1.1");
    meta = w->run("meta 3 0 3");
    // The pieces fill the free slots after the dirt in the order they were worn, so slots 1 to 3
    // become 2 to 4.
    EXPECT_TRUE(contains(meta, "inv 3 0 3 main 2 armortest:helm_iron"));
    EXPECT_TRUE(contains(meta, "inv 3 0 3 main 3 armortest:chest_iron"));
    EXPECT_TRUE(contains(meta, "inv 3 0 3 main 4 armortest:boots_iron"));
    EXPECT_TRUE(contains(meta, "meta 3 0 3 owner=alice"));
}

TEST(ArmorDeath, AnotherOwnersChestOrNoChestMakesTheArmorDropThere) {
    for (bool chest : {true, false}) {
        SCOPED_TRACE(chest ? "bob's chest" : "no chest");
        auto w = wearing({"armortest:helm_iron", "armortest:boots_iron"});
        // A floor under the place of death, so that the dropped pieces don't fall out of the
        // search radius.
        w->run("set 3 -1 3 default:stone");
        if (chest) {
            w->run("set 3 0 3 bones:bones");
            w->server().get_meta({3, 0, 3}).set_string("owner", "bob");
        }
        // alice carries nothing except what she wears, so her death makes no chest of her own and
        // the only one there can be bob's.
        w->run("tp alice 3 0 3\nhurt alice 100\nstep 1.1");
        std::vector<std::string> items;
        // Objects that aren't entities, such as players, are passed over, which leaves the two
        // dropped pieces.
        for (tv::Object* o : w->server().objects_inside_radius({3, 0, 3}, 1.5))
            if (tv::Entity* e = o->as_entity()) items.push_back(e->name());
        EXPECT_EQ(items.size(), 2u);
        if (chest) {
            // Two items on the ground and an empty chest together show that nothing was put into
            // what belongs to bob.
            EXPECT_TRUE(w->server().get_meta({3, 0, 3}).inventory().is_empty("main"));
        }
    }
}

TEST(ArmorDeath, ATransferPendingAtShutdownIsCarriedOut) {
    auto w = wearing({"armortest:helm_iron"});
    // No step follows the death, so the delayed transfer is still waiting when the server goes
    // down.
    w->run("give alice default:dirt\ntp alice 3 0 3\nhurt alice 100");
    ASSERT_TRUE(w->restart());
    w->run("load 0 0 0");
    // Slot 1 holds the dirt, so the helm has to be in slot 2, without a single step after the
    // restart.
    EXPECT_TRUE(contains(w->run("meta 3 0 3"), "inv 3 0 3 main 2 armortest:helm_iron"));
}

TEST(ArmorDeath, DroppedArmorSlidesOffToOneSide) {
    auto w = armor_world(pieces());
    // The sideways push is random, so the check is repeated to meet many of its values.
    for (int i = 0; i < 20; ++i) {
        armor::drop_armor(w->server(), {1, 5, 1}, tv::ItemStack("armortest:helm_iron"));
        tv::Entity* dropped = nullptr;
        // No step runs after the drop, so the item is still at the very spot and a small radius
        // finds just that one.
        for (tv::Object* o : w->server().objects_inside_radius({1, 5, 1}, 0.1))
            if (o->as_entity() && !o->removed()) dropped = o->as_entity();
        ASSERT_TRUE(dropped);
        for (double v : {dropped->velocity().x, dropped->velocity().z}) {
            // Each sideways speed is one over a whole number from 1 to 5, with either sign. A
            // speed of -0.25 gives 4 and passes; a speed of 0 gives infinity and fails the upper
            // bound.
            double d = 1 / std::abs(v);
            EXPECT_NEAR(d, std::round(d), 1e-9);
            EXPECT_GE(d, 1 - 1e-9);
            EXPECT_LE(d, 5 + 1e-9);
        }
        EXPECT_EQ(dropped->velocity().y, 0);
        // Takes the item away so that the next round can't find it in place of its own.
        w->server().remove_object(dropped->id());
    }
}

TEST(ArmorForm, TheFormIsPutTogetherForEachName) {
    auto w = armor_world(pieces());
    // The player's name looks like one of the form's own values. It must stay as it is in the list
    // name detached:armor_level_armor while the label shows the number 10.
    w->run("join armor_level\nstep 1.5\ngive armor_level armortest:helm_iron\n"
           "invmove armor_level current_player main 1 detached:armor_level_armor armor 1");
    EXPECT_EQ(armor::get_armor_formspec(w->server(), "armor_level"),
              "size[8,8.5]button[0,0;2,0.5;main;Back]list[detached:armor_level_armor;armor;0,1;2,3;]"
              "image[2.5,0.75;2,4;character_preview.png^armortest_helm_iron_preview.png]"
              "label[5,1;Level: 10]label[5,1.5;Heal:  0]list[current_player;main;0,4.5;8,4;]");
    w->clear_output();
    // A name without stored textures gets an empty form and one log line instead of a form with
    // gaps.
    EXPECT_EQ(armor::get_armor_formspec(w->server(), "nobody"), "");
    EXPECT_TRUE(contains(w->output(), "log: error: gearmail: Player texture[nobody] is nil [get_armor_formspec]"));
}

}  // namespace
