// The base node catalogue. Nodes that keep state in their metadata live in files of their
// own (chest, chest_locked, bookshelf, sign).
#include <optional>
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

namespace {

using tv::Box;
using tv::NodeDef;
using tv::SimpleSound;
using tv::SoundSet;

// One row of a catalogue table. An unset drop drops the node itself.
struct Row {
    // Full name with the package prefix, registered as it stands; the Wood table below leaves the
    // prefix out.
    const char* name;
    const char* description;
    std::vector<std::string> tiles;
    tv::Groups groups;
    // An item string that may carry a count, such as the four lumps of clay. Rows write {} here
    // for unset.
    std::optional<std::string> drop = std::nullopt;
    // Copied to is_ground_content. The default suits terrain, so the furnishing rows and other
    // built nodes pass false.
    bool ground = true;
    SoundSet sounds = {};
    // Sets whatever the columns cannot express. It may be empty, which register_rows checks before
    // calling it.
    std::function<void(NodeDef&)> extra = {};
};

// Builds a fresh definition for each row and registers them in table order, so nothing carries
// over from one row to the next.
void register_rows(tv::Server& server, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        NodeDef d;
        d.name = r.name;
        d.description = r.description;
        d.tiles = r.tiles;
        d.groups = r.groups;
        // An unset drop must leave the definition's default alone, because assigning an empty one
        // would change what digging gives.
        if (r.drop) d.drop = tv::Drop::of(*r.drop);
        d.is_ground_content = r.ground;
        d.sounds = r.sounds;
        // This runs after the columns are copied, so a row's extra can override any of them.
        if (r.extra) r.extra(d);
        server.registry().register_node(std::move(d));
    }
}

// Wraps a single box. Coordinates are measured from the node's centre, so -0.5 to 0.5 spans the
// whole node.
tv::NodeBox fixed(Box b) {
    tv::NodeBox nb;
    nb.type = "fixed";
    nb.fixed = {b};
    return nb;
}

// The same image is used for the three visible faces: a.png becomes
// [inventorycube{a.png{a.png{a.png.
std::string inventorycube(const std::string& image) {
    return "[inventorycube{" + image + "{" + image + "{" + image;
}

// Sets the slot icon and the held image together, so that flat plants and fittings look the same
// in both places.
void plant_images(NodeDef& d, const std::string& image) {
    d.inventory_image = image;
    d.wield_image = image;
}

// Low plants: junglegrass, dry shrub and the grass stages.
void low_plant(NodeDef& d) {
    // Every field set here overwrites what the caller set before, so anything that must differ,
    // such as the visual scale, has to be assigned after this call.
    d.drawtype = "plantlike";
    d.waving = 1;
    d.paramtype = "light";
    d.walkable = false;
    d.buildable_to = true;
    d.is_ground_content = true;
    d.sounds = node_sound_leaves_defaults();
    // The box is 0.1875 of a node high, so pointing just above the base of the plant reaches what
    // stands behind it.
    d.selection_box = fixed({-0.5, -0.5, -0.5, 0.5, -0.3125, 0.5});
}

// The dirt sound set with its footstep and, optionally, its dug sound replaced.
SoundSet dirt_with(std::optional<SimpleSound> footstep = std::nullopt, std::optional<SimpleSound> dug = std::nullopt) {
    // An argument left out stays unset in the overrides and the builder's own sound remains, so
    // dirt_with() is the plain dirt set.
    SoundSet overrides;
    overrides.footstep = footstep;
    overrides.dug = dug;
    return node_sound_dirt_defaults(overrides);
}

