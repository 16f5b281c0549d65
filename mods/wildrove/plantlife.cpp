// Wild plants, mosses, fruit and nuts, the dishes; the bamboo floor, palm wax and candles.
#include "games/terravox_game/mods/default/init.h"
#include "mods/wildrove/helpers.h"
#include "mods/wildrove/init.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

namespace {

// Registers the package's small plants, mosses, fruit, dishes and a few household items.
// load_plantlife runs the group functions one after another, and each fills definitions from short
// tables or helpers and moves them into the server's registry. The groups are linked by item
// names: plants and fruit drop or become ingredients, and the dishes hand back the bowl or bucket
// they were made with. Some recipes name items that load_leaves registers later, so a name changed
// there must be changed here as well.
void register_wild_plants(tv::Server& server) {
    auto& reg = server.registry();
    struct Row {
        const char* name; const char* description; const char* tile; double scale; bool waving; bool flammable;
    };
    const Row rows[] = {
        {"wildrove:fern", "Fern", "fern.png", 1.2, true, true},
        {"wildrove:dry_shrub", "Fiery Dry Shrub", "wildrove_dry_shrub.png", 1.0, true, false},
        {"wildrove:snowygrass", "Snowy Grass", "wildrove_snowygrass.png", 0.9, true, false},
        {"wildrove:crystalgrass", "Crystal Grass", "wildrove_crystalgrass.png", 0.9, true, false},
        {"wildrove:bamboo_sprout", "Bamboo Sprout", "bamboo_sprout.png", 1.0, false, true},
    };
    for (const Row& r : rows) {
        tv::NodeDef d = plant_node(r.name, r.description, r.tile);
        d.visual_scale = r.scale;
        d.waving = r.waving ? 1 : 0;
        // Lets a player build straight into the plant's place without digging it first.
        d.buildable_to = true;
        d.selection_box = floor_plate();
        d.groups = {{"snappy", 3}, {"flora", 1}, {"attached_node", 1}};
        // Added after the common groups, since the assignment above replaces the whole map. Fern
        // and bamboo sprout burn; the shrub and the two cold grasses do not.
        if (r.flammable) d.groups["flammable"] = 2;
        d.sounds = default_::node_sound_leaves_defaults();
        // At most one item falls: tubers once in 6 digs, otherwise the fern itself.
        if (std::string(r.name) == "wildrove:fern")
            d.drop = drop_table({{"wildrove:fern_tubers", 6}, {"wildrove:fern", 1}}, 1);
        reg.register_node(std::move(d));
    }

    tv::NodeDef bamboo = plant_node("wildrove:bamboo", "bamboo", "bamboo.png");
    // Unlike the small plants above, a cane blocks the way, and its selection box takes the full
    // height of the node so that stacked canes can be pointed at without gaps.
    bamboo.walkable = true;
    bamboo.selection_box = fixed_box({-0.3, -0.5, -0.3, 0.3, 0.5, 0.3});
    bamboo.groups = {{"choppy", 3}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
    bamboo.sounds = default_::node_sound_leaves_defaults();
    // The whole cane comes down with its lowest node.
    bamboo.after_dig_node = [](tv::Server& s, tv::Pos p, const tv::Node& old, const tv::MetaTable&, tv::Player* digger) {
        // Passes on the node as it was before digging, because the position no longer holds the
        // bamboo by the time this runs.
        default_::dig_up(s, p, old, digger);
    };
    reg.register_node(std::move(bamboo));
}

// Each moss is crafted from dirt and the last argument. The shrub and the snowy grass come from
// register_wild_plants, while the frost leaves and the mushroom cap are registered later by
// load_leaves.
void register_mosses(tv::Server& server) {
    add_moss(server, "crystal", "Crystal", "wildrove_grass_crystal_top.png", "wildrove:frost_leaves");
    add_moss(server, "mushroom", "Mushroom", "wildrove_grass_mushroom_top.png", "wildrove:mushroom");
    add_moss(server, "fiery", "Fiery", "wildrove_grass_fiery_top.png", "wildrove:dry_shrub");
    add_moss(server, "gray", "Gray", "wildrove_grass_gray_top.png", "wildrove:snowygrass");
    add_moss(server, "green", "Green", "default_grass.png", "default:jungleleaves");
}

// Fruit a player places is marked, as the base apple is, so leaf decay leaves it hanging.
bool mark_placed(tv::Server& s, tv::Pos p, tv::Player* placer, tv::ItemStack&, const tv::PointedThing&) {
    // Without a placer the node keeps its unmarked state, so only fruit set by a player gets the
    // mark.
    if (!placer) return false;
    // Writes the same node back with 1 as its second value, which is the mark. The name is read
    // from the world, so one function serves all the fruit in the table.
    s.set_node(p, tv::Node(s.get_node(p).name, 1));
    return false;
}

void register_fruit(tv::Server& server) {
    auto& reg = server.registry();
    struct Row {
        const char* name; const char* description; const char* drawtype; const char* image; int leafdecay;
        bool flammable; int hp; double bottom;
    };
    // The last column is the lower edge of the selection box: the banana's reaches down to -0.5,
    // the other two stop at -0.3. The golden apple heals 20 and is the one fruit here that does
    // not burn.
    const Row rows[] = {
        {"wildrove:banana", "Banana", "torchlike", "banana_single.png", 1, true, 2, -0.5},
        {"wildrove:orange", "Orange", "plantlike", "farming_orange.png", 3, true, 4, -0.3},
        {"wildrove:golden_apple", "Golden Apple", "plantlike", "default_apple_gold.png", 3, false, 20, -0.3},
    };
    for (const Row& r : rows) {
        tv::NodeDef d = plant_node(r.name, r.description, r.image);
        d.drawtype = r.drawtype;
        d.wield_image.clear();
        d.selection_box = fixed_box({-0.2, r.bottom, -0.2, 0.2, 0.2, 0.2});
        // The leafdecay number differs by row, 1 for the banana and 3 for the others, and
        // leafdecay_drop goes with it on all of them.
        d.groups = {{"fleshy", 3}, {"dig_immediate", 3}, {"leafdecay", r.leafdecay}, {"leafdecay_drop", 1}};
        if (r.flammable) d.groups["flammable"] = 2;
        d.sounds = default_::node_sound_leaves_defaults();
        d.on_use = server.item_eat(r.hp);
        // Set on these three only; the coconut below goes without the mark.
        d.after_place_node = mark_placed;
        reg.register_node(std::move(d));
    }

    tv::NodeDef coconut = plant_node("wildrove:coconut", "Coconut", "grovewood_coconut.png");
    coconut.inventory_image.clear();
    coconut.wield_image.clear();
    coconut.selection_box = fixed_box({-0.35, -0.35, -0.35, 0.35, 0.35, 0.35});
    coconut.groups = {{"snappy", 1}, {"oddly_breakable_by_hand", 1}, {"cracky", 1}, {"choppy", 1},
                      {"flammable", 1}, {"leafdecay", 3}, {"leafdecay_drop", 1}};
    coconut.sounds = default_::node_sound_wood_defaults();
    // The coconut itself has no on_use. It is broken into four slices, each of which heals 1.
    coconut.drop = tv::Drop::of("wildrove:coconut_slice 4");
    reg.register_node(std::move(coconut));
}

void food(tv::Server& server, const std::string& name, const std::string& description, const std::string& image,
          int hp, const std::string& leaves = "") {
    tv::ItemDef d;
    d.name = name;
    d.description = description;
    d.inventory_image = image;
    // With hp at 0 the item gets no on_use and cannot be eaten, as with the bowl and the raw
    // dough. Otherwise leaves names the item left behind after the meal, and nothing is named by
    // default.
    if (hp > 0) d.on_use = server.item_eat(hp, leaves);
    server.registry().register_craftitem(std::move(d));
}

void register_foods(tv::Server& server) {
    auto& reg = server.registry();
    food(server, "wildrove:coconut_slice", "Coconut Slice", "grovewood_coconut_slice.png", 1);
    food(server, "wildrove:pine_nuts", "Pine Nuts", "pine_nuts.png", 1);
    food(server, "wildrove:fern_tubers", "Fern Tubers", "fern_tubers.png", 1);

    const std::string bowl = "wildrove:bowl";
    food(server, bowl, "Bowl", "bowl.png", 0);
    // Three pieces of wood in a V: two on the outside above, one in the middle below.
    reg.register_craft(shaped(bowl, {{"group:wood", "", "group:wood"}, {"", "group:wood", ""}}));

    food(server, "wildrove:mushroom_soup", "Mushroom Soup", "mushroom_soup.png", 2, bowl);
    // The soup uses up the bowl when crafted, and eating it gives the bowl back, so one bowl lasts
    // for any number of meals.
    reg.register_craft(shaped("wildrove:mushroom_soup",
                              {{"wildrove:mushroom_plant", ""}, {"wildrove:mushroom_plant", ""}, {bowl, ""}}));
    food(server, "wildrove:mushroom_soup_cooked", "Mushroom Soup Cooked", "mushroom_soup_cooked.png", 3, bowl);
    // Arguments are input, output and cooking time. Cooking raises the soup from 2 to 3 and,
    // further down, the stew from 8 to 10.
    reg.register_craft(tv::cooking_recipe("wildrove:mushroom_soup", "wildrove:mushroom_soup_cooked", 10));

    food(server, "wildrove:hearty_stew", "Hearty Stew", "hearty_stew.png", 8, bowl);
    // Two recipes for the same stew, differing only in the top right slot: either bamboo sprout or
    // fern tubers will do.
    for (const char* third : {"wildrove:bamboo_sprout", "wildrove:fern_tubers"})
        reg.register_craft(shaped("wildrove:hearty_stew", {{"wildrove:wild_onion_plant", "wildrove:mushroom_plant", third},
                                                           {"", "wildrove:mushroom_plant", ""},
                                                           {"", bowl, ""}}));
    food(server, "wildrove:hearty_stew_cooked", "Hearty Stew Cooked", "hearty_stew_cooked.png", 10, bowl);
    reg.register_craft(tv::cooking_recipe("wildrove:hearty_stew", "wildrove:hearty_stew_cooked", 10));

    food(server, "wildrove:banana_dough", "Banana Dough", "banana_dough.png", 0);
    // Shapeless, so flour and banana may lie anywhere in the grid. The flour comes from the
    // farming mod.
    reg.register_craft(shapeless("wildrove:banana_dough", {"farming:flour", "wildrove:banana"}));
    food(server, "wildrove:banana_bread", "Banana Loaf", "banana_bread.png", 6);
    reg.register_craft(tv::cooking_recipe("wildrove:banana_dough", "wildrove:banana_bread", 14));

    // Built by hand because food() has no way to set stack_max, and a filled bucket must not
    // stack. Eating the pulp returns the empty bucket.
    tv::ItemDef pulp;
    pulp.name = "wildrove:bucket_cactus";
    pulp.description = "Bucket of Cactus Pulp";
    pulp.inventory_image = "bucket_cactus.png";
    pulp.stack_max = 1;
    pulp.on_use = server.item_eat(2, "bucket:bucket_empty");
    reg.register_craftitem(std::move(pulp));
    reg.register_craft(shaped("wildrove:bucket_cactus", {{"bucket:bucket_empty", "default:cactus"}}));
}

void register_floor_wax_candle(tv::Server& server) {
    auto& reg = server.registry();
    tv::NodeDef floor;
    floor.name = "wildrove:bamboo_floor";
    floor.description = "Bamboo Floor";
    floor.drawtype = "nodebox";
    floor.tiles = {"bamboo_floor.png"};
    floor.inventory_image = "bamboo_floor.png";
    floor.wield_image = "bamboo_floor.png";
    floor.paramtype = "light";
    floor.paramtype2 = "wallmounted";
    // The same box for shape and selection, so the outline follows the thin floor on whichever
    // surface it is mounted.
    floor.node_box = wallmounted_box();
    floor.selection_box = wallmounted_box();
    floor.groups = {{"snappy", 3}, {"choppy", 3}, {"flammable", 2}};
    floor.sounds = default_::node_sound_wood_defaults();
    reg.register_node(std::move(floor));

    tv::ItemDef wax;
    wax.name = "wildrove:palm_wax";
    wax.description = "Palm Wax";
    wax.inventory_image = "palm_wax.png";
    reg.register_craftitem(std::move(wax));
    // Palm leaves are registered by load_leaves, which runs after this module.
    reg.register_craft(tv::cooking_recipe("wildrove:palmleaves", "wildrove:palm_wax", 10));

    // The flame's frames stand one above the other in the tile; the inventory shows it still.
    tv::NodeDef candle = plant_node("wildrove:candle", "Candle", "candle.png");
    candle.inventory_image = "candle_static.png";
    candle.wield_image.clear();
    candle.selection_box = fixed_box({-0.15, -0.5, -0.15, 0.15, 0.2, 0.15});
    candle.groups = {{"dig_immediate", 3}, {"attached_node", 1}};
    // Three steps under the default game's brightest light, and moves along if that constant
    // changes.
    candle.light_source = default_::LIGHT_MAX - 3;
    candle.sounds = default_::node_sound_defaults();
    reg.register_node(std::move(candle));
    // One cotton above two pieces of wax makes six candles. The empty left column is part of the
    // pattern.
    reg.register_craft(shaped("wildrove:candle 6",
                              {{"", "farming:cotton"}, {"", "wildrove:palm_wax"}, {"", "wildrove:palm_wax"}}));
}

}  // namespace

// Builds a moss block and its recipe from a few words: kind "fiery" and word "Fiery" give
// wildrove:fiery_moss, shown as "Fiery Moss". It stands outside the unnamed namespace, so other
// modules can add mosses too.
void add_moss(tv::Server& server, const std::string& kind, const std::string& word, const std::string& texture,
              const std::string& recipe_item) {
    tv::NodeDef d;
    d.name = "wildrove:" + kind + "_moss";
    d.description = word + " Moss";
    d.tiles = {texture};
    d.groups = {{"crumbly", 3}};
    d.sounds = default_::node_sound_dirt_defaults();
    // Copied before the move below, which leaves d.name unusable for the recipe.
    std::string name = d.name;
    server.registry().register_node(std::move(d));
    server.registry().register_craft(shaped(name, {{"default:dirt", recipe_item}}));
}

void load_plantlife(tv::Server& server) {
    register_wild_plants(server);
    register_mosses(server);
    register_fruit(server);
    register_foods(server);
    register_floor_wax_candle(server);
}

}  // namespace wildrove
