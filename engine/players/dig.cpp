// Digging as the engine does it: dig times from tool capabilities or the hand, drops from
// drop tables, tool wear, after_dig_node and the node-dug callbacks.
#include <cmath>
#include "engine/players/player_area.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

namespace {

// The hand digs soft things slowly and never wears; a package's "" item replaces it.
ToolCapabilities make_default_hand() {
    // Each table maps a group's rating to a dig time. A rating left out cannot be dug through that
    // group: crumbly 1 is missing here, so a node whose sole group is crumbly 1 resists the hand.
    ToolCapabilities c;
    c.full_punch_interval = 0.9;
    c.max_drop_level = 0;
    c.groupcaps["crumbly"] = GroupCap{{{2, 3.0}, {3, 0.7}}, 0, 1};
    c.groupcaps["snappy"] = GroupCap{{{3, 0.4}}, 0, 1};
    c.groupcaps["oddly_breakable_by_hand"] = GroupCap{{{1, 3.5}, {2, 2.0}, {3, 0.7}}, 0, 1};
    c.damage_groups["fleshy"] = 1;
    return c;
}

// "~pick" matches a tool whose name contains "pick"; without the tilde the whole name must be
// equal. An empty pattern matches the empty hand, and "~" alone matches whatever is held.
bool tool_matches(const std::string& pattern, const std::string& toolname) {
    if (!pattern.empty() && pattern[0] == '~') return toolname.find(pattern.substr(1)) != std::string::npos;
    return pattern == toolname;
}

}  // namespace

// The "" item comes first, then the set from set_hand_capabilities, then the built-in hand. The
// result is a reference to the stored object, and dig_params_with relies on that.
const ToolCapabilities& hand_capabilities(Server& s) {
    static const ToolCapabilities default_hand = make_default_hand();
    const ItemDef* hand = s.registry().item("");
    if (hand && hand->tool_capabilities) return *hand->tool_capabilities;
    auto& set = player_area(s).hand;
    return set ? *set : default_hand;
}

void set_hand_capabilities(Server& s, ToolCapabilities caps) { player_area(s).hand = std::move(caps); }

// An item without capabilities of its own, or an unknown one, digs like the hand and returns the
// very object hand_capabilities gives.
const ToolCapabilities& capabilities_of(Server& s, const ItemStack& stack) {
    const ItemDef* def = stack.empty() ? nullptr : s.registry().item(stack.name);
    return def && def->tool_capabilities ? *def->tool_capabilities : hand_capabilities(s);
}

DigParams get_dig_params(const Groups& groups, const ToolCapabilities& caps) {
    switch (get_group(groups, "dig_immediate")) {
        case 2: return {true, 0.5, 0, "dig_immediate"};
        case 3: return {true, 0.0, 0, "dig_immediate"};
        default: break;
    }
    int level = get_group(groups, "level");
    DigParams best;
    for (auto& [group, cap] : caps.groupcaps) {
        int rating = get_group(groups, group);
        if (rating <= 0) continue;
        int leveldiff = cap.maxlevel - level;
        // A node of a higher level than the cap allows cannot be dug through this group.
        if (leveldiff < 0) continue;
        auto t = cap.times.find(rating);
        if (t == cap.times.end()) continue;
        double time = t->second;
        // A difference of 0 must not divide, and 1 would change nothing. With maxlevel 3 and a
        // node of level 1, a time of 3.0 becomes 1.5.
        if (leveldiff > 1) time /= leveldiff;
        // On equal times the group met first stays, and its wear with it.
        if (best.diggable && time >= best.time) continue;
        best.diggable = true;
        best.time = time;
        best.main_group = group;
        // Each level of difference makes the tool last three times as long: 20 uses at a
        // difference of 1 cost WEAR_MAX / 60 per dig. The minimum of 1 keeps rounding from making
        // a long-lived tool wear-free; 0 uses means no wear.
        best.wear = cap.uses > 0
            ? std::max(1, int(WEAR_MAX / (cap.uses * std::pow(3.0, leveldiff)))) : 0;
    }
    return best;
}

DigParams dig_params_with(Server& s, const Groups& groups, const ItemStack& stack) {
    const ToolCapabilities& own = capabilities_of(s, stack);
    DigParams dp = get_dig_params(groups, own);
    const ToolCapabilities& hand = hand_capabilities(s);
    // Equal addresses mean that the tool already digs as the hand, so a second try would give the
    // same answer.
    if (dp.diggable || &own == &hand) return dp;
    dp = get_dig_params(groups, hand);
    // The hand did the digging here, so the held tool must not pay for it.
    dp.wear = 0;
    return dp;
}

