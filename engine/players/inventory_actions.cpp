// Inventory locations and the moves players make between player, node and detached
// inventories, with the allow and on callbacks of each side.
#include <algorithm>
#include "engine/players/player_area.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

// Names inventories as text, finds them, and moves stacks between them. An InvLocation resolves
// through Server::get_inventory to a player's, a node's or a detached inventory.
// do_inventory_action_checked carries a move through in a fixed order: reach and slots are
// checked, the allow callbacks may lower the count, the slots are read again and written, then the
// on callbacks hear of the result. A move within one inventory asks the move callbacks; one
// between two asks take on the source and put on the target.
std::optional<InvLocation> InvLocation::parse(const std::string& text, const std::string& current_player) {
    InvLocation loc;
    auto after = [&](const std::string& prefix) -> std::optional<std::string> {
        // rfind from position 0 matches only at the start of the text, so "xplayer:a" is not a
        // player.
        if (text.rfind(prefix, 0) != 0) return std::nullopt;
        return text.substr(prefix.size());
    };
    if (text == "current_player") {
        if (current_player.empty()) return std::nullopt;
        loc.type = Type::player;
        loc.name = current_player;
    } else if (auto n = after("player:")) {
        if (n->empty()) return std::nullopt;
        loc.type = Type::player;
        loc.name = *n;
    } else if (auto d = after("detached:")) {
        if (d->empty()) return std::nullopt;
        loc.type = Type::detached;
        loc.name = *d;
    } else if (auto c = after("nodemeta:")) {
        int x, y, z;
        char tail;
        // The fourth conversion catches trailing text: "1,2,3" converts 3 values and passes,
        // "1,2,3x" converts 4 and "1,2" only 2, and both are refused.
        if (std::sscanf(c->c_str(), "%d,%d,%d%c", &x, &y, &z, &tail) != 3) return std::nullopt;
        loc.type = Type::node;
        loc.pos = {x, y, z};
    } else {
        return std::nullopt;
    }
    return loc;
}

// Gives back the form parse reads, except for an undefined location, whose text parse rejects.
std::string InvLocation::to_string() const {
    switch (type) {
        case Type::player: return "player:" + name;
        case Type::detached: return "detached:" + name;
        case Type::node: return "nodemeta:" + std::to_string(pos.x) + "," + std::to_string(pos.y) + "," + std::to_string(pos.z);
        default: return "undefined";
    }
}

Inventory* Server::get_inventory(const InvLocation& loc) {
    switch (loc.type) {
        case InvLocation::Type::player: {
            Player* p = get_player(loc.name);
            return p ? &p->inventory() : nullptr;
        }
        case InvLocation::Type::node: {
            // The position is tested for being loaded before its metadata is asked for; a node
            // without metadata has no inventory to return.
            MetaTable* m = map_.is_loaded(loc.pos) ? map_.meta(loc.pos) : nullptr;
            if (!m) return nullptr;
            m->inventory.set_item_lookup(&registry_);
            return &m->inventory;
        }
        case InvLocation::Type::detached: return get_detached_inventory(loc.name);
        default: return nullptr;
    }
}

Inventory& Server::create_detached_inventory(const std::string& name, DetachedInventoryCallbacks cb, const std::string& only_player) {
    // Using a name again replaces the contents, callbacks and owner of the inventory already
    // stored under it.
    auto& d = player_area(*this).detached[name];
    d.inventory = Inventory(&registry_);
    d.callbacks = std::move(cb);
    d.only_player = only_player;
    return d.inventory;
}

Inventory* Server::get_detached_inventory(const std::string& name) {
    auto& detached = player_area(*this).detached;
    auto it = detached.find(name);
    return it == detached.end() ? nullptr : &it->second.inventory;
}

int Server::do_inventory_action(Player& p, const InventoryAction& a) {
    return do_inventory_action_checked(*this, p, a, nullptr);
}