std::vector<Row> stone_rows() {
    // One sound set is built and copied into every row. Natural stone and desert stone name their
    // cobble as the drop, while the other rows leave the drop unset and give themselves.
    SoundSet s = node_sound_stone_defaults();
    return {
        {"default:stone", "Stone", {"default_stone.png"}, {{"cracky", 3}, {"stone", 1}}, "default:cobble", true, s},
        {"default:cobble", "Cobblestone", {"default_cobble.png"}, {{"cracky", 3}, {"stone", 2}}, {}, true, s},
        {"default:stonebrick", "Stone Brick", {"default_stone_brick.png"}, {{"cracky", 2}, {"stone", 1}}, {}, true, s},
        {"default:mossycobble", "Mossy Cobblestone", {"default_mossycobble.png"}, {{"cracky", 3}, {"stone", 1}}, {}, true, s},
        {"default:desert_stone", "Desert Stone", {"default_desert_stone.png"}, {{"cracky", 3}, {"stone", 1}}, "default:desert_cobble", true, s},
        {"default:desert_cobble", "Desert Cobblestone", {"default_desert_cobble.png"}, {{"cracky", 3}, {"stone", 2}}, {}, true, s},
        {"default:desert_stonebrick", "Desert Stone Brick", {"default_desert_stone_brick.png"}, {{"cracky", 2}, {"stone", 1}}, {}, true, s},
        {"default:sandstone", "Sandstone", {"default_sandstone.png"}, {{"crumbly", 2}, {"cracky", 3}}, {}, true, s},
        {"default:sandstonebrick", "Sandstone Brick", {"default_sandstone_brick.png"}, {{"cracky", 2}}, {}, true, s},
        {"default:obsidian", "Obsidian", {"default_obsidian.png"}, {{"cracky", 1}, {"level", 2}}, {}, true, s},
        {"default:obsidianbrick", "Obsidian Brick", {"default_obsidian_brick.png"}, {{"cracky", 1}, {"level", 2}}, {}, true, s},
    };
}

// Snow on grass dirt turns the ground below into dirt with snow.
void snow_on_construct(tv::Server& server, tv::Pos pos) {
    tv::Pos below{pos.x, pos.y - 1, pos.z};
    // The node below may be unavailable, in which case it comes back empty and is left alone.
    // Ground other than plain grass dirt is not changed either.
    auto n = server.get_node_or_null(below);
    if (n && n->name == "default:dirt_with_grass") server.set_node(below, tv::Node("default:dirt_with_snow"));
}

std::vector<Row> soil_rows() {
    SoundSet grass = dirt_with(SimpleSound{"default_grass_footstep", 0.25});
    SoundSet snow_step = dirt_with(SimpleSound{"default_snow_footstep", 0.25});
    // Loose snow and snow blocks also replace the dug sound, at a higher gain than the footstep,
    // while dirt with snow changes the footstep alone.
    SoundSet snow = dirt_with(SimpleSound{"default_snow_footstep", 0.25}, SimpleSound{"default_snow_footstep", 0.75});
    SoundSet gravel = dirt_with(SimpleSound{"default_gravel_footstep", 0.5}, SimpleSound{"default_gravel_footstep", 1.0});
    std::vector<std::string> grass_below = {"default_dirt.png", "default_dirt.png^default_grass_side.png"};
    return {
        {"default:dirt", "Dirt", {"default_dirt.png"}, {{"crumbly", 3}, {"soil", 1}}, {}, true, dirt_with()},
        {"default:dirt_with_grass", "Dirt with Grass",
         {"default_grass.png", "default_dirt.png", "default_dirt.png^default_grass_side.png"},
         {{"crumbly", 3}, {"soil", 1}}, "default:dirt", true, grass},
        {"default:dirt_with_grass_footsteps", "Dirt with Grass and Footsteps",
         {"default_grass_footsteps.png", "default_dirt.png", "default_dirt.png^default_grass_side.png"},
         {{"crumbly", 3}, {"soil", 1}, {"not_in_creative_inventory", 1}}, "default:dirt", true, grass},
        {"default:dirt_with_snow", "Dirt with Snow",
         {"default_snow.png", "default_dirt.png", "default_dirt.png^default_snow_side.png"},
         {{"crumbly", 3}, {"soil", 1}}, "default:dirt", true, snow_step},
        {"default:sand", "Sand", {"default_sand.png"}, {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}}, {}, true, node_sound_sand_defaults()},
        {"default:desert_sand", "Desert Sand", {"default_desert_sand.png"}, {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}}, {}, true, node_sound_sand_defaults()},
        {"default:gravel", "Gravel", {"default_gravel.png"}, {{"crumbly", 2}, {"falling_node", 1}}, {}, true, gravel},
        {"default:clay", "Clay", {"default_clay.png"}, {{"crumbly", 3}}, "default:clay_lump 4", true, dirt_with()},
        {"default:snow", "Snow", {"default_snow.png"}, {{"crumbly", 3}, {"falling_node", 1}}, {}, true, snow,
         [](NodeDef& d) {
             // The item looks like a snowball although the placed node uses the flat snow texture.
             plant_images(d, "default_snowball.png");
             d.drawtype = "nodebox";
             // A layer one eighth of a node thick, from -0.5 to -0.375. Being buildable_to, it
             // gives way when something is placed on it.
             d.node_box = fixed({-0.5, -0.5, -0.5, 0.5, -0.375, 0.5});
             d.paramtype = "light";
             d.buildable_to = true;
             // Hooked to construction and not to placement by a player, so snow set by other code
             // through set_node converts the grass below too.
             d.on_construct = snow_on_construct;
         }},
        {"default:snowblock", "Snow Block", {"default_snow.png"}, {{"crumbly", 3}}, {}, true, snow},
        {"default:ice", "Ice", {"default_ice.png"}, {{"cracky", 3}}, {}, false, node_sound_glass_defaults(),
         [](NodeDef& d) { d.paramtype = "light"; }},
    };
}

