// Base dirt kept out of caves, the baked-clay fallback, the coloured grass dirts, dried dirt
// and the two grass rules.
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/stairs/init.h"
#include "mods/wildrove/init.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

namespace {

// The node recolour_grass writes when it finds no coloured grass nearby. The name is not a node of
// its own: register_grass_dirts makes it an alias of wildrove:green_dirt, so the two have to stay
// in step.
const char* kGreenFallback = "wildrove:green_dirt_top";

// The two baked-clay colours the mesa biome and the redwood sapling need, when the baked-clay
// package is not there to give them.
void register_clay_fallback(tv::Server& server) {
    struct Clay { const char* sub; const char* desc; const char* colour; };
    const Clay clays[] = {{"red", "Red Baked Clay", "Red"}, {"orange", "Orange Baked Clay", "Orange"}};
    for (const Clay& c : clays) {
        std::string name = std::string("terrakiln:") + c.sub;
        std::string tile = std::string("terrakiln_") + c.sub + ".png";
        tv::NodeDef d;
        // The leading colon goes on the registered name alone; the stair and slab call below takes
        // the plain name, as in terrakiln:red.
        d.name = ":" + name;
        d.description = c.desc;
        d.tiles = {tile};
        d.groups = {{"cracky", 3}};
        // Kept out of cave carving like the dirts of this module.
        d.is_ground_content = false;
        d.sounds = default_::node_sound_stone_defaults();
        server.registry().register_node(std::move(d));
        stairs::register_stair_and_slab(server, std::string("terrakiln_") + c.sub, name,
                                        {{"cracky", 3}, {"not_in_craft_guide", 1}}, {tile},
                                        std::string("Baked Clay ") + c.colour + " Stair",
                                        std::string("Baked Clay ") + c.colour + " Slab",
                                        default_::node_sound_stone_defaults());
    }
}

// Builds one grass-topped dirt: the given top, plain dirt below, and dirt with the grass edge laid
// over it on the sides. Digging it gives default:dirt, so the colour is not kept in the inventory.
tv::NodeDef grass_dirt(const std::string& name, const std::string& description, const std::string& top,
                       const std::string& side_overlay) {
    tv::NodeDef d;
    d.name = name;
    d.description = description;
    d.tiles = {top, "default_dirt.png", "default_dirt.png^" + side_overlay};
    // The wildrove_grass group ties these nodes to both rules below: recolour_grass counts its
    // members as colour votes, and cover_grass runs on them. A dirt without it would neither
    // spread its colour nor die when covered.
    d.groups = {{"crumbly", 3}, {"soil", 1}, {"wildrove_grass", 1}};
    d.drop = tv::Drop::of("default:dirt");
    d.is_ground_content = false;
    d.sounds = default_::node_sound_dirt_defaults();
    return d;
}

void register_grass_dirts(tv::Server& server) {
    auto& reg = server.registry();
    reg.register_node(grass_dirt("wildrove:green_dirt", "Green Dirt", "default_grass.png", "default_grass_side.png"));

    tv::NodeDef dry;
    dry.name = "wildrove:dry_dirt";
    dry.description = "Dried Dirt";
    dry.tiles = {"wildrove_dry_dirt.png"};
    dry.groups = {{"crumbly", 3}};
    dry.is_ground_content = false;
    dry.sounds = default_::node_sound_dirt_defaults();
    reg.register_node(std::move(dry));

    // Each word gives the node name, the description and both textures. "Prairie" becomes
    // wildrove:prairie_dirt, "Prairie Dirt" and wildrove_grass_prairie_top.png with its side
    // image, so a new word needs two matching image files.
    const char* words[] = {"Bamboo", "Jungle", "Grove", "Prairie", "Cold", "Crystal", "Mushroom", "Fiery", "Gray"};
    for (const char* word : words) {
        std::string lower = word;
        // The cast matters because std::tolower is undefined for negative char values.
        for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        reg.register_node(grass_dirt("wildrove:" + lower + "_dirt", std::string(word) + " Dirt",
                                     "wildrove_grass_" + lower + "_top.png", "wildrove_grass_" + lower + "_side.png"));
    }

    reg.register_craft(tv::cooking_recipe("default:dirt", "wildrove:dry_dirt", 3));

    // Further names for nodes registered above. The last one is what makes kGreenFallback usable
    // in set_node.
    reg.register_alias("wildrove:crystal_topped_dirt", "wildrove:crystal_dirt");
    reg.register_alias("wildrove:fiery_dirt_top", "wildrove:fiery_dirt");
    reg.register_alias("wildrove:gray_dirt_top", "wildrove:gray_dirt");
    reg.register_alias(kGreenFallback, "wildrove:green_dirt");
}

}  // namespace

