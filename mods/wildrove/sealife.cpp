// Undersea sand in deep sand, seaweed and corals growing on it.
#include "engine/mapgen/mapgen.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/wildrove/modules.h"
#include "mods/wildrove/world_rules.h"

namespace wildrove {

namespace {

// Adds a recipe in which the position of the items in the grid doesn't matter. items is taken by
// value so that it can be moved into the recipe.
void shapeless(tv::Server& server, const std::string& output, std::vector<std::string> items) {
    tv::CraftRecipe r;
    r.type = tv::CraftRecipe::Type::shapeless;
    r.output = output;
    r.items = std::move(items);
    server.registry().register_craft(r);
}

// Defines the nodes that grow_sea_life looks for and places, together with the dye recipe of each
// plant. It runs before the ore and the growth rule that refer to these names.
void register_nodes(tv::Server& server) {
    auto& reg = server.registry();
    tv::NodeDef sandy;
    sandy.name = "wildrove:sandy";
    sandy.description = "Sandy";
    sandy.tiles = {"default_sand.png"};
    sandy.is_ground_content = true;
    sandy.groups = {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}, {"soil", 1}, {"not_in_creative_inventory", 1}};
    // Digging gives plain sand, so the growing ground itself isn't collected this way.
    sandy.drop = tv::Drop::of("default:sand");
    sandy.sounds = default_::node_sound_sand_defaults();
    reg.register_node(std::move(sandy));

    tv::NodeDef weed;
    weed.name = "wildrove:seaweed";
    weed.description = "Seaweed";
    weed.drawtype = "plantlike";
    weed.tiles = {"seaweed.png"};
    weed.inventory_image = weed.wield_image = "seaweed.png";
    weed.paramtype = "light";
    weed.walkable = false;
    weed.climbable = true;
    weed.drowning = 1;
    weed.selection_box.type = "fixed";
    weed.selection_box.fixed = {{-0.3, -0.5, -0.3, 0.3, 0.5, 0.3}};
    weed.post_effect_color = "#6464C840";
    weed.groups = {{"snappy", 3}};
    weed.on_use = server.item_eat(1);
    weed.sounds = default_::node_sound_leaves_defaults();
    reg.register_node(std::move(weed));
    shapeless(server, "dye:dark_green 3", {"wildrove:seaweed"});

    // The digit at the end of each name is also the draw that places that coral: grow_sea_life
    // appends the number 2 to 5 to "wildrove:coral". Renaming or renumbering a row here means
    // changing the draw there.
    struct Coral { const char* name; const char* desc; const char* tile; const char* dye; };
    const Coral corals[] = {
        {"wildrove:coral2", "Blue Coral", "coral2.png", "dye:cyan 3"},
        {"wildrove:coral3", "Orange Coral", "coral3.png", "dye:orange 3"},
        {"wildrove:coral4", "Pink Coral", "coral4.png", "dye:pink 3"},
        {"wildrove:coral5", "Green Coral", "coral5.png", "dye:green 3"},
    };
    for (const Coral& c : corals) {
        // A fresh definition for each coral, because the previous one was moved into the registry.
        tv::NodeDef d;
        d.name = c.name;
        d.description = c.desc;
        d.drawtype = "plantlike";
        d.tiles = {c.tile};
        d.inventory_image = c.tile;
        d.paramtype = "light";
        d.selection_box.type = "fixed";
        d.selection_box.fixed = {{-0.5, -0.5, -0.5, 0.5, -5.0 / 16, 0.5}};
        d.light_source = 3;
        d.groups = {{"snappy", 3}};
        d.sounds = default_::node_sound_leaves_defaults();
        reg.register_node(std::move(d));
        shapeless(server, c.dye, {c.name});
    }
}

}  // namespace

// Does one growth step for the sandy node at pos. Draw 1 lengthens the seaweed above it, draws 2
// to 5 set the coral of that number, and other values do nothing. Passing the draw in keeps the
// function free of chance, so a caller can ask for a given outcome.
void grow_sea_life(tv::Server& server, tv::Pos pos, int draw) {
    if (draw == 1) {
        int count = 0;
        tv::Pos p = pos;
        // Climbs from pos over sandy and seaweed, counting both. Sandy below the plant counts
        // towards its height and is accepted only while the count is under 14, which ends the
        // climb inside deep sand. With one sandy node and three seaweeds, count is 4 and p is the
        // node above the top weed.
        for (;;) {
            const std::string name = server.get_node(p).name;
            if (!(name == "wildrove:seaweed" || (name == "wildrove:sandy" && count < 14))) break;
            ++count;
            p.y += 1;
        }
        // One sandy node carries at most 13 seaweeds: with 12 the count is 13 and one more is
        // added, then the count of 14 stops it. The new weed must replace still water below y 0.
        if (count < 14 && p.y < 0 && server.get_node(p).name == "default:water_source")
            server.set_node(p, tv::Node("wildrove:seaweed"));
        return;
    }
    if (draw < 2 || draw > 5) return;
    tv::Pos above = pos + tv::Pos{0, 1, 0};
    // Coral needs still water directly on the sandy node, so a spot already taken by seaweed or
    // coral is left alone.
    if (server.get_node(above).name == "default:water_source")
        server.set_node(above, tv::Node("wildrove:coral" + std::to_string(draw)));
}

void load_sealife(tv::Server& server) {
    register_nodes(server);

    tv::OreDef ore;
    ore.ore_type = "scatter";
    ore.ore = "wildrove:sandy";
    ore.wherein = {"default:sand"};
    ore.clust_scarcity = 10 * 10 * 10;
    ore.clust_num_ores = 24;
    ore.clust_size = 4;
    ore.height_min = -100;
    // Sandy at the top of this range, y -14, can carry its full 13 seaweeds up to y -1, the
    // highest level grow_sea_life allows.
    ore.height_max = -14;
    server.mapgen().register_ore(std::move(ore));

    tv::AbmDef d;
    d.label = "wildrove sea life";
    d.nodenames = {"wildrove:sandy"};
    d.neighbors = {"group:water"};
    d.interval = 15;
    d.chance = 10;
    d.action = [](tv::Server& s, tv::Pos p, const tv::Node&, int, int) {
        // One draw per run decides between the five outcomes, so seaweed and each of the four
        // corals have one number apiece.
        grow_sea_life(s, p, int(s.random().range(1, 5)));
    };
    server.register_abm(std::move(d));
}

}  // namespace wildrove
