/*
 * Lets buckets pick up and pour out liquids. A table kept in the server's state maps node names to
 * liquid records: register_liquid fills it and creates the filled bucket's item, and using an
 * empty bucket looks up the pointed node in it. Placing a filled bucket doesn't need the table, as
 * its callback carries the source's name. Both directions ask check_protection before they change
 * the world or hand out an item.
 */
#include "games/terravox_game/mods/bucket/init.h"
#include <cmath>
#include "games/terravox_game/mods/default/init.h"

namespace bucket {

namespace {

struct State {
    // Each liquid is entered twice, under its source name and under its flowing name, with the
    // same record.
    std::map<std::string, Liquid> liquids;
};

const tv::NodeDef* node_def(tv::Server& s, const std::optional<tv::Node>& n) {
    return n ? s.registry().node(n->name) : nullptr;
}

bool buildable_to(tv::Server& s, const std::optional<tv::Node>& n) {
    // No node and "ignore" both count as not buildable, so nothing is poured where the map is
    // unknown.
    if (!n || n->name == "ignore") return false;
    const tv::NodeDef* d = node_def(s, n);
    return d && d->buildable_to;
}

// Gives the stack that replaces the one in hand, or no value when nothing was taken. The liquid is
// removed last, after every refusal has had its chance.
std::optional<tv::ItemStack> take_liquid(tv::Server& s, tv::ItemStack stack, tv::Player* user, const tv::PointedThing& pt) {
    if (!pt.is_node() || !user) return std::nullopt;
    auto node = s.get_node_or_null(pt.under);
    if (!node) return std::nullopt;
    const auto& all = liquids(s);
    auto it = all.find(node->name);
    // Flowing liquid is in the table too, so the last test is what rejects it: for
    // default:water_flowing the record's source is default:water_source. A liquid registered
    // without an item can't be taken either.
    if (it == all.end() || !it->second.itemname || node->name != it->second.source) return std::nullopt;
    const Liquid& liquid = it->second;
    if (check_protection(s, pt.under, user->name(), "take " + node->name)) return std::nullopt;

    tv::ItemStack filled(*liquid.itemname);
    tv::ItemStack result;
    int n = stack.count;
    // A single bucket turns into the filled one in hand. From a stack of 5, one filled bucket goes
    // to the main list, or to the ground if there is no room, and 4 empty ones stay in hand.
    if (n <= 1) {
        result = filled;
    } else {
        tv::Inventory& inv = user->inventory();
        if (inv.room_for_item("main", filled)) {
            inv.add_item("main", filled);
        } else {
            tv::Vec3 p = user->pos();
            // Rounds the height to the nearest whole node: 1.4 gives 1 and 1.5 gives 2.
            p.y = std::floor(p.y + 0.5);
            s.add_item(p, filled);
        }
        result = tv::ItemStack("bucket:bucket_empty", n - 1);
    }
    s.remove_node(pt.under);
    return result;
}

std::optional<tv::ItemStack> pour(tv::Server& s, const std::string& source, tv::ItemStack stack, tv::Player* user,
                                  const tv::PointedThing& pt) {
    if (!pt.is_node()) return std::nullopt;
    auto node = s.get_node_or_null(pt.under);
    if (!node) return std::nullopt;
    const tv::NodeDef* def = node_def(s, node);
    // A node with its own right-click action gets the click before any pouring, unless the user
    // sneaks. If that action returns no stack, the bucket stays as it was.
    if (def && def->on_rightclick && user && !user->controls().sneak) {
        auto kept = def->on_rightclick(s, pt.under, *node, user, stack, pt);
        return kept ? *kept : stack;
    }
    tv::Pos target;
    // The pointed node itself is replaced if it gives way to building; otherwise the cell in front
    // of the pointed face is tried.
    if (buildable_to(s, node)) {
        target = pt.under;
    } else if (buildable_to(s, s.get_node_or_null(pt.above))) {
        target = pt.above;
    } else {
        return std::nullopt;
    }
    if (check_protection(s, target, user ? user->name() : "", "place " + source)) return std::nullopt;
    s.set_node(target, tv::Node(source));
    // One empty bucket can replace the whole stack because filled buckets have a stack_max of 1.
    return tv::ItemStack("bucket:bucket_empty");
}

}  // namespace

const std::map<std::string, Liquid>& liquids(tv::Server& s) { return s.state<State>().liquids; }

// True means refused: the attempt is logged and recorded, and the caller must stop. An empty name,
// as when pour has no user, is logged as "A mod".
bool check_protection(tv::Server& s, tv::Pos pos, const std::string& name, const std::string& text) {
    if (!s.is_protected(pos, name)) return false;
    s.log(tv::LogLevel::action, (name.empty() ? "A mod" : name) + " tried to " + text + " at protected position " +
                                    tv::pos_to_string(pos) + " with a bucket");
    s.record_protection_violation(pos, name);
    return true;
}

void register_liquid(tv::Server& s, const std::string& source, const std::string& flowing,
                     const std::optional<std::string>& itemname, const std::string& inventory_image,
                     const std::string& name) {
    Liquid record{source, flowing, itemname};
    auto& all = s.state<State>().liquids;
    all[source] = record;
    all[flowing] = record;
    // Without an item name the liquid is still listed in liquids(), but no filled bucket exists
    // for it.
    if (!itemname) return;
    tv::ItemDef d;
    d.name = *itemname;
    d.type = tv::ItemType::craft;
    d.description = name;
    d.inventory_image = inventory_image;
    d.stack_max = 1;
    d.liquids_pointable = true;
    // The source name is copied into the callback, which runs long after this call has returned.
    d.on_place = [source](tv::Server& s, tv::ItemStack stack, tv::Player* user, const tv::PointedThing& pt) {
        return pour(s, source, std::move(stack), user, pt);
    };
    s.registry().register_craftitem(std::move(d));
}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "bucket";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.init = [](tv::Server& server) {
        auto& reg = server.registry();
        reg.register_alias("bucket", "bucket:bucket_empty");
        reg.register_alias("bucket_water", "bucket:bucket_water");
        reg.register_alias("bucket_lava", "bucket:bucket_lava");

        tv::CraftRecipe r;
        r.output = "bucket:bucket_empty 1";
        r.recipe = {{"default:steel_ingot", "", "default:steel_ingot"}, {"", "default:steel_ingot", ""}};
        reg.register_craft(std::move(r));

        tv::ItemDef empty;
        empty.name = "bucket:bucket_empty";
        empty.type = tv::ItemType::craft;
        empty.description = "Empty Bucket";
        empty.inventory_image = "bucket.png";
        empty.stack_max = 99;
        // Lets the pointer stop at liquids; otherwise it would pass through them and take_liquid
        // would not get the source as its node under.
        empty.liquids_pointable = true;
        empty.on_use = take_liquid;
        reg.register_craftitem(std::move(empty));

        register_liquid(server, "default:water_source", "default:water_flowing", "bucket:bucket_water",
                        "bucket_water.png", "Water Bucket");
        register_liquid(server, "default:lava_source", "default:lava_flowing", "bucket:bucket_lava",
                        "bucket_lava.png", "Lava Bucket");

        tv::CraftRecipe fuel;
        fuel.type = tv::CraftRecipe::Type::fuel;
        fuel.items = {"bucket:bucket_lava"};
        fuel.burntime = 60;
        // Burning the lava bucket gives the empty bucket back.
        fuel.replacements = {{"bucket:bucket_lava", "bucket:bucket_empty"}};
        reg.register_craft(std::move(fuel));
    };
    return def;
}

}  // namespace bucket
