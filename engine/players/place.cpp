// Placing, punching, right-clicking and using items as the engine does it.
#include "engine/forms/form_area.h"
#include "engine/players/player_area.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

namespace {

// Whether a new node may replace this one. A position that is not loaded refuses, and so does a
// node without a definition; air passes without a registry lookup.
bool buildable(const Registry& reg, const std::optional<Node>& n) {
    if (!n || n->name == "ignore") return false;
    if (n->name == "air") return true;
    const NodeDef* d = reg.node(n->name);
    return d && d->buildable_to;
}

// Callbacks may make a player leave, so callers ask this again before writing to the inventory.
// Comparing pointers also rejects another Player object that now holds the same name.
bool online(Server& s, Player* p) { return p && s.get_player(p->name()) == p; }

// The direction from an attached node to what holds it.
Pos support_dir(const NodeDef& def, uint8_t param2) {
    // The low three bits of param2 carry the direction; the mask drops the higher ones. Nodes of
    // other kinds are held by the node below.
    if (def.paramtype2 == "wallmounted" || def.paramtype2 == "colorwallmounted")
        return wallmounted_to_dir(param2 & 7);
    return {0, -1, 0};
}

}  // namespace

// Returns the stack the caller should keep. Each refusal comes before an item is taken, so it
// hands the stack back whole and leaves its reason in place_refusal. Without a placer the
// protection check, the facing by look direction and the log line are skipped.
ItemStack Server::item_place_node(ItemStack stack, Player* placer, const PointedThing& pt, std::optional<uint8_t> param2) {
    auto& area = player_area(*this);
    auto refuse = [&](const std::string& why) {
        area.place_refusal = why;
        return stack;
    };
    const NodeDef* def = registry_.node(stack.name);
    if (!def || stack.empty() || !pt.is_node()) return refuse("nothing to place");
    auto under = get_node_or_null(pt.under);
    if (!under || under->name == "ignore") return refuse("position " + pos_to_string(pt.under) + " is not loaded");
    // A pointed node that gives way, such as one with buildable_to, is replaced itself; otherwise
    // the new node goes against the pointed face, where room must be checked separately.
    Pos place_to = buildable(registry_, under) ? pt.under : pt.above;
    if (place_to != pt.under && !buildable(registry_, get_node_or_null(place_to)))
        return refuse("no room for " + def->name + " at " + pos_to_string(place_to));
    if (placer && is_protected(place_to, placer->name())) {
        record_protection_violation(place_to, placer->name());
        return refuse(pos_to_string(place_to) + " is protected; " + placer->name() + " cannot place there");
    }
    // Read before set_node overwrites it, because the on_placenode callbacks receive the node that
    // was there.
    Node oldnode = get_node(place_to);
    Node newnode(def->name);
    if (param2) {
        newnode.param2 = *param2;
    } else if (def->paramtype2 == "wallmounted" || def->paramtype2 == "colorwallmounted") {
        // The vector runs from the new node towards the one it hangs on: with under at (0,0,0) and
        // above at (0,1,0) it is (0,-1,0), straight down.
        newnode.param2 = uint8_t(dir_to_wallmounted(to_vec(pt.under - pt.above)));
    } else if ((def->paramtype2 == "facedir" || def->paramtype2 == "colorfacedir") && placer) {
        newnode.param2 = uint8_t(dir_to_facedir(placer->look_dir()));
    }
    // Must follow the choice of param2, since support_dir reads the direction from it. The holder
    // has to be loaded, registered and walkable.
    if (get_group(def->groups, "attached_node") > 0) {
        auto holder = get_node_or_null(place_to + support_dir(*def, newnode.param2));
        const NodeDef* hd = holder ? registry_.node(holder->name) : nullptr;
        if (!hd || !hd->walkable) return refuse(def->name + " needs something to hang on at " + pos_to_string(place_to));
    }
    if (!set_node(place_to, newnode)) return refuse("position " + pos_to_string(place_to) + " is not loaded");
    if (placer)
        log(LogLevel::action, placer->name() + " places node " + newnode.name + " at " + pos_to_string(place_to));
    player_area(*this).last_placed = std::make_pair(place_to, newnode);

    // One item is used up unless a callback returns true. A true result does not stop the
    // remaining callbacks from running. after_place_node works on a copy, so what it does to the
    // stack is lost.
    bool take = true;
    if (def->after_place_node) {
        ItemStack copy = stack;
        if (def->after_place_node(*this, place_to, placer, copy, pt)) take = false;
    }
    for (auto& fn : in->sched->on_placenode)
        if (fn(*this, place_to, newnode, placer, oldnode, stack, pt)) take = false;
    if (take) stack.take_item(1);
    check_for_falling(place_to);
    return stack;
}