// One tree species, giving four nodes: trunk, planks, leaves and sapling. Node names come without
// the default: prefix, and trunk_image without its ending, because register_trees adds both.
struct Wood {
    const char* trunk; const char* trunk_desc; const char* trunk_image;
    const char* planks; const char* planks_desc;
    const char* leaves; const char* leaves_desc;
    const char* sapling; const char* sapling_desc; bool sapling_ground;
};

// Names are spelled out for each species because they follow no common pattern, as pine_needles
// and pine_sapling beside pinetree show.
const Wood woods[] = {
    {"tree", "Tree", "default_tree", "wood", "Wooden Planks", "leaves", "Leaves", "sapling", "Sapling", true},
    {"jungletree", "Jungle Tree", "default_jungletree", "junglewood", "Junglewood Planks", "jungleleaves", "Jungle Leaves", "junglesapling", "Jungle Sapling", true},
    {"pinetree", "Pine Tree", "default_pinetree", "pinewood", "Pinewood Planks", "pine_needles", "Pine Needles", "pine_sapling", "Pine Sapling", true},
};

void register_trees(tv::Server& server) {
    // The placement callback is fetched once and copied to each trunk, so that logs can be laid on
    // their side.
    auto rotate = server.rotate_and_place();
    for (const Wood& w : woods) {
        std::string p = "default:";
        NodeDef trunk;
        trunk.name = p + w.trunk;
        trunk.description = w.trunk_desc;
        // For the ordinary tree this gives default_tree_top.png for both ends and default_tree.png
        // for the bark.
        trunk.tiles = {std::string(w.trunk_image) + "_top.png", std::string(w.trunk_image) + "_top.png", std::string(w.trunk_image) + ".png"};
        trunk.paramtype2 = "facedir";
        // Trunks are marked as not belonging to the ground, like the leaves below, while planks
        // keep the definition's default.
        trunk.is_ground_content = false;
        trunk.groups = {{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
        trunk.sounds = node_sound_wood_defaults();
        trunk.on_place = rotate;
        server.registry().register_node(std::move(trunk));

        NodeDef planks;
        planks.name = p + w.planks;
        planks.description = w.planks_desc;
        // The texture name is derived from the node name, so junglewood needs
        // default_junglewood.png. Leaves and saplings follow the same rule, and renaming one in
        // the table changes the image it looks for.
        planks.tiles = {"default_" + std::string(w.planks) + ".png"};
        planks.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}};
        planks.sounds = node_sound_wood_defaults();
        server.registry().register_node(std::move(planks));

        NodeDef leaves;
        leaves.name = p + w.leaves;
        leaves.description = w.leaves_desc;
        leaves.drawtype = "allfaces_optional";
        leaves.waving = 1;
        leaves.visual_scale = 1.3;
        leaves.tiles = {"default_" + std::string(w.leaves) + ".png"};
        leaves.paramtype = "light";
        leaves.is_ground_content = false;
        // The leafdecay group makes the node a candidate for decay; after_place_leaves, set below,
        // is what exempts leaves put down by a player.
        leaves.groups = {{"snappy", 3}, {"leafdecay", 3}, {"flammable", 2}, {"leaves", 1}};
        tv::Drop drop;
        drop.is_table = true;
        drop.max_items = 1;
        // With max_items at 1 the first entry that succeeds ends the draw. The sapling has a
        // chance of 1 in 20, and the leaves, at rarity 1, take the other 19. The order matters:
        // leaves listed first would succeed every time and no sapling would drop.
        drop.items = {{.items = {p + w.sapling}, .rarity = 20, .tools = {}}, {.items = {p + w.leaves}, .rarity = 1, .tools = {}}};
        leaves.drop = drop;
        leaves.sounds = node_sound_leaves_defaults();
        leaves.after_place_node = after_place_leaves;
        server.registry().register_node(std::move(leaves));

        NodeDef sapling;
        std::string image = "default_" + std::string(w.sapling) + ".png";
        sapling.name = p + w.sapling;
        sapling.description = w.sapling_desc;
        sapling.drawtype = "plantlike";
        sapling.visual_scale = 1.0;
        sapling.tiles = {image};
        plant_images(sapling, image);
        sapling.paramtype = "light";
        sapling.walkable = false;
        sapling.is_ground_content = w.sapling_ground;
        // Slimmer than a full node, so neighbouring nodes can be pointed at past the plant.
        sapling.selection_box = fixed({-0.3, -0.5, -0.3, 0.3, 0.35, 0.3});
        sapling.groups = {{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}, {"attached_node", 1}, {"sapling", 1}};
        sapling.sounds = node_sound_leaves_defaults();
        server.registry().register_node(std::move(sapling));
    }

    NodeDef apple;
    apple.name = "default:apple";
    apple.description = "Apple";
    apple.drawtype = "plantlike";
    apple.visual_scale = 1.0;
    apple.tiles = {"default_apple.png"};
    apple.inventory_image = "default_apple.png";
    apple.paramtype = "light";
    apple.sunlight_propagates = true;
    apple.walkable = false;
    apple.is_ground_content = true;
    apple.selection_box = fixed({-0.2, -0.5, -0.2, 0.2, 0, 0.2});
    // Apples share the leafdecay group with the leaves they hang among, so they can go when the
    // tree does; leafdecay_drop marks them apart from the leaves, which lack it.
    apple.groups = {{"fleshy", 3}, {"dig_immediate", 3}, {"flammable", 2}, {"leafdecay", 3}, {"leafdecay_drop", 1}};
    apple.sounds = node_sound_leaves_defaults();
    apple.on_use = server.item_eat(1);
    // State byte 1 marks an apple a player placed; leaf decay leaves those alone.
    apple.after_place_node = [](tv::Server& s, tv::Pos pos, tv::Player* placer, tv::ItemStack&, const tv::PointedThing&) {
        // Without a placer the node stays as it was set and can still decay.
        if (placer) s.set_node(pos, tv::Node("default:apple", 1));
        return false;
    };
    server.registry().register_node(std::move(apple));
}

