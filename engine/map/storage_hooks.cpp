// Placeholder until storage lands: nothing is stored.
#include "engine/server/internals.h"
namespace tv {
bool storage_open(Server&, std::string*) { return true; }
std::unique_ptr<MapBlock> storage_load_block(Server&, Pos) { return nullptr; }
void storage_save_block(Server&, MapBlock&) {}
void storage_begin(Server&) {}
bool storage_commit(Server&) { return true; }
void storage_close(Server&) {}
std::optional<PlayerRecord> storage_load_player(Server&, const std::string&) { return std::nullopt; }
bool storage_save_player(Server&, const PlayerRecord&) { return true; }
}  // namespace tv