ItemStack Server::item_place(ItemStack stack, Player* placer, const PointedThing& pt) {
    // A node's own right-click handler goes before placement; sneaking skips it, so that one can
    // build against such a node. A handler that returns nothing leaves the stack as it was.
    if (pt.is_node() && placer && !placer->controls().sneak) {
        if (auto n = get_node_or_null(pt.under)) {
            const NodeDef* d = registry_.node(n->name);
            if (d && d->on_rightclick) {
                auto kept = d->on_rightclick(*this, pt.under, *n, placer, stack, pt);
                return kept ? *kept : stack;
            }
        }
    }
    if (registry_.node(stack.name)) return item_place_node(stack, placer, pt);
    // An empty hand right-clicking a node tries no placement.
    if (!stack.empty()) player_area(*this).place_refusal = stack.name + " cannot be placed";
    return stack;
}

void Server::place_item(Player& p, const PointedThing& pt) {
    if (!may_interact(&p)) return;
    if (pt.type == PointedThing::Type::object) {
        // A pointed object takes the click entirely: the wielded item's handlers are not tried,
        // even when the object is gone or is the player.
        if (Object* o = get_object(pt.object_id); o && o != &p) rightclick_object(*o, &p);
        return;
    }
    ItemStack stack = p.wielded_item();
    const ItemDef* def = registry_.item(stack.empty() ? "" : stack.name);
    std::optional<ItemStack> result;
    if (pt.type == PointedThing::Type::nothing) {
        if (def && def->on_secondary_use) result = def->on_secondary_use(*this, stack, &p, pt);
    } else if (def && def->on_place) {
        result = def->on_place(*this, stack, &p, pt);
    } else {
        result = item_place(stack, &p, pt);
    }
    // An empty result means the slot stays as the handler left it. The online check is needed
    // because the handler may have removed the player.
    if (result && online(*this, &p)) p.set_wielded_item(*result);
}

void Server::punch_node(Pos p, Player* puncher) {
    auto n = get_node_or_null(p);
    if (!n || n->name == "ignore") return;
    // The caller passes no face, so the top one is assumed: above is the position one higher than
    // p.
    PointedThing pt = PointedThing::node(p, p + Pos{0, 1, 0});
    const NodeDef* def = registry_.node(n->name);
    // The definition's handler runs before the registered ones. All of them get the node as read
    // at the start, even if an earlier one has changed the map.
    if (def && def->on_punch) def->on_punch(*this, p, *n, puncher, pt);
    for (auto& fn : in->sched->on_punchnode) fn(*this, p, *n, puncher, pt);
}

void Server::rightclick_node(Pos p, Player& clicker, const PointedThing& pt) {
    if (!may_interact(&clicker)) return;
    auto n = get_node_or_null(p);
    if (!n || n->name == "ignore") return;
    if (!clicker.controls().sneak) {
        // The order decides who gets the click: a form shown for the node ends it, then the node's
        // handler, and only then does the wielded item get its turn in place_item. Sneaking goes
        // straight to the item.
        if (show_node_formspec(*this, clicker, p)) return;
        const NodeDef* def = registry_.node(n->name);
        if (def && def->on_rightclick) {
            auto kept = def->on_rightclick(*this, p, *n, &clicker, clicker.wielded_item(), pt);
            if (kept && online(*this, &clicker)) clicker.set_wielded_item(*kept);
            return;
        }
    }
    place_item(clicker, pt);
}