std::vector<Row> ore_rows() {
    SoundSet s = node_sound_stone_defaults();
    // Lays the mineral over plain stone: coal gives default_stone.png^default_mineral_coal.png.
    auto ore = [](const char* mineral) { return std::string("default_stone.png^default_mineral_") + mineral + ".png"; };
    auto glow = [](int light) {
        // The light level is captured by value because the returned function is called from
        // register_rows, long after glow has returned.
        return [light](NodeDef& d) { d.paramtype = "light"; d.light_source = light; };
    };
    return {
        {"default:stone_with_coal", "Coal Ore", {ore("coal")}, {{"cracky", 3}}, "default:coal_lump", true, s},
        {"default:coalblock", "Coal Block", {"default_coal_block.png"}, {{"cracky", 3}}, {}, true, s},
        {"default:stone_with_iron", "Iron Ore", {ore("iron")}, {{"cracky", 2}}, "default:iron_lump", true, s},
        {"default:steelblock", "Steel Block", {"default_steel_block.png"}, {{"cracky", 1}, {"level", 2}}, {}, true, s},
        {"default:stone_with_copper", "Copper Ore", {ore("copper")}, {{"cracky", 2}}, "default:copper_lump", true, s},
        {"default:copperblock", "Copper Block", {"default_copper_block.png"}, {{"cracky", 1}, {"level", 2}}, {}, true, s},
        {"default:bronzeblock", "Bronze Block", {"default_bronze_block.png"}, {{"cracky", 1}, {"level", 2}}, {}, true, s},
        {"default:stone_with_mese", "Mese Ore", {ore("mese")}, {{"cracky", 1}}, "default:mese_crystal", true, s, glow(1)},
        {"default:mese", "Mese Block", {"default_mese_block.png"}, {{"cracky", 1}, {"level", 2}}, {}, true, s, glow(3)},
        {"default:stone_with_gold", "Gold Ore", {ore("gold")}, {{"cracky", 2}}, "default:gold_lump", true, s},
        {"default:goldblock", "Gold Block", {"default_gold_block.png"}, {{"cracky", 1}}, {}, true, s},
        {"default:stone_with_diamond", "Diamond Ore", {ore("diamond")}, {{"cracky", 1}}, "default:diamond", true, s},
        {"default:diamondblock", "Diamond Block", {"default_diamond_block.png"}, {{"cracky", 1}, {"level", 3}}, {}, true, s},
    };
}

