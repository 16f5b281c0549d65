#pragma once
// The storage area of a running Server: its two databases and the blocks it must not
// write over.
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/map/storage.h"

namespace tv {

struct StorageArea {
    std::unique_ptr<MapDatabase> map_db;
    std::unique_ptr<PlayerDatabase> player_db;
    std::string map_path, player_path;   // player_path: an older world's own player file
    // Blocks whose stored bytes failed to load. They stay unloaded from storage and are
    // never saved over in this run, so the stored bytes survive for repair; whatever the
    // map holds there meanwhile (nothing, or a generated stand-in) lives in memory only.
    std::unordered_set<Pos, PosHash> damaged;
    bool in_batch = false;
    // Records of players who left while a save failed: written at every save point until
    // one succeeds, and read in place of the stored record meanwhile.
    std::map<std::string, PlayerRecord> unsaved_players;
};

void destroy_area(StorageArea*);

}  // namespace tv