// Liquids are pointed at only by items with liquids_pointable; other nodes unless they
// are not pointable. What cannot be pointed at gives the empty pointed thing.
void Server::use_item(Player& p, const PointedThing& pt) {
    if (!may_interact(&p)) return;
    ItemStack stack = p.wielded_item();
    const ItemDef* def = registry_.item(stack.empty() ? "" : stack.name);
    PointedThing target = pt;
    if (target.is_node()) {
        auto n = get_node_or_null(target.under);
        const NodeDef* nd = n ? registry_.node(n->name) : nullptr;
        bool pointable = nd && (nd->is_liquid() ? def && def->liquids_pointable : nd->pointable);
        if (!pointable) target = PointedThing();
    }
    // An item with on_use replaces the punch altogether, also when it returns nothing; in that
    // case the slot is not written.
    if (def && def->on_use) {
        auto kept = def->on_use(*this, stack, &p, target);
        if (kept && online(*this, &p)) p.set_wielded_item(*kept);
        return;
    }
    if (target.is_node()) {
        punch_node(target.under, &p);
    } else if (target.type == PointedThing::Type::object) {
        if (Object* o = get_object(target.object_id); o && o != &p) punch_with_wielded(*this, p, *o);
    }
}

ItemUseFn Server::item_eat(int hp_change, std::string replace_with) {
    // Both values are captured by copy, so the function can be stored in an item definition and
    // called long after item_eat has returned.
    return [hp_change, replace_with](Server& s, ItemStack stack, Player* user, const PointedThing&) {
        return s.do_item_eat(hp_change, replace_with, stack, user);
    };
}

// The eaten stack goes back into the wielded slot before the HP change, so that whatever
// a death handler does with the inventory, the returned stack is what the slot holds.
std::optional<ItemStack> Server::do_item_eat(int hp_change, const std::string& replace_with, ItemStack stack, Player* user) {
    if (!user || stack.empty() || !online(*this, user)) return std::nullopt;
    // Compared before an item is taken off, while the two can still be equal. If the stack is not
    // the one in hand, the slot is left alone and the caller just gets the reduced stack.
    bool wielded = user->wielded_item() == stack;
    std::string eaten = stack.name;
    stack.take_item(1);
    ItemStack replacement = ItemStack::from_string(replace_with);
    if (!replacement.empty()) {
        // Eating the last item turns the stack into the replacement. With 5 held, 4 stay in the
        // stack and the replacement goes to "main"; what does not fit there is dropped at the
        // player's position.
        if (stack.empty()) {
            stack = replacement;
        } else {
            ItemStack left = user->inventory().add_item("main", replacement);
            if (!left.empty()) add_item(user->pos(), left);
        }
    }
    log(LogLevel::action, user->name() + " eats " + eaten);
    if (!wielded) {
        if (hp_change != 0) set_hp(*user, user->hp() + hp_change, {"eat", nullptr, ""});
        return stack;
    }
    user->set_wielded_item(stack);
    if (hp_change != 0) set_hp(*user, user->hp() + hp_change, {"eat", nullptr, ""});
    // If the HP change led to the player leaving, the empty result tells use_item to write
    // nothing.
    if (!online(*this, user)) return std::nullopt;
    return user->wielded_item();
}

// Trunks and the like lie along the axis of the face they are placed on.
ItemUseFn Server::rotate_and_place() {
    return [](Server& s, ItemStack stack, Player* placer, const PointedThing& pt) -> std::optional<ItemStack> {
        if (!pt.is_node()) return std::nullopt;
        if (placer && !placer->controls().sneak) {
            if (auto n = s.get_node_or_null(pt.under)) {
                const NodeDef* d = s.registry().node(n->name);
                // The handler's result is passed on as it is: an empty one stays empty, whereas
                // item_place would put the unchanged stack in its place.
                if (d && d->on_rightclick) return d->on_rightclick(s, pt.under, *n, placer, stack, pt);
            }
        }
        // Points out of the clicked face. With under at (0,0,0) and above at (0,0,1) it is
        // (0,0,1), which gives param2 4.
        Pos face = pt.above - pt.under;
        uint8_t param2 = 0;          // on the floor: upright
        if (face.y < 0) param2 = 20;          // under a ceiling: upside down
        else if (face.z > 0) param2 = 4;      // axis +z
        else if (face.z < 0) param2 = 8;      // axis -z
        else if (face.x > 0) param2 = 12;     // axis +x
        else if (face.x < 0) param2 = 16;     // axis -x
        // Passing param2 explicitly overrides the direction item_place_node would otherwise derive
        // from the face or the placer's look; its other checks still apply.
        return s.item_place_node(stack, placer, pt, param2);
    };
}

}  // namespace tv