// Placing grass puts down a random stage and gives back the rest of the stack as stage 1.
std::optional<tv::ItemStack> place_grass(tv::Server& server, tv::ItemStack stack, tv::Player* placer, const tv::PointedThing& pt) {
    int stage = int(server.random().range(1, 5));
    // A single item of the chosen stage is placed in place of the held stack, so the rest of the
    // stack is not involved in the attempt.
    tv::ItemStack one("default:grass_" + std::to_string(stage), 1);
    tv::ItemStack left = server.item_place(one, placer, pt);
    // An empty remainder means the item was placed, so a stack of 10 becomes 9; if placement was
    // refused the count stays 10. The result is rebuilt as stage 1, whichever stage was drawn, so
    // the player's stack does not change kind. Placing the last item gives a count of 0.
    int count = left.empty() ? stack.count - 1 : stack.count;
    return tv::ItemStack("default:grass_1", count);
}

void register_plants(tv::Server& server) {
    auto rotate = server.rotate_and_place();
    // Adapts dig_up to the after_dig_node callback. The dug node is already gone by then, so the
    // old node passed in tells dig_up which plant to look for above.
    auto digs_up = [](tv::Server& s, tv::Pos pos, const tv::Node& old, const tv::MetaTable&, tv::Player* digger) {
        dig_up(s, pos, old, digger);
    };

    NodeDef cactus;
    cactus.name = "default:cactus";
    cactus.description = "Cactus";
    cactus.tiles = {"default_cactus_top.png", "default_cactus_top.png", "default_cactus_side.png"};
    cactus.paramtype2 = "facedir";
    cactus.groups = {{"snappy", 1}, {"choppy", 3}, {"flammable", 2}};
    cactus.sounds = node_sound_wood_defaults();
    cactus.on_place = rotate;
    // Cutting a cactus low down brings down the part above it; papyrus uses the same hook.
    cactus.after_dig_node = digs_up;
    server.registry().register_node(std::move(cactus));

    NodeDef papyrus;
    papyrus.name = "default:papyrus";
    papyrus.description = "Papyrus";
    papyrus.drawtype = "plantlike";
    papyrus.tiles = {"default_papyrus.png"};
    plant_images(papyrus, "default_papyrus.png");
    papyrus.paramtype = "light";
    papyrus.walkable = false;
    papyrus.selection_box = fixed({-0.3, -0.5, -0.3, 0.3, 0.5, 0.3});
    papyrus.groups = {{"snappy", 3}, {"flammable", 2}};
    papyrus.sounds = node_sound_leaves_defaults();
    papyrus.after_dig_node = digs_up;
    server.registry().register_node(std::move(papyrus));

    // Builds a low plant from one image used for the node, the icon and the hand. The scale is set
    // last and the definition is returned unregistered, so the caller can still change it.
    auto low = [&](const std::string& name, const std::string& desc, const std::string& image, tv::Groups groups,
                   double scale) {
        NodeDef d;
        d.name = name;
        d.description = desc;
        d.tiles = {image};
        plant_images(d, image);
        d.groups = std::move(groups);
        low_plant(d);
        d.visual_scale = scale;
        return d;
    };
    server.registry().register_node(low("default:dry_shrub", "Dry Shrub", "default_dry_shrub.png",
                                        {{"snappy", 3}, {"flammable", 3}, {"attached_node", 1}}, 1.0));
    server.registry().register_node(low("default:junglegrass", "Jungle Grass", "default_junglegrass.png",
                                        {{"snappy", 3}, {"flammable", 2}, {"flora", 1}, {"attached_node", 1}}, 1.3));

    tv::Groups grass_groups = {{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}};
    NodeDef grass = low("default:grass_1", "Grass", "default_grass_1.png", grass_groups, 1.0);
    // Replaces the icon that low set with that of the taller third stage; the placed node keeps
    // its own stage 1 image.
    plant_images(grass, "default_grass_3.png");
    // Only stage 1 needs random placement, since it is the form in which players normally hold
    // grass: the other stages are hidden from the creative inventory and drop stage 1.
    grass.on_place = place_grass;
    server.registry().register_node(std::move(grass));
    for (int stage = 2; stage <= 5; ++stage) {
        // A copy is taken so that the hiding flag is added to this stage's groups and not to the
        // shared set.
        tv::Groups g = grass_groups;
        g["not_in_creative_inventory"] = 1;
        NodeDef d = low("default:grass_" + std::to_string(stage), "Grass",
                        "default_grass_" + std::to_string(stage) + ".png", g, 1.0);
        d.drop = tv::Drop::of("default:grass_1");
        server.registry().register_node(std::move(d));
    }
}

