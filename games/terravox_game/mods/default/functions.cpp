/*
 * Builds the sound sets for the kinds of node in the base game and provides two node callbacks,
 * one for placed leaves and one for plants that grow in columns. A sound set passes through three
 * layers: the general sounds, then those of the material, then the caller's overrides, which win.
 * Each call builds a new set, so callers share no state. The callbacks change the world through
 * the server they are given.
 */
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

namespace {

// An unset field in overrides means "keep the base sound", so a caller can replace a sound but
// cannot remove one.
tv::SoundSet merged(tv::SoundSet base, const tv::SoundSet& overrides) {
    if (overrides.footstep) base.footstep = overrides.footstep;
    if (overrides.dig) base.dig = overrides.dig;
    if (overrides.dug) base.dug = overrides.dug;
    if (overrides.place) base.place = overrides.place;
    if (overrides.place_failed) base.place_failed = overrides.place_failed;
    return base;
}

// The common starting point. place_failed stays unset unless the caller's overrides supply it.
tv::SoundSet general() {
    return {.footstep = tv::SimpleSound{"", 1.0},
            .dig = tv::SimpleSound{"default_dig_dig_immediate", 0.5},
            .dug = tv::SimpleSound{"default_dug_node", 0.25},
            .place = tv::SimpleSound{"default_place_node_hard", 1.0},
            .place_failed = std::nullopt};
}

// Footstep and dug are required and always replaced, while dig and place fall back to the general
// sounds when left out.
tv::SoundSet with(tv::SoundSet base, tv::SimpleSound footstep, tv::SimpleSound dug,
                  std::optional<tv::SimpleSound> dig = std::nullopt,
                  std::optional<tv::SimpleSound> place = std::nullopt) {
    base.footstep = footstep;
    base.dug = dug;
    if (dig) base.dig = dig;
    if (place) base.place = place;
    return base;
}

}  // namespace

tv::SoundSet node_sound_defaults(const tv::SoundSet& overrides) {
    return merged(general(), overrides);
}
tv::SoundSet node_sound_stone_defaults(const tv::SoundSet& overrides) {
    return merged(with(general(), {"default_hard_footstep", 0.5}, {"default_hard_footstep", 1.0}), overrides);
}
// The nullopt keeps the general dig sound and is needed to reach the place argument after it.
tv::SoundSet node_sound_dirt_defaults(const tv::SoundSet& overrides) {
    return merged(with(general(), {"default_dirt_footstep", 1.0}, {"default_dirt_footstep", 1.5},
                       std::nullopt, tv::SimpleSound{"default_place_node", 1.0}), overrides);
}
tv::SoundSet node_sound_sand_defaults(const tv::SoundSet& overrides) {
    return merged(with(general(), {"default_sand_footstep", 0.2}, {"default_sand_footstep", 0.4},
                       std::nullopt, tv::SimpleSound{"default_place_node", 1.0}), overrides);
}
tv::SoundSet node_sound_wood_defaults(const tv::SoundSet& overrides) {
    return merged(with(general(), {"default_wood_footstep", 0.5}, {"default_wood_footstep", 1.0}), overrides);
}
tv::SoundSet node_sound_leaves_defaults(const tv::SoundSet& overrides) {
    return merged(with(general(), {"default_grass_footstep", 0.35}, {"default_grass_footstep", 0.7},
                       tv::SimpleSound{"default_dig_crumbly", 0.4}, tv::SimpleSound{"default_place_node", 1.0}),
                  overrides);
}
tv::SoundSet node_sound_glass_defaults(const tv::SoundSet& overrides) {
    return merged(with(general(), {"default_glass_footstep", 0.5}, {"default_break_glass", 1.0}), overrides);
}

// Sets param2 to 1 on leaves placed by a player; without a placer the node is left alone. The node
// is read first so that its name and other values survive the swap.
bool after_place_leaves(tv::Server& server, tv::Pos pos, tv::Player* placer, tv::ItemStack&, const tv::PointedThing&) {
    if (!placer) return false;
    tv::Node node = server.get_node(pos);
    node.param2 = 1;
    server.swap_node(pos, node);
    return false;
}

void dig_up(tv::Server& server, tv::Pos pos, const tv::Node& node, tv::Player* digger) {
    // The dug plant's own after_dig_node carries this on up the column.
    tv::Pos above{pos.x, pos.y + 1, pos.z};
    auto next = server.get_node_or_null(above);
    // The climb ends at the first node with another name, or where there is none. For equal plants
    // at heights 1 to 3, digging 1 digs 2, whose own handler then digs 3.
    if (next && next->name == node.name) server.node_dig(above, *next, digger);
}

// Has nothing to register, as the functions above are called directly by the code that defines
// nodes.
void load_functions(tv::Server&) {}

}  // namespace default_
