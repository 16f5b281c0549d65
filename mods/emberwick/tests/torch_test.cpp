// The torch that may burn out, the settings file that decides it, flint and charcoal.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include "app/catalogue.h"
#include "engine/testing/test_world.h"
#include "mods/emberwick/init.h"

namespace {

namespace fs = std::filesystem;

// The fire package reading its settings file from a folder of the test's own.
class ConfigFolder {
public:
    // No value leaves the folder without a settings file, while an empty string writes an empty
    // file; the two lead to different results at start. The process id and the counter keep the
    // folders of parallel and successive tests apart.
    explicit ConfigFolder(const std::optional<std::string>& config) {
        dir_ = fs::temp_directory_path() / ("emberwick_cfg_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        fs::create_directories(dir_);
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before a world reads it.
        if (config) std::ofstream(dir_ / "config.txt") << *config;
    }
    // The folder goes with the object, so it has to stay in scope until the world using it has
    // started.
    ~ConfigFolder() { fs::remove_all(dir_); }
    std::vector<tv::PackageDef> catalogue() const {
        auto cat = terravox::catalogue();
        // Only the folder of this one package is redirected in the copied list; its code and the
        // other packages stay as they are.
        for (auto& p : cat)
            if (p.name == "emberwick") p.folder = dir_.string();
        return cat;
    }
private:
    // A static inside a function needs no definition outside the class and is shared by all the
    // objects.
    static int& counter() { static int n = 0; return n; }
    fs::path dir_;
};

std::unique_ptr<tv::testing::TestWorld> torch_world(const std::vector<tv::PackageDef>& catalogue) {
    auto w = std::make_unique<tv::testing::TestWorld>(catalogue, std::vector<std::string>{"default", "emberwick"});
    // A world that failed to start is returned without running any commands, so callers check
    // started() first.
    if (!w->started()) return w;
    w->run("load 0 0 0\njoin alice\ntp alice 4 1 4\nset 2 1 2 default:stone");
    return w;
}

// Joins the name and param2, so one comparison covers both the node and its wall, as in
// "default:torch 3".
std::string node_at(tv::testing::TestWorld& w, tv::Pos p) {
    tv::Node n = w.server().get_node(p);
    return n.name + " " + std::to_string(int(n.param2));
}

TEST(Torch, WithoutFiniteTorchesItBurnsForEver) {
    // The last two have the wrong type: neither the text 'true' nor the number 1 is turned into a
    // boolean.
    for (const char* config : {"finite_torches = false", "", "finite_torches = 'true'", "finite_torches = 1"}) {
        ConfigFolder folder{std::string(config)};
        auto w = torch_world(folder.catalogue());
        ASSERT_TRUE(w->started()) << config;
        EXPECT_FALSE(emberwick::finite_torches(w->server())) << config;
        // The torch goes on the +x face of the stone at 2 1 2 and so stands at 3 1 2. Its param2
        // of 3 points back to the wall on its -x side.
        w->run("give alice default:torch\nplace alice 2 1 2 +x");
        ASSERT_EQ(node_at(*w, {3, 1, 2}), "default:torch 3") << config;
        EXPECT_FALSE(w->server().get_node_timer({3, 1, 2}).is_started()) << config;
        // Longer than the 960 seconds of a finite torch.
        w->run("step 1000");
        EXPECT_EQ(node_at(*w, {3, 1, 2}), "default:torch 3") << config;
    }
}

TEST(Torch, WithFiniteTorchesItBecomesAStubOnTheSameWall) {
    // The value comes through a local variable, which works because the file is run as a script
    // and not just searched for a name.
    ConfigFolder folder{std::string("-- burn out\nlocal yes = true\nfinite_torches = yes\n")};
    auto w = torch_world(folder.catalogue());
    ASSERT_TRUE(w->started());
    EXPECT_TRUE(emberwick::finite_torches(w->server()));
    // Time 0 is midnight, so the light measured below comes from the torch and not from the sky.
    w->run("time 0\ngive alice default:torch 2\nplace alice 2 1 2 +x");
    ASSERT_EQ(node_at(*w, {3, 1, 2}), "default:torch 3");
    EXPECT_EQ(w->server().get_node_light({3, 1, 2}), 13);
    w->run("step 959");
    EXPECT_EQ(node_at(*w, {3, 1, 2}), "default:torch 3");
    // Brings the total to 960.5 seconds, just past the torch's life.
    w->run("step 1.5");
    EXPECT_EQ(node_at(*w, {3, 1, 2}), "emberwick:torch_stub 3");
    EXPECT_LT(*w->server().get_node_light({3, 1, 2}), 13);
    // A torch set by a package starts its time as well; dug and placed again, a fresh one.
    w->run("set 5 1 5 default:torch 1");
    EXPECT_DOUBLE_EQ(w->server().get_node_timer({5, 1, 5}).get_timeout(), 960);
    // The old torch had used 500 of its 960 seconds. An elapsed time of 0 at the same place shows
    // that the new one takes over nothing from it.
    w->run("step 500\ndig alice 5 1 5\nset 5 0 5 default:stone\nplace alice 5 0 5 +y");
    EXPECT_EQ(node_at(*w, {5, 1, 5}), "default:torch 1");
    EXPECT_DOUBLE_EQ(w->server().get_node_timer({5, 1, 5}).get_elapsed(), 0);
}

TEST(Torch, HostileSettingsFilesChangeNothing) {
    // Endless loops, huge tables and strings, library calls, late errors and a wrong type. Some
    // set the value to true before they fail, to show that a result from a failed run is not used.
    const char* files[] = {
        "while true do end",
        "local t = {} for i = 1, 1e9 do t[i] = {i, i, i} end",
        "finite_torches = true\nlocal s = 'x' for i = 1, 40 do s = s .. s end",
        "os.execute('touch /tmp/emberwick_hostile')",
        "finite_torches = true\nerror('late')",
        "require('io')",
        "finite_torches = io.open('/etc/passwd') ~= nil",
        "finite_torches = true\nwhile true do end",
        "x = string.rep('a', 1e9)",
        "finite_torches = 'yes'",
        "setmetatable(_G, {__index = function() return true end})\nfinite_torches = missing",
    };
    for (const char* file : files) {
        ConfigFolder folder{std::string(file)};
        auto w = torch_world(folder.catalogue());
        // Unlike a missing file, a failing one does not stop the start: the setting stays false
        // and the reason goes to the error log.
        ASSERT_TRUE(w->started()) << file;
        EXPECT_FALSE(emberwick::finite_torches(w->server())) << file;
        EXPECT_FALSE(w->lines_with("log: error: ").empty()) << file;
        EXPECT_TRUE(w->server().has_package("emberwick"));
    }
    // The file would exist if the os.execute line had run.
    EXPECT_FALSE(fs::exists("/tmp/emberwick_hostile"));
}

TEST(Torch, AMissingSettingsFileStopsTheStart) {
    ConfigFolder folder{std::nullopt};
    tv::testing::TestWorld w(folder.catalogue(), {"default", "emberwick"});
    // The exception from read_config turns into a failed start, and its message, which holds the
    // path, is kept as the server's error.
    EXPECT_FALSE(w.started());
    EXPECT_NE(w.server().error().find("config.txt"), std::string::npos) << w.server().error();
}

TEST(Torch, ReplacesTheBaseTorch) {
    ConfigFolder folder{std::string("finite_torches = false")};
    auto w = torch_world(folder.catalogue());
    const tv::NodeDef* d = w->server().registry().node("default:torch");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->description, "Torch");
    // One below the 14 of a burning campfire.
    EXPECT_EQ(d->light_source, 13);
    EXPECT_EQ(d->drawtype, "nodebox");
    EXPECT_EQ(d->inventory_image, "emberwick_torch_inv.png");
    EXPECT_EQ(tv::get_group(d->groups, "hot"), 2);
    const tv::NodeDef* stub = w->server().registry().node("emberwick:torch_stub");
    EXPECT_EQ(stub->light_source, 0);
    EXPECT_EQ(stub->description, "burnt out torch");
    // A timer once started runs on: it makes the stub on the same face.
    w->run("set 3 1 2 default:torch 3");
    // With the setting off a new torch has no timer, so it is started by hand here. The timer
    // callback does not ask for the setting and still makes the stub.
    w->server().get_node_timer({3, 1, 2}).start(960);
    w->run("step 959");
    EXPECT_EQ(node_at(*w, {3, 1, 2}), "default:torch 3");
    w->run("step 2");
    EXPECT_EQ(node_at(*w, {3, 1, 2}), "emberwick:torch_stub 3");
    EXPECT_FALSE(w->server().get_node_timer({3, 1, 2}).is_started());
}

TEST(Gravel, EachDigGivesOneItemAndFlintNowAndThen) {
    ConfigFolder folder{std::string("")};
    auto w = torch_world(folder.catalogue());
    int flint = 0, gravel = 0;
    for (int i = 0; i < 300; ++i) {
        // New gravel is set for each round because the last one was dug away.
        w->run("set 5 1 5 default:gravel\ndig alice 5 1 5");
        tv::Inventory& inv = w->server().get_player("alice")->inventory();
        for (int slot = 1; slot <= inv.get_size("main"); ++slot) {
            tv::ItemStack s = inv.get_stack("main", slot);
            if (s.name == "emberwick:flintstone") flint += s.count;
            if (s.name == "default:gravel") gravel += s.count;
            // Emptied after counting, so an item is not counted again in the next round and the
            // inventory cannot fill up.
            inv.set_stack("main", slot, {});
        }
    }
    // Exactly one item per dig, flint or gravel, so the two counts have to add up to the number of
    // rounds.
    EXPECT_EQ(flint + gravel, 300);
    // One in 15 of 300 digs makes 20 on average, with a spread of about 4.3, so both bounds leave
    // ample room for chance.
    EXPECT_GT(flint, 5);
    EXPECT_LT(flint, 45);
}

TEST(Charcoal, CookedFromAnyTrunkAndCraftedToBlocksAndTorches) {
    ConfigFolder folder{std::string("")};
    auto w = torch_world(folder.catalogue());
    auto& reg = w->server().registry();
    // The recipe asks for a group, so three kinds of trunk stand in for it here.
    for (const char* trunk : {"default:tree", "default:jungletree", "default:pinetree"})
        EXPECT_EQ(reg.get_cooking_result(tv::ItemStack(trunk)).item.to_string(), "emberwick:charcoal") << trunk;
    const std::string CH = "emberwick:charcoal";
    std::vector<tv::ItemStack> nine(9, tv::ItemStack(CH));
    EXPECT_EQ(reg.get_craft_result(nine, 3).item.to_string(), "emberwick:charcoal_block");
    std::vector<tv::ItemStack> one(9);
    // Cells count from 0, so 4 is the middle of the grid; a recipe of one cell does not need the
    // corner.
    one[4] = tv::ItemStack("emberwick:charcoal_block");
    EXPECT_EQ(reg.get_craft_result(one, 3).item.to_string(), "emberwick:charcoal 9");
    std::vector<tv::ItemStack> torch(9);
    // Cells 1 and 4 lie above each other in the middle column, charcoal over stick.
    torch[1] = tv::ItemStack(CH);
    torch[4] = tv::ItemStack("default:stick");
    EXPECT_EQ(reg.get_craft_result(torch, 3).item.to_string(), "default:torch 4");
    EXPECT_EQ(reg.get_fuel_result({tv::ItemStack(CH)}).time, 35);
    EXPECT_EQ(reg.get_fuel_result({tv::ItemStack("emberwick:charcoal_block")}).time, 315);
    EXPECT_EQ(reg.get_fuel_result({tv::ItemStack("emberwick:torch_stub")}).time, 3);
}

}  // namespace