// One half of a liquid pair. The field other names the counterpart, the flowing node for a source
// and the source for a flowing node. The hidden flag keeps the flowing halves out of the creative
// inventory.
struct Liquid {
    const char* name; const char* description; const char* type; const char* other;
    std::vector<std::string> tiles, special;
    int viscosity; bool renewable; int range; bool lava; bool hidden;
};

void register_liquids(tv::Server& server) {
    const std::string ws = "default_water_source_animated.png", wf = "default_water_flowing_animated.png";
    const std::string ls = "default_lava_source_animated.png", lf = "default_lava_flowing_animated.png";
    // Each liquid takes two rows that must name each other and agree on viscosity, renewability
    // and range. River water differs from water by not being renewable and by flowing 2 nodes
    // where water flows 8. Source rows carry one special tile, flowing rows two.
    const Liquid liquids[] = {
        {"default:water_source", "Water Source", "source", "default:water_flowing", {ws}, {ws}, 1, true, 8, false, false},
        {"default:water_flowing", "Flowing Water", "flowing", "default:water_source", {"default_water.png"}, {wf, wf}, 1, true, 8, false, true},
        {"default:river_water_source", "River Water Source", "source", "default:river_water_flowing", {ws}, {ws}, 1, false, 2, false, false},
        {"default:river_water_flowing", "Flowing River Water", "flowing", "default:river_water_source", {"default_water.png"}, {wf, wf}, 1, false, 2, false, true},
        {"default:lava_source", "Lava Source", "source", "default:lava_flowing", {ls}, {ls}, 7, false, 8, true, false},
        {"default:lava_flowing", "Flowing Lava", "flowing", "default:lava_source", {"default_lava.png"}, {lf, lf}, 7, false, 8, true, true},
    };
    for (const Liquid& l : liquids) {
        NodeDef d;
        d.name = l.name;
        d.description = l.description;
        bool source = std::string(l.type) == "source";
        d.drawtype = source ? "liquid" : "flowingliquid";
        d.liquidtype = l.type;
        d.tiles = l.tiles;
        d.special_tiles = l.special;
        // The icon uses the still image, not the animated one, and is the same for both halves of
        // a pair.
        d.inventory_image = inventorycube(l.lava ? "default_lava.png" : "default_water.png");
        d.paramtype = "light";
        // A flowing node keeps its level in param2, which a source has no need of.
        if (!source) d.paramtype2 = "flowingliquid";
        // Pointing passes through the liquid to what lies behind it, and buildable_to below lets a
        // node be placed straight into it.
        d.walkable = d.pointable = d.diggable = false;
        d.buildable_to = true;
        d.is_ground_content = false;
        d.drop = tv::Drop::nothing();
        d.drowning = 1;
        // Both halves have to describe the same pair. The source row gives its own name and then
        // other, and the flowing row gives other and then its own name, so both end up with
        // water_source and water_flowing in the same two fields.
        d.liquid_alternative_source = source ? l.name : l.other;
        d.liquid_alternative_flowing = source ? l.other : l.name;
        d.liquid_viscosity = l.viscosity;
        d.liquid_renewable = l.renewable;
        d.liquid_range = l.range;
        if (l.lava) {
            // One below the maximum, 14 - 1 = 13, the same as a torch.
            d.light_source = LIGHT_MAX - 1;
            d.damage_per_second = 8;
            // The last two digits are the opacity: C0 covers about three quarters of the view in
            // lava, while 40 in water covers about a quarter.
            d.post_effect_color = "#FF4000C0";
            d.groups = {{"lava", 3}, {"liquid", 2}, {"hot", 3}, {"igniter", 1}};
        } else {
            d.post_effect_color = "#6464C840";
            d.groups = {{"water", 3}, {"liquid", 3}, {"puts_out_fire", 1}};
        }
        // This has to come after the branches above, which assign the whole group set and would
        // erase the flag.
        if (l.hidden) d.groups["not_in_creative_inventory"] = 1;
        server.registry().register_node(std::move(d));
    }
}

