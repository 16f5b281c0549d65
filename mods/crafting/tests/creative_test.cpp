// The creative inventory: tabs, search, paging, takes, trash, and creative digging and placing.
#include "engine/players/player_area.h"
#include "mods/crafting/init.h"
#include "mods/crafting/tests/world.h"

namespace {

using crafting_test::contains;
using crafting_test::invform;
using crafting_test::starting;

// 100 widgets, 50 gadget tools and three items with pattern characters in their descriptions.
tv::PackageDef test_items() {
    // Numbers start at 100 so that names have equal length and text order matches number order:
    // slot 3 of a widget search is thing_102.
    return tv::testing::test_package("ctest", [](tv::Server& s) {
        for (int i = 0; i < 100; ++i) {
            tv::ItemDef d;
            d.name = "ctest:thing_" + std::to_string(100 + i);
            d.description = "Widget";
            s.registry().register_craftitem(d);
        }
        for (int i = 0; i < 50; ++i) {
            tv::ItemDef d;
            d.name = "ctest:tool_" + std::to_string(100 + i);
            d.description = "Gadget";
            // The capabilities are default values, but having them at all is what the tools tab
            // check further down looks for.
            d.tool_capabilities = tv::ToolCapabilities{};
            s.registry().register_tool(d);
        }
        // Each description holds a character with a special meaning in search patterns, so a
        // search that did not take its text literally would fail on them.
        for (auto [name, desc] : {std::pair{"ctest:pure", "100% Pure"}, {"ctest:box", "[Bracket] Box"}, {"ctest:dot", "Dot.Item"}}) {
            tv::ItemDef d;
            d.name = name;
            d.description = desc;
            s.registry().register_craftitem(d);
        }
        // Shares the description "Widget" with the hundred things, so a widget search that finds
        // exactly 100 also proves this one is left out.
        tv::ItemDef hidden;
        hidden.name = "ctest:hidden";
        hidden.description = "Widget";
        hidden.groups["not_in_creative_inventory"] = 1;
        s.registry().register_craftitem(hidden);
    });
}

std::unique_ptr<tv::testing::TestWorld> creative_world(bool creative = true) {
    auto c = terravox::catalogue();
    c.push_back(test_items());
    auto w = std::make_unique<tv::testing::TestWorld>(
        c, std::vector<std::string>{"default", "bones", "packbar", "gearmail", "crafting", "ctest"},
        std::vector<std::pair<std::string, std::string>>{{"creative_mode", creative ? "true" : "false"}});
    EXPECT_TRUE(w->started());
    // The 1.6 seconds outlast the half-second delays started by the join, so the creative form has
    // already replaced the survival form when the world is handed back.
    w->run("load 0 0 0\nset 0 -1 0 default:stone\nsetting static_spawnpoint 0,0,0\njoin alice\nstep 1.6");
    return w;
}

// Gives the slots in order as item text. A missing list and an empty one both come back as an
// empty vector, so tests that care about the difference ask the server directly.
std::vector<std::string> creative_list(tv::testing::TestWorld& w) {
    std::vector<std::string> out;
    tv::Inventory* inv = w.server().get_detached_inventory("creative");
    for (int i = 1; inv && i <= inv->get_size("main"); ++i) out.push_back(inv->get_stack("main", i).to_string());
    return out;
}

// The start index the form's creative list shows, and the page number of its tail.
std::pair<std::string, std::string> shown(const std::string& form) {
    // For a form with "9,5;45]" in its creative list and "p2" at the end, this gives {"45", "2"}.
    // A form without that list, such as the own inventory page, gives an empty start.
    const std::string key = "list[detached:creative;main;0,1.75;9,5;";
    size_t at = form.find(key);
    std::string start = at == std::string::npos ? "" : form.substr(at + key.size(), form.find(']', at) - at - key.size());
    return {start, form.substr(form.rfind('p') + 1)};
}

TEST(CreativeInventory, AJoinGivesTheCreativeFormAndTheFullList) {
    auto w = creative_world();
    std::string form = invform(*w, "alice");
    EXPECT_EQ(form.substr(0, 12), "size[10,9.3]");
    // The page number closes the form; close_and_drop depends on this ending differing from "inv"
    // and "wob".
    EXPECT_EQ(form.substr(form.size() - 2), "p1");
    auto list = creative_list(*w);
    // The reported size must match the real list, because later tests use it to work out page
    // counts.
    EXPECT_EQ(int(list.size()), crafting::creative_inventory_size(w->server()));
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_TRUE(std::find(list.begin(), list.end(), "default:dirt") != list.end());
    EXPECT_TRUE(std::find(list.begin(), list.end(), "ctest:hidden") == list.end());
    EXPECT_TRUE(std::find(list.begin(), list.end(), "default:furnace_active") == list.end());
}

TEST(CreativeInventory, SearchIsLiteralAndTheFormIsExact) {
    auto w = creative_world();
    auto out = w->run("fields alice inventory suche=widget");
    ASSERT_EQ(creative_list(*w).size(), 100u);
    // The slider's height is 4 divided by the number of pages: 100 widgets at 45 a page need
    // three, which gives 1.3333333333333. Comparing the whole text also fixes the order of the
    // elements.
    const std::string expected =
        "size[10,9.3]background[-0.19,-0.25;10.5,9.87;crafting_inventory_creative.png]bgcolor[#080808BB;true]"
        "listcolors[#9990;#FFF7;#FFF0;#160816;#D4D2FF]label[-5,-5;nix]image[8.99,-0.25;1.5,1.44;crafting_creative_active.png]"
        "image_button[-0.1,0;1,1;crafting_creative_bg_dark.png^crafting_creative_build.png;build;]"
        "image_button[1.15,0;1,1;crafting_creative_bg_dark.png^crafting_creative_deko.png;deco;]"
        "image_button[2.415,0;1,1;crafting_creative_bg_dark.png^crafting_creative_mese.png;mese;]"
        "image_button[3.693,0;1,1;crafting_creative_bg_dark.png^crafting_creative_rail.png;rail;]"
        "image_button[4.93,0;1,1;crafting_creative_bg_dark.png^crafting_creative_misc.png;misc;]"
        "image_button[9.19,0;1,1;crafting_creative_bg.png^crafting_creative_all.png;default;]"
        "image[0,1;5,0.75;fnt_nix.png]list[current_player;main;0,7;9,1;]list[detached:creative;main;0,1.75;9,5;0]"
        "image_button[9.03,1.74;0.85,0.6;crafting_creative_up.png;creative_prev;]"
        "image[9.04,2.25;0.75,1.3333333333333;crafting_slider.png]"
        "image_button[9.03,6.15;0.85,0.6;crafting_creative_down.png;creative_next;]"
        "image_button[-0.1,8.28;1,1;crafting_creative_bg_dark.png^crafting_food.png;food;]"
        "image_button[1.15,8.28;1,1;crafting_creative_bg_dark.png^crafting_creative_tool.png;tools;]"
        "image_button[2.415,8.28;1,1;crafting_creative_bg_dark.png^crafting_creative_sword.png;combat;]"
        "image_button[3.693,8.28;1,1;crafting_creative_bg_dark.png^crafting_creative_matr.png;matr;]"
        "image_button[9.19,8.28;1,1;crafting_creative_bg_dark.png^crafting_creative_inv.png;inv;]"
        "list[detached:creative_trash;main;9,7;1,1;]image[9,7;1,1;crafting_creative_trash.png]"
        "field[5.3,1.3;4,0.75;suche;;]p1";
    EXPECT_EQ(invform(*w, "alice"), expected);
    // The results open again half a second later.
    out = w->run("step 0.6");
    EXPECT_TRUE(contains(out, "form: alice detached:creative " + expected));

    struct Search { const char* text; std::vector<std::string> items; };
    // The field text is URL-encoded: "100%25" searches for "100%" and "%5Bbrac" for "[brac". The
    // last three rows also show that letter case is ignored, as "t.i" finds "Dot.Item".
    for (const Search& s : std::vector<Search>{{"100%25", {"ctest:pure"}},
                                               {"%5Bbrac", {"ctest:box"}},
                                               {"t.i", {"ctest:dot"}},
                                               {"STONE", {}}}) {
        SCOPED_TRACE(s.text);
        w->run(std::string("fields alice inventory suche=") + s.text);
        auto list = creative_list(*w);
        // The row's item list is empty because the matches are not spelled out; each result is
        // checked for the word instead, and an empty result would prove nothing.
        if (std::string(s.text) == "STONE") {
            ASSERT_FALSE(list.empty());
            for (const std::string& item : list) {
                const tv::ItemDef* d = w->server().registry().item(item);
                // The match may be in the name or in the description, so both are joined and
                // lowered before the search.
                std::string both = item + " " + d->description;
                for (char& ch : both) ch = char(std::tolower(ch));
                EXPECT_NE(both.find("stone"), std::string::npos) << item;
            }
        } else {
            EXPECT_EQ(list, s.items);
        }
    }
    // No match still makes one page: start 0, page 1 and a slider of the full height 4, so the
    // page count does not drop to zero.
    w->run("fields alice inventory suche=nothing_is_called_this");
    EXPECT_TRUE(creative_list(*w).empty());
    std::string form = invform(*w, "alice");
    EXPECT_NE(form.find("list[detached:creative;main;0,1.75;9,5;0]"), std::string::npos);
    EXPECT_NE(form.find("image[9.04,2.25;0.75,4;crafting_slider.png]"), std::string::npos);
    EXPECT_EQ(form.substr(form.size() - 2), "p1");
}

TEST(CreativeInventory, PagingStopsAtBothEnds) {
    auto w = creative_world();
    w->run("fields alice inventory suche=widget");
    struct Step { const char* field; const char* start; const char* page; };
    // The rows run in order on one world, each from the page the last one left. A page is 9 by 5,
    // so 100 widgets start at 0, 45 and 90; going back from 0 and on from 90 change nothing.
    for (const Step& s : std::vector<Step>{{"creative_prev", "0", "1"},
                                           {"creative_next", "45", "2"},
                                           {"creative_next", "90", "3"},
                                           {"creative_next", "90", "3"},
                                           {"creative_prev", "45", "2"}}) {
        w->run(std::string("fields alice inventory ") + s.field + "=x");
        std::string form = invform(*w, "alice");
        EXPECT_EQ(shown(form), (std::pair<std::string, std::string>{s.start, s.page})) << s.field;
    }
    w->run("fields alice inventory creative_next=x");
    // On page 3 the slider sits two page heights below its top: 2.25 + 2 * 1.3333 = 4.9167.
    EXPECT_NE(invform(*w, "alice").find("image[9.04,4.9166666666667;0.75,1.3333333333333;crafting_slider.png]"), std::string::npos);
    // A tab whose list is shorter than the shared start index pages back.
    w->run("fields alice inventory tools=x");
    int tools = crafting::creative_inventory_size(w->server());
    // These bounds mean exactly two pages. The shared start index is still 90 from the widget
    // search, past the end of this list, so the form must fall back to the last page, at 45.
    ASSERT_GT(tools, 45);
    ASSERT_LE(tools, 90);
    std::string form = invform(*w, "alice");
    EXPECT_EQ(shown(form), (std::pair<std::string, std::string>{"45", "2"}));
    EXPECT_NE(form.find("label[-5,-5;tools]"), std::string::npos);
    // The tools tab is in the bottom row, where the highlight is the top row's picture mirrored
    // vertically.
    EXPECT_NE(form.find("image[0.98,8.12;1.5,1.44;crafting_creative_active.png^[transformfy]"), std::string::npos);
    EXPECT_NE(form.find("crafting_creative_bg.png^crafting_creative_tool.png;tools;]"), std::string::npos);
    EXPECT_EQ(form.find("suche"), std::string::npos) << "the search field is on the all-items page only";
    for (const std::string& item : creative_list(*w)) {
        const tv::ItemDef* d = w->server().registry().item(item);
        EXPECT_TRUE(d->tool_capabilities.has_value()) << item;
    }
    // The chosen tab stays across paging.
    w->run("fields alice inventory creative_prev=x");
    // From 45 back to 0 the label must still say tools; falling back to the all-items page would
    // show "nix".
    form = invform(*w, "alice");
    EXPECT_EQ(shown(form), (std::pair<std::string, std::string>{"0", "1"}));
    EXPECT_NE(form.find("label[-5,-5;tools]"), std::string::npos);
}

TEST(CreativeInventory, TabFiltersAndTheOwnInventoryPage) {
    auto w = creative_world();
    struct Tab { const char* field; std::string has, lacks; };
    // Each row names one item the tab must list and one it must not. Swords count as combat, not
    // tools, and plain craft items land in misc. The "default" row comes last because its full
    // list is used after the loop.
    for (const Tab& t : std::vector<Tab>{{"build", "default:stone", "ctest:thing_100"},
                                         {"deco", "default:torch", "default:stone"},
                                         {"mese", "default:mese", "default:stone"},
                                         {"misc", "ctest:thing_100", "default:steel_ingot"},
                                         {"matr", "default:steel_ingot", "default:stone"},
                                         {"combat", "gearmail:armor_helmet_wood", "default:stone"},
                                         {"tools", "ctest:tool_100", "default:sword_steel"},
                                         {"default", "default:stone", "ctest:hidden"}}) {
        SCOPED_TRACE(t.field);
        w->run(std::string("fields alice inventory ") + t.field + "=x");
        auto list = creative_list(*w);
        EXPECT_TRUE(std::find(list.begin(), list.end(), t.has) != list.end());
        EXPECT_TRUE(std::find(list.begin(), list.end(), t.lacks) == list.end());
    }
    // Holds the full list left by the last row, to compare with after the inv tab.
    auto before = creative_list(*w);
    w->run("fields alice inventory inv=x");
    std::string form = invform(*w, "alice");
    // The own inventory page draws the three upper rows of the main list, from index 9, where the
    // other pages have the creative list.
    EXPECT_NE(form.find("image[-0.2,1.7;11.35,2.33;crafting_creative_bg.png]list[current_player;main;0,3.75;9,3;9]"),
              std::string::npos);
    EXPECT_EQ(form.find("list[detached:creative;main;"), std::string::npos);
    EXPECT_EQ(creative_list(*w), before) << "the inv tab refills nothing";
}

TEST(CreativeInventory, TakesKeepTheListAndTheTrashEmptiesItself) {
    auto w = creative_world();
    w->run("fields alice inventory suche=widget");
    auto before = creative_list(*w);
    // Taking twice from the same slot shows that the first take did not use it up; both land in
    // main slot 1 as a stack of two.
    auto out = w->run("invmove alice detached:creative main 3 current_player main 1\n"
                      "invmove alice detached:creative main 3 current_player main 1");
    EXPECT_EQ(starting(out, "invmove alice 1").size(), 2u);
    EXPECT_TRUE(contains(out, "console: alice takes item from creative inventory; listname=\"main\", index=3, stack=\"ctest:thing_102\""));
    EXPECT_TRUE(contains(out, "console: \"ctest:thing_102\" 1"));
    EXPECT_EQ(creative_list(*w), before);
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 1 ctest:thing_102 2"));
    // Putting an item back is refused, so players cannot add to or reorder the shared list.
    EXPECT_EQ(starting(w->run("invmove alice current_player main 1 detached:creative main 3"), "error: ").size(), 1u);

    // The move reports both items as accepted, yet the trash list is empty right after, so what
    // goes in is not kept for another player to take out.
    EXPECT_TRUE(contains(w->run("invmove alice current_player main 1 detached:creative_trash main 1"), "invmove alice 2"));
    EXPECT_TRUE(w->server().get_detached_inventory("creative_trash")->is_empty("main"));
    EXPECT_TRUE(w->run("pinv alice main").empty());

    // Out of creative mode both refuse.
    w->run("setting creative_mode false\ngive alice default:dirt");
    EXPECT_EQ(starting(w->run("invmove alice detached:creative main 3 current_player main 2\n"
                              "invmove alice current_player main 1 detached:creative_trash main 1"),
                       "error: ").size(),
              2u);
}

TEST(CreativeInventory, DiggingAndPlacing) {
    auto w = creative_world();
    tv::Server& s = w->server();
    // An empty hand digs a level 2 cracky node in half a second with no wear.
    tv::DigParams dp = tv::dig_params_with(s, {{"cracky", 3}, {"level", 2}}, tv::ItemStack());
    EXPECT_TRUE(dp.diggable);
    EXPECT_DOUBLE_EQ(dp.time, 0.5);
    EXPECT_EQ(dp.wear, 0);
    w->run("set 2 0 2 default:dirt\nset 3 0 2 default:dirt\nset 4 0 2 default:stone");
    // Two dirt nodes and one stone are dug, but the inventory gains a single dirt and a single
    // cobble: an item already held is not added again.
    w->run("dig alice 2 0 2\ndig alice 3 0 2\ndig alice 4 0 2");
    auto main = w->run("pinv alice main");
    EXPECT_TRUE(contains(main, "pinv alice main 1 default:dirt"));
    EXPECT_TRUE(contains(main, "pinv alice main 2 default:cobble"));
    EXPECT_EQ(main.size(), 2u) << "one of each kind";

    // Dirt and cobble hold slots 1 and 2, so the wood lands in slot 3, which is then wielded.
    // After placing one, the count is still 5.
    w->run("give alice default:wood 5\nwield alice 3\nset 2 -1 2 default:stone");
    auto out = w->run("place alice 2 -1 2 +y");
    EXPECT_TRUE(contains(out, "placed alice 2 0 2 default:wood")) << ::testing::PrintToString(out);
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 3 default:wood 5"));

    // An engine dig with no digger gives nothing to anyone.
    w->run("set 5 0 2 default:dirt");
    // With a null digger there is no inventory to fill, and the dug dirt must not appear as an
    // item object nearby either.
    s.dig_node({5, 0, 2}, nullptr);
    EXPECT_TRUE(crafting_test::items_near(*w, {5, 0, 2}, 1.5).empty());
}

TEST(CreativeInventory, ClosingFormsThrowsNothing) {
    auto w = creative_world();
    // Craft slot 2 is one of the four the survival form shows. The creative form ends in "p1", so
    // close_and_drop returns before it reaches the grid.
    w->run("give alice default:dirt 3\ninvmove alice current_player main 1 current_player craft 2 3\n"
           "fields alice inventory quit=true");
    EXPECT_TRUE(contains(w->run("pinv alice craft"), "pinv alice craft 2 default:dirt 3"));
    // The workbench is shown without changing the player's inventory form, so closing it takes the
    // same early return.
    w->run("set 2 0 2 crafting:workbench\nrightclick alice 2 0 2\nfields alice main quit=true");
    EXPECT_TRUE(contains(w->run("pinv alice craft"), "pinv alice craft 2 default:dirt 3"));
}

TEST(CreativeInventory, SurvivalPlayersGetNoneOfIt) {
    auto w = creative_world(false);
    // With the mode off at the join, the shared list is never created, so asking for it gives
    // null.
    EXPECT_EQ(w->server().get_detached_inventory("creative"), nullptr);
    // The dug dirt takes slot 1 and the wood slot 2. Placing one block here uses it up, 5 to 4,
    // unlike in creative mode.
    auto out = w->run("set 2 0 2 default:dirt\ndig alice 2 0 2\ndig alice 2 0 2\ngive alice default:wood 5\nwield alice 2\n"
                      "set 2 -1 2 default:stone\nplace alice 2 -1 2 +y");
    EXPECT_TRUE(contains(w->run("pinv alice main"), "pinv alice main 2 default:wood 4")) << ::testing::PrintToString(out);
}

}  // namespace
