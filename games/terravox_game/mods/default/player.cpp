// The player model service: models known by file name, set on players with their textures.
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

namespace {
// Keeps a table of player models per server and puts one on each player who joins. load_player
// registers character.b3d and then hooks joining; the hook calls player_set_model, which looks the
// model up by file name and gives its textures and stand animation to the player.
struct Models {
    std::map<std::string, PlayerModel> by_file;
};
}  // namespace

void player_register_model(tv::Server& server, const std::string& file, PlayerModel model) {
    server.state<Models>().by_file[file] = std::move(model);
}

const PlayerModel* player_model(tv::Server& server, const std::string& file) {
    auto& models = server.state<Models>().by_file;
    auto it = models.find(file);
    // Points into the map itself: adding other files leaves it valid, while registering the same
    // file again changes what it points to.
    return it == models.end() ? nullptr : &it->second;
}

void player_set_model(tv::Server& server, tv::Player& player, const std::string& file) {
    // Stored even when no such model is registered; textures and animation then stay as they were.
    player.model = file;
    if (const PlayerModel* m = player_model(server, file)) {
        // Textures the player already has win over the model's own.
        if (player.textures.empty()) player.textures = m->textures;
        auto stand = m->animations.find("stand");
        if (stand != m->animations.end()) player.set_animation(stand->second);
    }
}

void player_set_textures(tv::Server&, tv::Player& player, const std::vector<std::string>& textures) {
    player.textures = textures;
}

void load_player(tv::Server& server) {
    PlayerModel character;
    character.animation_speed = 30;
    character.textures = {"character.png"};
    character.animations = {
        {"stand", {0, 79, 30, true}},
        {"lay", {162, 166, 30, true}},
        {"walk", {168, 187, 30, true}},
        {"mine", {189, 198, 30, true}},
        {"walk_mine", {200, 219, 30, true}},
        {"sit", {81, 160, 30, true}},
    };
    player_register_model(server, "character.b3d", std::move(character));
    server.register_on_joinplayer([](tv::Server& s, tv::Player& p) { player_set_model(s, p, "character.b3d"); });
}

}  // namespace default_
