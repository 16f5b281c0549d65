// Stairs and slabs of the package's blocks and woods.
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/stairs/init.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

// Registers a stair and a slab for each row of a local table, all through the one call at the end.
// A new block needs only a new row.
void load_stairs(tv::Server& server) {
    using default_::node_sound_dirt_defaults;
    using default_::node_sound_glass_defaults;
    using default_::node_sound_wood_defaults;
    // Overrides for the snow bricks: they take the dirt sounds, with snow steps for walking on
    // them and, louder, for digging them.
    tv::SoundSet snow;
    snow.footstep = tv::SimpleSound{"default_snow_footstep", 0.25};
    snow.dug = tv::SimpleSound{"default_snow_footstep", 0.75};
    // The three wood kinds dig alike and differ in how they meet fire: soft wood has flammable 2,
    // ordinary wood flammable 3, and cold wood has put_out_fire in place of flammable.
    const tv::Groups soft_wood = {{"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
    const tv::Groups cold_wood = {{"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"put_out_fire", 1}};
    const tv::Groups wood = {{"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 3}};
    // sub is the ending of the new node names, so "icebrick" gives stairs:stair_icebrick and
    // stairs:slab_icebrick. block is the full name of the node that the pair belongs to. The rows
    // below are filled in by position, so the order of these fields matters.
    struct Set {
        const char* sub;
        const char* block;
        tv::Groups groups;
        const char* texture;
        const char* stair;
        const char* slab;
        tv::SoundSet sounds;
    };
    // The shown names are written out because they can't be derived from sub: yellow_wood is shown
    // as Healing Wood and mushroom as Mushroom Top. The tests compare the stair names letter by
    // letter, down to the small s in "Redwood stair".
    const Set sets[] = {
        {"crystal_block", "wildrove:crystal_block", {{"cracky", 1}, {"level", 2}}, "crystal_block.png",
         "Crystal Block Stair", "Crystal Block Slab", node_sound_glass_defaults()},
        {"icebrick", "wildrove:icebrick", {{"cracky", 3}, {"melts", 1}}, "brick_ice.png", "Ice Brick Stair",
         "Ice Brick Slab", node_sound_glass_defaults()},
        {"snowbrick", "wildrove:snowbrick", {{"crumbly", 3}, {"melts", 1}}, "brick_snow.png", "Snow Brick Stair",
         "Snow Brick Slab", node_sound_dirt_defaults(snow)},
        {"dry_dirt", "wildrove:dry_dirt", {{"crumbly", 3}}, "wildrove_dry_dirt.png", "Dry Dirt Stair", "Dry Dirt Slab",
         node_sound_dirt_defaults()},
        {"mushroom_trunk", "wildrove:mushroom_trunk", soft_wood, "mushroom_trunk.png", "Mushroom Trunk Stair",
         "Mushroom Trunk Slab", node_sound_wood_defaults()},
        {"mushroom", "wildrove:mushroom", soft_wood, "mushroom_block.png", "Mushroom Top Stair", "Mushroom Top Slab",
         node_sound_wood_defaults()},
        {"frost_wood", "wildrove:frost_wood", cold_wood, "frost_wood.png", "Frost Wood Stair", "Frost Wood Slab",
         node_sound_wood_defaults()},
        {"yellow_wood", "wildrove:yellow_wood", cold_wood, "yellow_wood.png", "Healing Wood Stair",
         "Healing Wood Slab", node_sound_wood_defaults()},
        {"palm_wood", "wildrove:palm_wood", wood, "grovewood_palm_wood.png", "Palm Wood Stair", "Palm Wood Slab",
         node_sound_wood_defaults()},
        {"banana_wood", "wildrove:banana_wood", wood, "banana_wood.png", "Banana Wood Stair", "Banana Wood Slab",
         node_sound_wood_defaults()},
        {"willow_wood", "wildrove:willow_wood", wood, "willow_wood.png", "Willow Wood Stair", "Willow Wood Slab",
         node_sound_wood_defaults()},
        {"redwood_wood", "wildrove:redwood_wood", wood, "redwood_wood.png", "Redwood stair", "Redwood Slab",
         node_sound_wood_defaults()},
        {"acacia_wood", "wildrove:acacia_wood", wood, "grovewood_acacia_wood.png", "Acacia Wood Stair",
         "Acacia Wood Slab", node_sound_wood_defaults()},
    };
    for (const Set& s : sets) {
        // The rows are const, so the extra group goes into a copy.
        tv::Groups groups = s.groups;
        // Set here once for all rows, so that a new row can't miss it; the tests expect it on both
        // the stair and the slab.
        groups["not_in_craft_guide"] = 1;
        stairs::register_stair_and_slab(server, s.sub, s.block, groups, {s.texture}, s.stair, s.slab, s.sounds);
    }
}

}  // namespace wildrove