// Gives a separate box for ceiling, floor and wall mounting. A box passed as unset stays unset in
// the result, leaving that case to the default of the wallmounted type.
tv::NodeBox wallmounted(std::optional<Box> top, std::optional<Box> bottom, std::optional<Box> side) {
    tv::NodeBox nb;
    nb.type = "wallmounted";
    nb.wall_top = top;
    nb.wall_bottom = bottom;
    nb.wall_side = side;
    return nb;
}

std::vector<Row> furnishing_rows() {
    return {
        {"default:torch", "Torch",
         {"default_torch_on_floor_animated.png", "default_torch_on_ceiling_animated.png", "default_torch_animated.png"},
         {{"choppy", 2}, {"dig_immediate", 3}, {"flammable", 1}, {"attached_node", 1}}, {}, false, node_sound_defaults(),
         [](NodeDef& d) {
             d.drawtype = "torchlike";
             // The floor image serves as the icon, since the tiles are animated strips for floor,
             // ceiling and wall.
             plant_images(d, "default_torch_on_floor.png");
             d.paramtype = "light";
             d.paramtype2 = "wallmounted";
             d.sunlight_propagates = true;
             d.walkable = false;
             d.light_source = LIGHT_MAX - 1;
             // Each box starts at the surface that carries the torch: the ceiling box reaches up
             // to 0.5, the floor box down to -0.5, and the wall box lies against x = -0.5.
             d.selection_box = wallmounted(Box{-0.1, -0.1, -0.1, 0.1, 0.5, 0.1}, Box{-0.1, -0.5, -0.1, 0.1, 0.1, 0.1},
                                           Box{-0.5, -0.3, -0.1, -0.2, 0.3, 0.1});
             d.legacy_wallmounted = true;
         }},
        {"default:ladder", "Ladder", {"default_ladder.png"}, {{"choppy", 2}, {"oddly_breakable_by_hand", 3}, {"flammable", 2}},
         {}, false, node_sound_wood_defaults(),
         [](NodeDef& d) {
             d.drawtype = "signlike";
             plant_images(d, "default_ladder.png");
             d.paramtype = "light";
             d.paramtype2 = "wallmounted";
             d.walkable = false;
             d.climbable = true;
             // All three boxes are left unset, so the ladder uses the default wallmounted shape.
             d.selection_box = wallmounted({}, {}, {});
             d.legacy_wallmounted = true;
         }},
        {"default:fence_wood", "Wooden Fence", {"default_wood.png"}, {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}},
         {}, false, node_sound_wood_defaults(),
         [](NodeDef& d) {
             d.drawtype = "fencelike";
             // The overlay is laid over the wood twice and its key colour, 255,126,126, is then
             // made transparent, which cuts a fence shape out of the plank texture. The makealpha
             // step has to come last to act on the combined image.
             plant_images(d, "default_fence_overlay.png^default_wood.png^default_fence_overlay.png^[makealpha:255,126,126");
             d.paramtype = "light";
             // The post is 2/7 of a node wide and full height. This shapes only what can be
             // pointed at, not what the player collides with.
             d.selection_box = fixed({-1.0 / 7, -1.0 / 2, -1.0 / 7, 1.0 / 7, 1.0 / 2, 1.0 / 7});
         }},
        {"default:glass", "Glass", {"default_glass.png", "default_glass_detail.png"}, {{"cracky", 3}, {"oddly_breakable_by_hand", 3}},
         {}, false, node_sound_glass_defaults(),
         [](NodeDef& d) {
             d.drawtype = "glasslike_framed_optional";
             // Built from the plain pane alone, because the second tile is the detail image for
             // the framed drawing style.
             d.inventory_image = inventorycube("default_glass.png");
             d.paramtype = "light";
             // Set for clear blocks in addition to paramtype light, so that daylight passes
             // straight down through them without fading.
             d.sunlight_propagates = true;
         }},
        {"default:obsidian_glass", "Obsidian Glass", {"default_obsidian_glass.png"}, {{"cracky", 3}, {"oddly_breakable_by_hand", 3}},
         {}, false, node_sound_glass_defaults(),
         [](NodeDef& d) {
             d.drawtype = "glasslike";
             d.paramtype = "light";
             d.sunlight_propagates = true;
         }},
        {"default:rail", "Rail",
         {"default_rail.png", "default_rail_curved.png", "default_rail_t_junction.png", "default_rail_crossing.png"},
         {{"bendy", 2}, {"dig_immediate", 2}, {"attached_node", 1}}, {}, false, {},
         [](NodeDef& d) {
             d.drawtype = "raillike";
             plant_images(d, "default_rail.png");
             d.paramtype = "light";
             d.walkable = false;
             // A strip 1/16 of a node high, from -8/16 to -7/16, matching a flat rail.
             d.selection_box = fixed({-1.0 / 2, -1.0 / 2, -1.0 / 2, 1.0 / 2, -7.0 / 16, 1.0 / 2});
         }},
        {"default:brick", "Brick Block", {"default_brick.png"}, {{"cracky", 3}}, {}, false, node_sound_stone_defaults()},
        {"default:meselamp", "Mese Lamp", {"default_meselamp.png"}, {{"cracky", 3}, {"oddly_breakable_by_hand", 3}},
         {}, false, node_sound_glass_defaults(),
         [](NodeDef& d) {
             d.drawtype = "glasslike";
             d.paramtype = "light";
             d.sunlight_propagates = true;
             // Slightly dimmer than a torch, which has LIGHT_MAX - 1, or 13.
             d.light_source = 12;
         }},
    };
}

