/*
 * Checks the text of the GUI forms and the sound sets built by default_ functions. The form tests
 * compare strings, mostly whole ones, so a change in element order, number format or punctuation
 * fails them. Expected hotbar images come from a helper that takes coordinates already written as
 * text, which keeps the number formatting under test out of the expected value. The sound tests
 * pass partly filled sets to the builders and check which fields change.
 */
#include <gtest/gtest.h>
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace {

std::string hotbar(const std::vector<std::string>& xs, const std::string& y) {
    std::string out;
    for (const auto& x : xs) out += "image[" + x + "," + y + ";1,1;gui_hb_bg.png]";
    return out;
}

// Each case gives a start x and the eight labels expected from adding 0 to 7 to it. From -1 the
// labels run -1, 0, 1 up to 6, and whole results carry no decimal point. From 1.0 / 3 the first
// label has fourteen 3s after the point but the second only thirteen, because the leading 1 uses
// up one of the 14 significant digits.
TEST(HotbarBackgrounds, EightImagesInShortestNumberForm) {
    struct Case { double x, y; std::vector<std::string> xs; std::string y_text; };
    const Case cases[] = {
        {0, 2.85, {"0", "1", "2", "3", "4", "5", "6", "7"}, "2.85"},
        {0, 4.85, {"0", "1", "2", "3", "4", "5", "6", "7"}, "4.85"},
        {0.5, 4, {"0.5", "1.5", "2.5", "3.5", "4.5", "5.5", "6.5", "7.5"}, "4"},
        {-1, 0.1, {"-1", "0", "1", "2", "3", "4", "5", "6"}, "0.1"},
        {0, 2.75, {"0", "1", "2", "3", "4", "5", "6", "7"}, "2.75"},
        // Sums that binary fractions get slightly wrong still read as 14 significant digits.
        {0.1, 0.3, {"0.1", "1.1", "2.1", "3.1", "4.1", "5.1", "6.1", "7.1"}, "0.3"},
        {1.0 / 3, 2, {"0.33333333333333", "1.3333333333333", "2.3333333333333", "3.3333333333333",
                      "4.3333333333333", "5.3333333333333", "6.3333333333333", "7.3333333333333"}, "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(default_::get_hotbar_bg(c.x, c.y), hotbar(c.xs, c.y_text)) << c.x << "," << c.y;
}

TEST(SurvivalForm, ExactConcatenation) {
    std::string form = default_::gui_survival_form();
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(form.rfind("size[8,8.5]bgcolor[#080808BB;true]", 0), 0u);
    EXPECT_EQ(form,
              "size[8,8.5]bgcolor[#080808BB;true]background[5,5;1,1;gui_formbg.png;true]"
              "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]"
              "list[current_player;main;0,4.25;8,1;]list[current_player;main;0,5.5;8,3;8]"
              "list[current_player;craft;1.75,0.5;3,3;]list[current_player;craftpreview;5.75,1.5;1,1;]"
              "image[4.75,1.5;1,1;gui_furnace_arrow_bg.png^[transformR270]" +
                  hotbar({"0", "1", "2", "3", "4", "5", "6", "7"}, "4.25"));
    const std::string last = "image[7,4.25;1,1;gui_hb_bg.png]";
    EXPECT_EQ(form.substr(form.size() - last.size()), last);
}

// Shared by the chest, locked chest and bookshelf forms, directly after their size element. The
// survival test spells the same text out itself.
const std::string fragments =
    "bgcolor[#080808BB;true]background[5,5;1,1;gui_formbg.png;true]listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]";

TEST(NodeForms, ChestLockedChestAndBookshelf) {
    // The first player list shows 8 slots at y 4.85, and these images must sit at the same y to
    // lie behind it. The second list starts at index 8, so it doesn't repeat those slots.
    const std::string rows485 = hotbar({"0", "1", "2", "3", "4", "5", "6", "7"}, "4.85");
    EXPECT_EQ(default_::chest_form(),
              "size[8,9]" + fragments +
                  "list[current_name;main;0,0.3;8,4;]list[current_player;main;0,4.85;8,1;]"
                  "list[current_player;main;0,6.08;8,3;8]" + rows485);
    // The locked chest names its inventory by node position, so the coordinates must appear as
    // plain comma-separated integers, minus sign included.
    EXPECT_EQ(default_::locked_chest_form({10, -3, 250}),
              "size[8,9]" + fragments +
                  "list[nodemeta:10,-3,250;main;0,0.3;8,4;]list[current_player;main;0,4.85;8,1;]"
                  "list[current_player;main;0,6.08;8,3;8]" + rows485);
    // The semicolon inside the size element is part of the expected text, unlike in the chest
    // forms.
    EXPECT_EQ(default_::bookshelf_form(),
              "size[8,7;]" + fragments +
                  "list[context;books;0,0.3;8,2;]list[current_player;main;0,2.85;8,1;]"
                  "list[current_player;main;0,4.08;8,3;8]" + hotbar({"0", "1", "2", "3", "4", "5", "6", "7"}, "2.85"));
}

TEST(FurnaceForms, FlameShowsWhatIsLeft) {
    EXPECT_NE(default_::furnace_inactive_form().find("image[2.75,1.5;1,1;default_furnace_fire_bg.png]"), std::string::npos);
    // The argument is the share already used, and the flame shows the rest: 100 - 25 = 75.
    EXPECT_NE(default_::furnace_active_form(25).find("default_furnace_fire_bg.png^[lowpart:75:default_furnace_fire_fg.png]"),
              std::string::npos);
    EXPECT_NE(default_::furnace_active_form(0).find("[lowpart:100:"), std::string::npos);
}

TEST(SoundSets, OverridesReplaceOnlyTheirFields) {
    tv::SoundSet plain = default_::node_sound_dirt_defaults();
    tv::SoundSet footstep;
    footstep.footstep = tv::SimpleSound{"default_grass_footstep", 0.25};
    tv::SoundSet grass = default_::node_sound_dirt_defaults(footstep);
    ASSERT_TRUE(grass.footstep);
    EXPECT_EQ(*grass.footstep, (tv::SimpleSound{"default_grass_footstep", 0.25}));
    EXPECT_EQ(grass.dug, plain.dug);
    EXPECT_EQ(grass.place, plain.place);
    // Guards the checks above: if the default footstep equalled the override, they would pass even
    // with the override ignored.
    EXPECT_NE(grass.footstep, plain.footstep);

    // Every builder gives a full set, and they differ from one another where it matters.
    using Builder = tv::SoundSet (*)(const tv::SoundSet&);
    const Builder builders[] = {default_::node_sound_defaults,      default_::node_sound_stone_defaults,
                                default_::node_sound_dirt_defaults, default_::node_sound_sand_defaults,
                                default_::node_sound_wood_defaults, default_::node_sound_leaves_defaults,
                                default_::node_sound_glass_defaults};
    for (Builder b : builders) {
        // Default arguments are lost when calling through a function pointer, so the empty
        // override set has to be passed explicitly.
        tv::SoundSet s = b({});
        EXPECT_TRUE(s.footstep && s.dig && s.dug && s.place);
        tv::SoundSet dug;
        dug.dug = tv::SimpleSound{"x", 2};
        tv::SoundSet o = b(dug);
        EXPECT_EQ(*o.dug, (tv::SimpleSound{"x", 2}));
        // Overriding dug must leave footstep as the same builder gave it without overrides.
        EXPECT_EQ(o.footstep, s.footstep);
    }
    EXPECT_NE(default_::node_sound_stone_defaults().footstep, default_::node_sound_wood_defaults().footstep);
}

}  // namespace
