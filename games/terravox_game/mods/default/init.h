#pragma once
// The base game: the package every other package builds on. Its shared members are the
// namespace-level names below; other packages reach the base game only through them and
// through node names.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "engine/registry/defs.h"
#include "engine/server/package.h"
#include "engine/server/server.h"

namespace default_ {

tv::PackageDef package();

constexpr int LIGHT_MAX = 14;

// Form fragments, in the order forms use them after their size element.
inline const std::string gui_bg = "bgcolor[#080808BB;true]";
inline const std::string gui_bg_img = "background[5,5;1,1;gui_formbg.png;true]";
inline const std::string gui_slots = "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]";

// Eight hotbar slot backgrounds starting at form position (x, y).
std::string get_hotbar_bg(double x, double y);
// A complete player inventory form with the craft grid, offered to other packages.
std::string gui_survival_form();

// Sound-set builders: a field set in `overrides` replaces the builder's own.
tv::SoundSet node_sound_defaults(const tv::SoundSet& overrides = {});
tv::SoundSet node_sound_stone_defaults(const tv::SoundSet& overrides = {});
tv::SoundSet node_sound_dirt_defaults(const tv::SoundSet& overrides = {});
tv::SoundSet node_sound_sand_defaults(const tv::SoundSet& overrides = {});
tv::SoundSet node_sound_wood_defaults(const tv::SoundSet& overrides = {});
tv::SoundSet node_sound_leaves_defaults(const tv::SoundSet& overrides = {});
tv::SoundSet node_sound_glass_defaults(const tv::SoundSet& overrides = {});

// after_place_node of leaves: a player-placed leaf gets state byte 1, which leaf decay skips.
bool after_place_leaves(tv::Server&, tv::Pos, tv::Player* placer, tv::ItemStack&, const tv::PointedThing&);
// Digs the same plant standing in the column above `pos`, on behalf of the same digger.
void dig_up(tv::Server&, tv::Pos pos, const tv::Node& node, tv::Player* digger);

// Form members that later packages replace for a running server (the inventory screens
// package puts its own furnace and chest forms here). The base furnace reads the two
// furnace members each time it writes its form.
struct Forms {
    std::string furnace_inactive_formspec;
    std::function<std::string(tv::Server&, tv::Pos, double percent)> get_furnace_active_formspec;
    std::string chest_formspec;
    std::function<std::string(tv::Server&, tv::Pos)> get_locked_chest_formspec;
};
Forms& forms(tv::Server&);

// The base furnace's own forms.
std::string furnace_inactive_form();
std::string furnace_active_form(double percent);

// Player model service.
struct PlayerModel {
    double animation_speed = 30;
    std::vector<std::string> textures;                       // skin, armor, wielded item
    std::map<std::string, tv::Animation> animations;          // named frame ranges
};
void player_register_model(tv::Server&, const std::string& file, PlayerModel model);
void player_set_model(tv::Server&, tv::Player&, const std::string& file);
void player_set_textures(tv::Server&, tv::Player&, const std::vector<std::string>& textures);
const PlayerModel* player_model(tv::Server&, const std::string& file);

// World generation. Each registers its table, in table order; members of the package so
// that other packages can register the same content under another map generator.
void register_ores(tv::Server&);
void register_biomes(tv::Server&);  // clears every biome registered so far first
void register_mgv6_decorations(tv::Server&);
void register_decorations(tv::Server&);

// A nyan cat: the head at pos facing `facedir` (0..3, anything else is 0), then `length`
// rainbow nodes leaving it towards its back (0 +z, 1 +x, 2 -z, 3 -x).
void make_nyancat(tv::Server&, tv::Pos pos, int facedir, int length);
// The chunk hook that buries rare nyan cats between y -31000 and -32.
void generate_nyancats(tv::Server&, tv::Pos minp, tv::Pos maxp, uint64_t seed);
// The old ore placer for chunk hooks: clusters of `name` replacing `wherein` inside the
// chunk's part of the height window. Logs a deprecation warning on every call.
void generate_ore(tv::Server&, const std::string& name, const std::string& wherein, tv::Pos minp, tv::Pos maxp,
                  uint64_t seed, double chunks_per_volume, int chunk_size, int ore_per_chunk, int height_min,
                  int height_max);

}  // namespace default_