namespace {

// Nodes are told apart by position, the other kinds by name. The result decides whether the move
// callbacks or the take and put callbacks are asked.
bool same_location(const InvLocation& a, const InvLocation& b) {
    if (a.type != b.type) return false;
    if (a.type == InvLocation::Type::node) return a.pos == b.pos;
    return a.name == b.name;
}

// The players' allow callbacks together: any refusal refuses, otherwise the smallest count
// asked for; -1 (an endless take) only when every callback says so.
int allow_player_action(Server& s, Player& p, const std::string& action, const InventoryAction& a, int count) {
    auto& fns = s.in->sched->allow_player_inventory_action;
    if (fns.empty()) return count;
    InventoryAction asked = a;
    asked.count = count;
    int allowed = -1;
    for (auto& fn : fns) {
        int n = fn(s, p, action, asked);
        if (n == 0) return 0;
        // Negative answers do not lower the limit: answers -1 and 4 give 4, answers 5 and 3 give
        // 3, and only negative ones leave -1.
        if (n > 0) allowed = allowed < 0 ? n : std::min(allowed, n);
    }
    return allowed;
}

// One end of a move. It refers to the fields of the action instead of copying them, so the action
// must outlive it. With both pointers null, the player's own callbacks are asked.
struct Side {
    const InvLocation& loc;
    const std::string& list;
    int index;
    const NodeDef* node = nullptr;              // node inventories
    DetachedInventory* detached = nullptr;      // detached inventories
};

// Returns how many items this side permits: 0 refuses, a negative number sets no limit. Without a
// callback the whole stack is permitted.
int allow_take_or_put(Server& s, Player& p, Side& side, Inventory& inv, const ItemStack& stack,
                      bool take, const InventoryAction& a) {
    if (side.node) {
        auto& fn = take ? side.node->allow_metadata_inventory_take : side.node->allow_metadata_inventory_put;
        return fn ? fn(s, side.loc.pos, side.list, side.index, stack, &p) : stack.count;
    }
    if (side.detached) {
        auto& fn = take ? side.detached->callbacks.allow_take : side.detached->callbacks.allow_put;
        return fn ? fn(s, inv, side.list, side.index, stack, &p) : stack.count;
    }
    return allow_player_action(s, p, take ? "take" : "put", a, stack.count);
}

// Follows the same choice of side as allow_take_or_put, so whoever was asked about the move is
// also told of it. The player's callbacks get the action, the others the stack.
void on_take_or_put(Server& s, Player& p, Side& side, Inventory& inv, const ItemStack& stack,
                    bool take, const InventoryAction& a) {
    if (side.node) {
        auto& fn = take ? side.node->on_metadata_inventory_take : side.node->on_metadata_inventory_put;
        if (fn) fn(s, side.loc.pos, side.list, side.index, stack, &p);
    } else if (side.detached) {
        auto& fn = take ? side.detached->callbacks.on_take : side.detached->callbacks.on_put;
        if (fn) fn(s, inv, side.list, side.index, stack, &p);
    } else {
        for (auto& fn : s.in->sched->on_player_inventory_action) fn(s, p, take ? "take" : "put", a);
    }
}

// A node's inventory is changed through a plain pointer, which its block does not notice; without
// this flag the block would not count as changed. Player and detached inventories belong to no
// block.
void mark_dirty(Server& s, const InvLocation& loc) {
    if (loc.type != InvLocation::Type::node) return;
    if (MapBlock* b = s.map().get_block_of(loc.pos)) b->dirty = true;
}

}  // namespace