// Gives the node at pos the commonest coloured grass in the 5 by 5 by 5 cube around it, or the
// green fallback when the cube has none. It writes without looking at what stands at pos, so the
// caller must pick the node; the rule in load_dirt passes default:dirt_with_grass.
void recolour_grass(tv::Server& server, tv::Pos pos) {
    std::vector<tv::Pos> found =
        server.find_nodes_in_area(pos - tv::Pos{2, 2, 2}, pos + tv::Pos{2, 2, 2}, {"group:wildrove_grass"});
    std::string choice = kGreenFallback;
    int best = 0;
    std::map<std::string, int> counts;
    // The leader is kept while counting, so one pass is enough. For jungle, cold, cold, jungle,
    // jungle leads with 1, cold takes over at 2, and the second jungle only equals that, so cold
    // is chosen.
    for (tv::Pos p : found) {
        std::string name = server.get_node(p).name;
        int n = ++counts[name];
        // Only a greater count takes over: of two equal counts the first to get there wins.
        if (n > best) {
            best = n;
            choice = name;
        }
    }
    server.set_node(pos, tv::Node(choice));
}

// Turns covered grass back into default:dirt. The grass stays when the node above lets light
// through and is no liquid; water above kills it even though light passes.
void cover_grass(tv::Server& server, tv::Pos pos) {
    auto above = server.get_node_or_null(pos + tv::Pos{0, 1, 0});
    // An unloaded neighbour tells nothing about cover, so the grass is left for a later run.
    if (!above || above->name == "ignore") return;
    const tv::NodeDef* def = server.registry().node(above->name);
    // A node above with no definition cannot be judged either, and the grass stays.
    if (!def) return;
    if ((def->sunlight_propagates || def->paramtype == "light") && def->liquidtype == "none") return;
    server.set_node(pos, tv::Node("default:dirt"));
}

void load_dirt(tv::Server& server) {
    server.registry().override_node("default:dirt", [](tv::NodeDef& d) { d.is_ground_content = false; });
    // Runs only without the real package, which would otherwise meet a second registration of the
    // same names.
    if (!server.has_package("terrakiln")) register_clay_fallback(server);
    register_grass_dirts(server);

    tv::AbmDef colour;
    colour.label = "wildrove grass colouring";
    // Only plain base grass is recoloured. A dirt that already has a colour is not matched, so
    // colours do not overwrite each other here.
    colour.nodenames = {"default:dirt_with_grass"};
    colour.interval = 5;
    colour.chance = 5;
    colour.action = [](tv::Server& s, tv::Pos p, const tv::Node&, int, int) { recolour_grass(s, p); };
    server.register_abm(std::move(colour));

    tv::AbmDef covered;
    covered.label = "wildrove grass to dirt";
    covered.nodenames = {"group:wildrove_grass"};
    covered.interval = 5;
    covered.chance = 20;
    covered.action = [](tv::Server& s, tv::Pos p, const tv::Node&, int, int) { cover_grass(s, p); };
    server.register_abm(std::move(covered));
}

}  // namespace wildrove
