// The torch that may burn out, its stub, charcoal, flint from gravel and the recipes.
#include "games/terravox_game/mods/default/init.h"
#include "mods/emberwick/init.h"
#include "mods/emberwick/modules.h"

namespace emberwick {

void register_campfires(tv::Server&);

namespace {

// In seconds of node timer: 960 / 60 makes sixteen minutes.
constexpr double TORCH_LIFE = 960;

tv::NodeBox wallmounted(tv::Box top, tv::Box bottom, tv::Box side) {
    tv::NodeBox nb;
    nb.type = "wallmounted";
    nb.wall_top = top;
    nb.wall_bottom = bottom;
    nb.wall_side = side;
    return nb;
}

// The lit torch and its stub share this base so that both read param2 as a wall direction; the
// burn-out step relies on that when it hands param2 over. The prefix gives four textures:
// "emberwick_torch" leads to emberwick_torch_top.png, _bottom, _side and _inv, the last used both
// in the inventory and in the hand. Light, groups, boxes and callbacks are left to the caller.
tv::NodeDef torch_base(const std::string& name, const std::string& description, const std::string& prefix) {
    tv::NodeDef d;
    d.name = name;
    d.description = description;
    d.tiles = {prefix + "_top.png", prefix + "_bottom.png", prefix + "_side.png"};
    d.inventory_image = prefix + "_inv.png";
    d.wield_image = prefix + "_inv.png";
    d.drawtype = "nodebox";
    d.paramtype = "light";
    d.paramtype2 = "wallmounted";
    d.sunlight_propagates = true;
    d.is_ground_content = false;
    d.walkable = false;
    d.sounds = default_::node_sound_wood_defaults();
    return d;
}

void register_torches(tv::Server& s) {
    // The leading colon is registration syntax and not part of the name: it lets this package
    // register under another package's prefix, so the node is found as "default:torch" and
    // replaces the one from default.
    tv::NodeDef torch = torch_base(":default:torch", "Torch", "emberwick_torch");
    torch.light_source = default_::LIGHT_MAX - 1;
    torch.groups = {{"choppy", 2}, {"dig_immediate", 3}, {"flammable", 1}, {"attached_node", 1}, {"hot", 2}};
    torch.node_box = wallmounted({-0.0625, -0.0625, -0.0625, 0.0625, 0.5, 0.0625},
                                 {-0.0625, -0.5, -0.0625, 0.0625, 0.0625, 0.0625},
                                 {-0.5, -0.5, -0.0625, -0.375, 0.0625, 0.0625});
    // Wider than the drawn box, 0.2 of a node against 0.125, which makes the thin torch easier to
    // point at.
    torch.selection_box = wallmounted({-0.1, -0.05, -0.1, 0.1, 0.5, 0.1}, {-0.1, -0.5, -0.1, 0.1, 0.0625, 0.1},
                                      {-0.5, -0.5, -0.1, -0.35, 0.0625, 0.1});
    // Runs for a torch set by a command as well as for one placed by a player. The setting is read
    // at this moment, so a torch built while it is off gets no timer.
    torch.on_construct = [](tv::Server& s, tv::Pos pos) {
        if (finite_torches(s)) s.get_node_timer(pos).start(TORCH_LIFE);
    };
    // Runs whatever the setting is now: a timer once started belongs to that torch.
    torch.on_timer = [](tv::Server& s, tv::Pos pos, double) {
        tv::Node n = s.get_node(pos);
        // Passing param2 on keeps the stub on the same wall: a torch with param2 3 becomes a stub
        // with param2 3.
        s.swap_node(pos, tv::Node("emberwick:torch_stub", n.param2, n.param1));
        // The swap leaves the timer in place, so it is stopped here; returning false also keeps it
        // from being started again.
        s.get_node_timer(pos).stop();
        return false;
    };
    s.registry().register_node(std::move(torch));

    tv::NodeDef stub = torch_base("emberwick:torch_stub", "burnt out torch", "emberwick_torch_stub");
    stub.groups = {{"choppy", 2}, {"dig_immediate", 3}, {"flammable", 1}, {"attached_node", 1}};
    // The stub keeps the torch's thickness but is 0.3 of a node long instead of 0.5625. On the
    // floor, for example, its top drops from 0.0625 to -0.2.
    stub.node_box = wallmounted({-0.0625, 0.2, -0.0625, 0.0625, 0.5, 0.0625}, {-0.0625, -0.5, -0.0625, 0.0625, -0.2, 0.0625},
                                {-0.5, -0.5, -0.0625, -0.375, -0.2, 0.0625});
    stub.selection_box = wallmounted({-0.1, 0.2, -0.1, 0.1, 0.5, 0.1}, {-0.1, -0.5, -0.1, 0.1, -0.2, 0.1},
                                     {-0.5, -0.5, -0.1, -0.35, -0.2, 0.1});
    s.registry().register_node(std::move(stub));
}

}  // namespace

void load_nodes(tv::Server& server) {
    register_torches(server);
    // Changes only the drop of a node that default has registered, which is why the package
    // depends on default.
    server.registry().override_node("default:gravel", [](tv::NodeDef& d) {
        tv::Drop drop;
        drop.is_table = true;
        // Entries are tried in order and one hit is enough. Flint comes up once in 15 digs, and
        // otherwise gravel, with rarity 1, is certain. With gravel listed first, flint would not
        // be reached.
        drop.max_items = 1;
        drop.items = {tv::DropEntry{{"emberwick:flintstone"}, 15, {}}, tv::DropEntry{{"default:gravel"}, 1, {}}};
        d.drop = drop;
    });

    tv::NodeDef block;
    block.name = "emberwick:charcoal_block";
    block.description = "Charcoal Block";
    block.tiles = {"emberwick_charcoal_block.png"};
    block.is_ground_content = true;
    block.groups = {{"oddly_breakable_by_hand", 2}, {"cracky", 3}, {"flammable", 1}};
    server.registry().register_node(std::move(block));

    register_campfires(server);
}

void load_craftitems(tv::Server& server) {
    tv::ItemDef flint;
    flint.name = "emberwick:flintstone";
    flint.type = tv::ItemType::craft;
    flint.description = "Flintstone";
    flint.inventory_image = "emberwick_flintstone.png";
    server.registry().register_craftitem(std::move(flint));

    tv::ItemDef charcoal;
    charcoal.name = "emberwick:charcoal";
    charcoal.type = tv::ItemType::craft;
    charcoal.description = "Charcoal";
    charcoal.inventory_image = "emberwick_charcoal_lump.png";
    charcoal.groups = {{"coal", 1}};
    server.registry().register_craftitem(std::move(charcoal));
}

void load_crafts(tv::Server& server) {
    auto& reg = server.registry();
    // The recipe type is left at its default, which stands for a shaped recipe; an empty string in
    // a row is a cell that must stay empty.
    auto shaped = [&](std::string output, std::vector<std::vector<std::string>> rows) {
        tv::CraftRecipe r;
        r.output = std::move(output);
        r.recipe = std::move(rows);
        reg.register_craft(std::move(r));
    };
    auto shapeless = [&](std::string output, std::vector<std::string> items) {
        tv::CraftRecipe r;
        r.type = tv::CraftRecipe::Type::shapeless;
        r.output = std::move(output);
        r.items = std::move(items);
        reg.register_craft(std::move(r));
    };
    auto fuel = [&](std::string item, double seconds) {
        tv::CraftRecipe r;
        r.type = tv::CraftRecipe::Type::fuel;
        r.items = {std::move(item)};
        r.burntime = seconds;
        reg.register_craft(std::move(r));
    };
    const std::string C = "default:cobble", W = "group:wood", CH = "emberwick:charcoal";
    // One item may belong to several of these groups, yet each of the four ingredients needs an
    // item of its own.
    shapeless("emberwick:kindling 1", {"group:stick", "group:wood", "group:flammable", "group:flammable"});
    shaped("emberwick:kindling_contained 1", {{"", "emberwick:kindling", ""}, {C, C, C}});
    shaped("emberwick:embers 1", {{"emberwick:kindling"}, {"default:torch"}});
    // A way to embers without making kindling first, at the price of two sticks and three planks
    // around the torch.
    shaped("emberwick:embers 1", {{"", "", ""}, {"default:stick", "default:torch", "default:stick"}, {W, W, W}});
    shaped("emberwick:embers_contained 1", {{"", "emberwick:embers", ""}, {C, C, C}});
    shaped("emberwick:embers_contained 1", {{"emberwick:kindling_contained"}, {"default:torch"}});
    shapeless("emberwick:lighter 1", {"emberwick:flintstone", "default:steel_ingot"});

    // Packing and unpacking lose nothing: nine lumps make a block and a block gives nine back.
    shaped("emberwick:charcoal_block 1", {{CH, CH, CH}, {CH, CH, CH}, {CH, CH, CH}});
    shaped("emberwick:charcoal 9", {{"emberwick:charcoal_block"}});
    shaped("default:torch 4", {{CH}, {"group:stick"}});
    reg.register_craft(tv::cooking_recipe("group:tree", CH));
    fuel(CH, 35);
    // Nine times the 35 seconds of one lump, so packing charcoal neither gains nor loses burning
    // time. Change both values together.
    fuel("emberwick:charcoal_block", 315);
    fuel("emberwick:torch_stub", 3);
}

}  // namespace emberwick
