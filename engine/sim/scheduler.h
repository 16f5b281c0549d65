#pragma once
// Step callbacks, delayed calls, periodic node rules and the lists of registered callbacks.
// Every list runs in registration order.
#include <cstdint>
#include <functional>
#include <vector>
#include "engine/server/server.h"

namespace tv {

struct SchedulerArea {
    struct Delayed {
        double due;        // uptime at which it runs
        uint64_t seq;      // registration order breaks ties
        std::function<void(Server&)> fn;
    };
    std::vector<std::function<void(Server&, double)>> globalsteps;
    std::vector<Delayed> delayed;
    uint64_t delayed_seq = 0;
    struct Abm {
        AbmDef def;
        double timer = 0;
        // Content ids that match nodenames / neighbors (1 or 0); rebuilt when new ids are interned.
        std::vector<uint8_t> matches, neighbor_matches;
        size_t ids_seen = 0;
    };
    std::vector<Abm> abms;

    std::vector<std::function<void(Server&)>> on_shutdown;
    std::vector<std::function<bool(Server&)>> on_save;
    std::vector<std::function<void(Server&, Pos, Pos, uint64_t)>> on_generated;
    std::vector<std::function<void(Server&, Player&)>> on_joinplayer, on_newplayer, on_leaveplayer, on_dieplayer;
    std::vector<std::function<bool(Server&, Player&)>> on_respawnplayer;
    std::vector<std::function<bool(Server&, Pos, const Node&, Player*, const Node&, const ItemStack&, const PointedThing&)>> on_placenode;
    std::vector<std::function<void(Server&, Pos, const Node&, Player*)>> on_dignode;
    std::vector<std::function<void(Server&, Pos, const Node&, Player*, const PointedThing&)>> on_punchnode;
    std::vector<std::function<bool(Server&, Player&, const std::string&, const Fields&)>> on_player_receive_fields;
    std::vector<std::function<int(Server&, Player&, int, const HpChangeReason&)>> on_player_hpchange;
    std::vector<std::function<std::optional<ItemStack>(Server&, const ItemStack&, Player&, const std::vector<ItemStack>&)>> on_craft;
    std::vector<std::function<int(Server&, Player&, const std::string&, const InventoryAction&)>> allow_player_inventory_action;
    std::vector<std::function<void(Server&, Player&, const std::string&, const InventoryAction&)>> on_player_inventory_action;
    std::vector<std::function<void(Server&, Pos, const std::string&)>> on_protection_violation;
};

// The scheduler's phases of one server step, in the order Server::step runs them.
void run_globalsteps(Server&, double dtime);
// Runs every delayed call due by now that was registered before `seq_limit`.
void run_delayed_calls(Server&, uint64_t seq_limit);
void run_node_timers(Server&, double dtime);
void run_abms(Server&, double dtime);
// The same rules as run_abms, scanning every node of every block with map lookups: the
// reference the fast scan is tested against (same actions, same order, same random draws).
void run_abms_plain(Server&, double dtime);

}  // namespace tv