// An unknown node drops nothing, and one without a drop setting drops itself. Tables may draw
// random numbers, so two calls for the same node can differ.
std::vector<ItemStack> Server::get_node_drops(const Node& node, const std::string& toolname) {
    const NodeDef* def = registry_.node(node.name);
    if (!def) return {};
    if (!def->drop) return {ItemStack(def->name)};
    const Drop& drop = *def->drop;
    std::vector<ItemStack> out;
    auto add = [&](const std::string& text) {
        ItemStack s = ItemStack::from_string(text);
        if (!s.empty()) out.push_back(std::move(s));
    };
    if (!drop.is_table) {
        add(drop.item);
        return out;
    }
    // This counts table entries, not items: one entry may add several. With max_items set, earlier
    // entries are favoured, as the loop stops once enough have passed.
    int got = 0;
    for (auto& entry : drop.items) {
        if (!entry.tools.empty()) {
            bool ok = false;
            for (auto& t : entry.tools) ok = ok || tool_matches(t, toolname);
            if (!ok) continue;
        }
        // Rarity 4 passes one time in four; 1 or less passes without drawing a random number.
        if (entry.rarity > 1 && rng_.range(1, entry.rarity) != 1) continue;
        for (auto& item : entry.items) add(item);
        ++got;
        if (drop.max_items > 0 && got >= drop.max_items) break;
    }
    return out;
}

void default_handle_node_drops(Server& s, Pos p, const std::vector<ItemStack>& drops, Player* digger) {
    // The digger must be the very object registered under its name; otherwise the drops go to the
    // ground and not into its inventory.
    bool to_player = digger && s.get_player(digger->name()) == digger;
    for (const ItemStack& d : drops) {
        ItemStack left = to_player ? digger->inventory().add_item("main", d) : d;
        if (!left.empty()) s.add_item(to_vec(p), left);
    }
}

bool Server::dig_node(Pos p, Player* digger) {
    auto node = get_node_or_null(p);
    if (!node || node->name == "ignore" || node->name == "air") return false;
    const NodeDef* def = registry_.node(node->name);
    if (digger && !may_interact(digger)) return false;
    if (digger && def && !dig_params_with(*this, def->groups, digger->wielded_item()).diggable)
        return false;
    // A node's own on_dig takes the place of node_dig, including its protection check, drops and
    // wear; it has to call node_dig itself if it wants them.
    if (def && def->on_dig) return def->on_dig(*this, p, *node, digger);
    return node_dig(p, *node, digger);
}

// Refusals come first, so a failed dig changes neither the node nor the tool. The drops are then
// handed out while the node still stands, and the callbacks run after it is gone.
bool Server::node_dig(Pos p, const Node& node, Player* digger) {
    const NodeDef* def = registry_.node(node.name);
    if (def && !def->diggable) return false;
    if (def && def->can_dig && !def->can_dig(*this, p, digger)) return false;
    if (digger && is_protected(p, digger->name())) {
        record_protection_violation(p, digger->name());
        return false;
    }
    if (digger) log(LogLevel::action, digger->name() + " digs " + node.name + " at " + pos_to_string(p));

    ItemStack wielded = digger ? digger->wielded_item() : ItemStack();
    // Worked out before wear is applied, so the drops depend on the tool that did the digging.
    std::vector<ItemStack> drops = get_node_drops(node, wielded.name);
    if (digger && def) {
        const ItemDef* tool = registry_.item(wielded.name);
        DigParams dp = dig_params_with(*this, def->groups, wielded);
        if (tool && tool->type == ItemType::tool && dp.wear > 0) {
            wielded.add_wear(dp.wear);
            digger->set_wielded_item(wielded);
        }
    }
    if (handle_node_drops) handle_node_drops(*this, p, drops, digger);
    else default_handle_node_drops(*this, p, drops, digger);

    MetaTable oldmeta;
    // Copied while the node stands, so after_dig_node can still read metadata that the removal may
    // discard.
    if (const MetaTable* m = map_.meta(p)) oldmeta = *m;
    remove_node(p);
    if (def && def->after_dig_node) def->after_dig_node(*this, p, node, oldmeta, digger);
    for (auto& fn : in->sched->on_dignode) fn(*this, p, node, digger);
    // Last, so that it sees what the callbacks left at this place.
    check_for_falling(p);
    return true;
}

}  // namespace tv