std::vector<Row> other_rows() {
    // The cat's fifth tile is its back and its sixth the front, so at facedir 0 the back looks
    // towards +z. That agrees with make_nyancat, which starts the rainbow on that side; swapping
    // the two tiles would put the tail at the face.
    return {
        {"default:cloud", "Cloud", {"default_cloud.png"}, {{"not_in_creative_inventory", 1}}, {}, true, node_sound_defaults()},
        {"default:nyancat", "Nyan Cat",
         {"default_nc_side.png", "default_nc_side.png", "default_nc_side.png", "default_nc_side.png", "default_nc_back.png", "default_nc_front.png"},
         {{"cracky", 2}}, {}, false, node_sound_defaults(),
         [](NodeDef& d) { d.paramtype2 = "facedir"; d.legacy_facedir_simple = true; }},
        {"default:nyancat_rainbow", "Nyan Cat Rainbow",
         {"default_nc_rb.png^[transformR90", "default_nc_rb.png^[transformR90", "default_nc_rb.png", "default_nc_rb.png", "default_nc_rb.png", "default_nc_rb.png"},
         {{"cracky", 2}}, {}, false, node_sound_defaults(),
         [](NodeDef& d) { d.paramtype2 = "facedir"; }},
    };
}

}  // namespace

// Plain nodes go through register_rows, while trees, plants and liquids have functions of their
// own because they generate several related nodes or need special callbacks. The names registered
// here are used as plain strings by the ore, decoration and nyan cat code, so a renamed node has
// to be changed there too.
void load_nodes(tv::Server& server) {
    register_rows(server, stone_rows());
    register_rows(server, soil_rows());
    register_trees(server);
    register_rows(server, ore_rows());
    register_plants(server);
    register_liquids(server);
    register_rows(server, furnishing_rows());
    register_chest(server);
    register_chest_locked(server);
    register_bookshelf(server);
    register_sign(server);
    register_rows(server, other_rows());
}

}  // namespace default_
