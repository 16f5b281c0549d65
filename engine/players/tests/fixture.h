/*
 * Registers the nodes, items, recipes and chat commands under test and starts a server that stands
 * on them. The package is a callback that fills the server's registry, and World hands it to a
 * TestWorld together with the map settings. The floor is laid once that server exists, because it
 * is made of a node that the callback registers. A test that needs further packages builds its own
 * TestWorld and calls prepare_ground itself. Tests then drive the server with console lines and
 * search the lines that come back.
 */
#pragma once
// A small package for the players' tests: a few nodes, a pick, food, a chest whose put
// callback allows at most 2 items, a recipe and a chat command.
#include <memory>
#include <string>
#include <vector>
#include "engine/server/server.h"
#include "engine/testing/test_world.h"

namespace tv::players_test {

struct Record {
    std::vector<std::string> events;  // callbacks in the order they ran
};

inline PackageDef fixture_package() {
    return testing::test_package("ptest", [](Server& s) {
        Registry& r = s.registry();
        // Starts from a definition whose description is its name and lets the more callback adjust
        // it. The callback has to run before register_node, since the definition is moved away
        // there and later changes would not reach the registry.
        auto node = [&](const std::string& name, Groups groups, auto&& more) {
            NodeDef d;
            d.name = name;
            d.description = name;
            d.groups = std::move(groups);
            more(d);
            r.register_node(std::move(d));
        };
        auto plain = [](NodeDef&) {};
        node("ptest:stone", {{"cracky", 3}}, [](NodeDef& d) { d.drop = Drop::of("ptest:cobble"); });
        node("ptest:cobble", {{"cracky", 3}}, plain);
        node("ptest:hard", {{"cracky", 1}, {"level", 2}}, plain);
        node("ptest:dirt", {{"crumbly", 3}}, plain);
        node("ptest:unbreakable", {}, [](NodeDef& d) { d.diggable = false; });
        node("ptest:water", {}, [](NodeDef& d) {
            d.liquidtype = "source";
            d.walkable = false;
            d.pointable = false;
            d.buildable_to = true;
            d.drawtype = "liquid";
        });
        node("ptest:tallgrass", {{"snappy", 3}}, [](NodeDef& d) {
            d.walkable = false;
            d.buildable_to = true;
        });
        node("ptest:lamp", {{"oddly_breakable_by_hand", 3}}, [](NodeDef& d) { d.paramtype2 = "facedir"; });
        node("ptest:torch", {{"dig_immediate", 3}}, [](NodeDef& d) { d.paramtype2 = "wallmounted"; d.walkable = false; });
        node("ptest:ore", {{"cracky", 3}}, [](NodeDef& d) {
            Drop drop;
            drop.is_table = true;
            drop.max_items = 1;
            drop.items = {{{"ptest:gem"}, 4, {}}, {{"ptest:cobble"}, 1, {}}};
            d.drop = drop;
        });
        node("ptest:keep", {{"dig_immediate", 3}}, [](NodeDef& d) {
            // Placing it keeps the item, as a creative placement would.
            d.after_place_node = [](Server&, Pos, Player*, ItemStack&, const PointedThing&) { return true; };
        });
        node("ptest:owned", {{"dig_immediate", 3}}, [](NodeDef& d) {
            // The null test comes first, so a dig without a player is refused and name() is never
            // called on a null digger.
            d.can_dig = [](Server&, Pos, Player* digger) { return digger && digger->name() == "owner"; };
        });
        node("ptest:chest", {{"choppy", 3}, {"oddly_breakable_by_hand", 3}}, [](NodeDef& d) {
            d.on_construct = [](Server& s, Pos p) {
                auto meta = s.get_meta(p);
                // Four slots, numbered from 1, so a move to slot 5 of a chest is out of range.
                meta.inventory().set_size("main", 4);
                // The list element has to name this very node, so the text is built from the
                // position when the node is constructed. A chest at 2,1,2 gets
                // list[nodemeta:2,1,2;main;0,0;4,1;], and 4,1 shows the four slots in one row.
                meta.set_string("formspec", "size[8,9]list[nodemeta:" + std::to_string(p.x) + "," +
                                std::to_string(p.y) + "," + std::to_string(p.z) + ";main;0,0;4,1;]");
            };
            d.allow_metadata_inventory_put = [](Server&, Pos, const std::string&, int, const ItemStack& st, Player*) {
                // The returned number is how many items may go in: 5 offered gives 2, 1 offered
                // gives 1.
                return std::min(st.count, 2);
            };
            d.on_metadata_inventory_put = [](Server& s, Pos p, const std::string& list, int index, const ItemStack& st, Player* pl) {
                s.log(LogLevel::action, pl->name() + " puts " + st.to_string() + " into chest at " + pos_to_string(p));
            };
            d.on_receive_fields = [](Server& s, Pos p, const std::string&, const Fields& f, Player* pl) {
                for (auto& [k, v] : f) s.log(LogLevel::action, "chest field " + k + "=" + v + " from " + pl->name());
            };
        });
        node("ptest:sign", {{"dig_immediate", 3}}, [](NodeDef& d) {
            d.on_construct = [](Server& s, Pos p) {
                s.get_meta(p).set_string("formspec", "field[text;;${text}]");
            };
        });

        ItemDef pick;
        pick.name = "ptest:pick";
        pick.stack_max = 1;
        ToolCapabilities caps;
        caps.full_punch_interval = 1.0;
        caps.groupcaps["cracky"] = GroupCap{{{1, 4.0}, {2, 2.0}, {3, 1.0}}, 10, 1};
        // Against a fleshy rating of 100 a fully charged punch takes 4 HP, at 50 it takes 2 and at
        // 25 it takes 1. The object tests count on these numbers.
        caps.damage_groups["fleshy"] = 4;
        pick.tool_capabilities = caps;
        r.register_tool(std::move(pick));

        for (const char* name : {"ptest:gem", "ptest:core", "ptest:brick", "ptest:bowl"}) {
            ItemDef d;
            d.name = name;
            r.register_craftitem(std::move(d));
        }
        ItemDef apple;
        apple.name = "ptest:apple";
        apple.on_use = s.item_eat(2, "ptest:core");
        r.register_craftitem(std::move(apple));

        CraftRecipe bricks;
        bricks.output = "ptest:brick 2";
        bricks.recipe = {{"ptest:cobble", "ptest:cobble"}};
        r.register_craft(bricks);
        CraftRecipe soup;  // leaves its bowl
        soup.type = CraftRecipe::Type::shapeless;
        soup.output = "ptest:gem";
        soup.items = {"ptest:bowl", "ptest:core"};
        // The bowl is replaced by itself, so a grid slot with one bowl still holds one after
        // crafting, while the core is used up.
        soup.replacements = {{"ptest:bowl", "ptest:bowl"}};
        r.register_craft(soup);

        r.register_chatcommand("secret", ChatCommandDef{"", "needs server", {"server", "ban"},
            [](Server&, const std::string& name, const std::string& param) {
                // The reply repeats the name and the parameter, so a test can see what reached the
                // handler.
                return std::pair<bool, std::string>{true, "secret for " + name + ": " + param};
            }});
        r.register_chatcommand("ping", ChatCommandDef{"", "no privileges", {},
            [](Server&, const std::string& name, const std::string&) {
                return std::pair<bool, std::string>{true, "pong " + name};
            }});
    });
}

// Air blocks around the origin (the tests need no map generator), a stone floor at y = 0.
inline void prepare_ground(Server& s) {
    // Block coordinates -1 and 0 on three axes make 2 * 2 * 2 = 8 blocks around the origin. A
    // block that is already there is kept, so the function can run again after a restart without
    // replacing what was loaded.
    for (int bx = -1; bx <= 0; ++bx)
        for (int by = -1; by <= 0; ++by)
            for (int bz = -1; bz <= 0; ++bz)
                if (!s.map().get_block({bx, by, bz})) s.map().insert_block(std::make_unique<MapBlock>(Pos{bx, by, bz}));
    // The floor is 9 by 9 nodes and follows the blocks it lies in. A repeated call sets the stone
    // again, also where a test had dug it.
    for (int x = -4; x <= 4; ++x)
        for (int z = -4; z <= 4; ++z) s.set_node({x, 0, z}, Node("ptest:stone"));
}

struct World {
    // The spawn point is one node above the floor at y = 0, so a player who joins starts at
    // (0,1,0). The member is built before the constructor body runs, which needs the server for
    // the floor.
    testing::TestWorld tw{{fixture_package()}, {}, {{"mg_name", "singlenode"}, {"static_spawnpoint", "0,1,0"}}};
    World() { prepare_ground(tw.server()); }
    Server& s() { return tw.server(); }
    std::vector<std::string> run(const std::string& lines) { return tw.run(lines); }
};

// Looks for the needle inside single lines, never across two. It is a plain substring search, so
// the front of a message is enough, and "invmove sam 1" would also be found in "invmove sam 10".
// No lines give false.
inline bool contains(const std::vector<std::string>& lines, const std::string& needle) {
    for (auto& l : lines)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace tv::players_test

namespace tv {
// Readable stacks and vectors in test failures.
inline void PrintTo(const ItemStack& s, std::ostream* os) { *os << '"' << s.to_string() << '"'; }
// Google Test finds PrintTo through the namespace of the argument's type, which is why the two
// overloads stand in tv and not in players_test.
inline void PrintTo(const Vec3& v, std::ostream* os) { *os << pos_to_string(v); }
}  // namespace tv