int do_inventory_action_checked(Server& s, Player& p, const InventoryAction& a, std::string* why) {
    // Each refusal returns 0, so a result of 0 means that no items were moved by this call. The
    // reason is written only if the caller passed a place for it.
    auto refuse = [&](const std::string& w) { if (why) *why = w; return 0; };
    if (!may_interact(&p)) return refuse(p.name() + " does not have the privilege interact");
    auto& area = player_area(s);
    Side from{a.from, a.from_list, a.from_index}, to{a.to, a.to_list, a.to_index};
    for (Side* side : {&from, &to}) {
        const InvLocation& loc = side->loc;
        if (loc.type == InvLocation::Type::player && loc.name != p.name())
            return refuse("cannot reach the inventory of " + loc.name);
        if (loc.type == InvLocation::Type::detached) {
            auto it = area.detached.find(loc.name);
            if (it == area.detached.end()) return refuse("unknown inventory " + loc.to_string());
            // An empty only_player leaves the inventory open to everyone who may interact.
            if (!it->second.only_player.empty() && it->second.only_player != p.name())
                return refuse(loc.to_string() + " belongs to " + it->second.only_player);
            side->detached = &it->second;
        }
        if (loc.type == InvLocation::Type::node) side->node = s.registry().node(s.get_node(loc.pos).name);
    }
    Inventory* fi = s.get_inventory(a.from);
    Inventory* ti = s.get_inventory(a.to);
    if (!fi) return refuse("unknown inventory " + a.from.to_string());
    if (!ti) return refuse("unknown inventory " + a.to.to_string());
    for (auto [inv, loc, list, index] : {std::tuple{fi, &a.from, &a.from_list, a.from_index},
                                         std::tuple{ti, &a.to, &a.to_list, a.to_index}}) {
        if (!inv->has_list(*list)) return refuse("no list " + *list + " in " + loc->to_string());
        // Slots count from 1, so index 0 is refused like one past the end.
        if (index < 1 || index > inv->get_size(*list))
            return refuse("slot " + std::to_string(index) + " out of range for list " + *list +
                          " (1 to " + std::to_string(inv->get_size(*list)) + ")");
    }
    bool same = same_location(a.from, a.to);
    // Caught early, because the code below reads source and target as two separate stacks and
    // writes both.
    if (same && a.from_list == a.to_list && a.from_index == a.to_index) return refuse("the same slot");
    bool own_to = a.to.type == InvLocation::Type::player;
    bool own_from = a.from.type == InvLocation::Type::player;
    auto takes_no_items = [](const std::string& list) { return list == "craftpreview" || list == "craftresult"; };
    if (own_to && takes_no_items(a.to_list)) return refuse("list " + a.to_list + " takes no items");
    if (own_from && a.from_list == "craftpreview") {
        // Taking the preview crafts: the result lands in "craftresult" and goes on from there.
        if (!s.craft(p, 1)) return refuse("nothing to craft");
        InventoryAction rest = a;
        // The second pass starts from "craftresult", not "craftpreview", so it cannot craft again.
        // A count of 0 asks for the whole result, whatever count the caller gave for the preview.
        rest.from_list = "craftresult";
        rest.from_index = 1;
        rest.count = 0;
        return do_inventory_action_checked(s, p, rest, why);
    }

    ItemStack src = fi->get_stack(a.from_list, a.from_index);
    if (src.empty()) return refuse("slot " + std::to_string(a.from_index) + " of " + a.from_list + " is empty");
    // Zero or less means the whole stack; a count above what is there is cut down to it.
    int count = a.count <= 0 ? src.count : std::min(a.count, src.count);
    bool endless = false;
    if (same) {
        int allowed = count;
        if (from.node && from.node->allow_metadata_inventory_move)
            allowed = from.node->allow_metadata_inventory_move(s, a.from.pos, a.from_list, a.from_index, a.to_list, a.to_index, count, &p);
        else if (from.detached && from.detached->callbacks.allow_move)
            allowed = from.detached->callbacks.allow_move(s, *fi, a.from_list, a.from_index, a.to_list, a.to_index, count, &p);
        else if (a.from.type == InvLocation::Type::player)
            allowed = allow_player_action(s, p, "move", a, count);
        if (allowed == 0) return refuse("the move was not allowed");
        // A negative answer leaves the count as it was; a positive one can lower it but not raise
        // it.
        if (allowed > 0) count = std::min(count, allowed);
    } else {
        // The put is asked only about what the take left: of 10 wanted, a take allowing 6 makes
        // the put decide on 6, and if that allows 4, then 4 move.
        int taken = allow_take_or_put(s, p, from, *fi, src.peek_item(count), true, a);
        if (taken == 0) return refuse("the take was not allowed");
        // A negative answer to the take makes the source endless: the target receives its items,
        // but the source slot is not reduced.
        endless = taken < 0;
        if (taken > 0) count = std::min(count, taken);
        int put = allow_take_or_put(s, p, to, *ti, src.peek_item(count), false, a);
        if (put == 0) return refuse("the put was not allowed");
        if (put > 0) count = std::min(count, put);
    }
    // Callbacks may have changed the inventories: read the slots again.
    src = fi->get_stack(a.from_list, a.from_index);
    ItemStack dst = ti->get_stack(a.to_list, a.to_index);
    // A callback may have shrunk the source since the count was agreed, and no more than what is
    // left can move.
    count = std::min(count, src.count);
    if (count <= 0) return refuse("slot " + std::to_string(a.from_index) + " of " + a.from_list + " is empty");
    ItemStack moved = src.peek_item(count);
    if (dst.empty() || dst.same_item(moved)) {
        // Limits the move to the space in the target: with a stack maximum of 99, moving 60 onto
        // 50 of the same item moves 49 and leaves 11 behind.
        int room = dst.empty() ? moved.stack_max(&s.registry()) : dst.free_space(&s.registry());
        count = std::min(count, room);
        if (count <= 0) return refuse("no room in slot " + std::to_string(a.to_index) + " of " + a.to_list);
        // Cut again to the final count, as the on callbacks are given this stack.
        moved = src.peek_item(count);
        if (!endless) {
            src.take_item(count);
            fi->set_stack(a.from_list, a.from_index, src);
        }
        if (dst.empty()) dst = moved;
        else dst.count += count;
        ti->set_stack(a.to_list, a.to_index, dst);
    } else if (same && count == src.count && !(own_from && takes_no_items(a.from_list))) {
        // A swap puts the other stack where this one was: never into a list that takes none.
        fi->set_stack(a.from_list, a.from_index, dst);
        // A swap needs the whole source stack: moving 5 of 10 onto another item is refused, since
        // the 5 left over would still occupy the slot the other stack needs.
        ti->set_stack(a.to_list, a.to_index, src);
    } else {
        return refuse("slot " + std::to_string(a.to_index) + " of " + a.to_list + " holds another item");
    }
    mark_dirty(s, a.from);
    mark_dirty(s, a.to);

    InventoryAction done = a;
    // The on callbacks get the count that really moved, which may be lower than the one requested.
    done.count = count;
    if (same) {
        if (from.node && from.node->on_metadata_inventory_move)
            from.node->on_metadata_inventory_move(s, a.from.pos, a.from_list, a.from_index, a.to_list, a.to_index, count, &p);
        else if (from.detached && from.detached->callbacks.on_move)
            from.detached->callbacks.on_move(s, *fi, a.from_list, a.from_index, a.to_list, a.to_index, count, &p);
        else if (a.from.type == InvLocation::Type::player)
            for (auto& fn : s.in->sched->on_player_inventory_action) fn(s, p, "move", done);
    } else {
        // The source is told before the target, after both slots have been written, so each
        // callback already sees the finished move.
        on_take_or_put(s, p, from, *fi, moved, true, done);
        on_take_or_put(s, p, to, *ti, moved, false, done);
    }
    // The preview depends on the "craft" grid, so a change on either end calls for a new one. The
    // lookup skips it when the name no longer leads to this player after the callbacks.
    if (s.get_player(p.name()) == &p &&
        ((own_from && a.from_list == "craft") || (own_to && a.to_list == "craft")))
        s.update_craft_preview(p);
    return count;
}

}  // namespace tv
