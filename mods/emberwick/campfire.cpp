// Campfires: kindling, embers and burning fires in an open and a contained kind, the fuel
// rules that burn them, and the lighter.
#include <cmath>
#include "engine/core/serialize.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/emberwick/init.h"
#include "mods/emberwick/modules.h"

namespace emberwick {

namespace {

// One campfire kind: the names of its three stages and the numbers that differ between kinds.
// Callbacks keep pointers to these objects, so they have to live as long as the registered nodes
// do.
struct Kind {
    std::string kindling, embers, burning;
    double missing_value;  // stored for a missing counter
    double burn_out;       // seconds embers wait for fuel
    int slots;             // of the embers' fuel list
};

// With both counters missing, either kind stores two equal values, so time < total is false and
// the first pass goes straight to looking for fuel.
const Kind OPEN{"emberwick:kindling", "emberwick:embers", "emberwick:campfire", 5.0, 180, 1};
const Kind CONTAINED{"emberwick:kindling_contained", "emberwick:embers_contained", "emberwick:campfire_contained", 0.0, 190, 4};

// Returns the burn time of what lies in the list, or 0 if the node has no such list; in that case
// result is left as the caller set it.
double fuel_lookup(tv::Server& s, tv::Pos pos, tv::CraftResult* result = nullptr) {
    auto meta = s.get_meta(pos);
    if (!meta.inventory().has_list("fuel")) return 0;
    tv::CraftResult r = s.registry().get_fuel_result(meta.inventory().get_list("fuel"));
    if (result) *result = r;
    return r.time;
}

// What the list no longer holds lies on the ground at the fire.
void drop_items(tv::Server& s, tv::Pos pos, const std::vector<tv::ItemStack>& items) {
    // Empty stacks are skipped, so callers can pass a whole list or a leftover that may be empty.
    for (const tv::ItemStack& it : items)
        if (!it.empty()) s.add_item(tv::to_vec(pos), it);
}

// One pass of the fire, for embers and burning nodes alike. It advances the burn counter, and
// while fuel remains it keeps the node burning. Otherwise it takes the next fuel, or lets a
// burning node sink to embers.
void fuel_rule(tv::Server& s, const Kind& k, tv::Pos pos, const tv::Node& node) {
    auto meta = s.get_meta(pos);
    if (meta.get_string("fuel_totaltime").empty()) meta.set_float("fuel_totaltime", k.missing_value);
    if (meta.get_string("fuel_time").empty()) meta.set_float("fuel_time", k.missing_value);
    double total = meta.get_float("fuel_totaltime");
    double time = meta.get_float("fuel_time");
    if (time < total) {
        // A pass comes about once a second and adds 0.25, so fuel lasts about four times its
        // listed time. With a total of 1, three passes show 25, 50 and 75%, and the fourth reaches
        // 1 and looks for new fuel at once.
        time += 0.25;
        meta.set_float("fuel_time", time);
    }
    if (time < total) {
        s.sound_play({"fire_small", 0.07}, {});
        meta.set_string("infotext", "Campfire active: " + tv::format_number(std::floor(time / total * 100)) + "%");
        // Swapping keeps the metadata, and with it the counters and the fuel list. It also turns
        // embers into a fire on the first pass after fuel was taken.
        s.swap_node(pos, tv::Node(k.burning, node.param2, node.param1));
        s.get_meta(pos).set_string("formspec", burning_formspec());
        return;
    }
    tv::CraftResult fuel;
    double f = fuel_lookup(s, pos, &fuel);
    if (f <= 0) {
        // Embers without fuel must do nothing here. Restarting their timer on each pass would keep
        // them from ever burning out.
        if (node.name == k.burning) {
            meta.set_string("infotext", "Put more wood on the fire!");
            s.swap_node(pos, tv::Node(k.embers, node.param2, node.param1));
            auto m = s.get_meta(pos);
            m.set_string("formspec", embers_formspec());
            // A swap does not run on_construct, so the form and the timer that fresh embers get
            // there are set by hand.
            s.get_node_timer(pos).start(k.burn_out);
        }
        return;
    }
    // This pass just loads the counters and leaves the node's name alone; the next one finds 0.25
    // below the new total and shows the fire.
    meta.set_float("fuel_totaltime", f);
    meta.set_float("fuel_time", 0);
    // The fuel is taken from whichever slot holds it; what it leaves (an emptied bucket)
    // goes back into the list, or beside the fire when the list is full.
    tv::Inventory& inv = meta.inventory();
    // The reduced list goes in before the replacements are added, so a slot that the fuel has just
    // freed can take what it leaves behind.
    inv.set_list("fuel", fuel.decremented);
    for (const tv::ItemStack& left : fuel.replacements) {
        // add_item hands back the part that did not fit; if it all fitted, the rest is empty and
        // nothing is dropped.
        tv::ItemStack rest = inv.add_item("fuel", left);
        drop_items(s, pos, {rest});
    }
}

// Holds what the three stages have in common; each register function then adds its own drop,
// callbacks or tiles.
tv::NodeDef campfire_base(const std::string& name, const std::string& description, const std::string& mesh,
                          const std::string& inv_image, const std::string& wield_image, tv::Groups groups) {
    tv::NodeDef d;
    d.name = name;
    d.description = description;
    d.drawtype = "mesh";
    d.mesh = mesh;
    d.inventory_image = inv_image;
    d.wield_image = wield_image;
    d.paramtype = "light";
    d.walkable = false;
    d.is_ground_content = true;
    tv::NodeBox sel;
    sel.type = "fixed";
    // The box covers the lower half of the node, from y = -0.5 to 0.
    sel.fixed = {{-0.48, -0.5, -0.48, 0.48, 0.0, 0.48}};
    d.selection_box = sel;
    d.groups = std::move(groups);
    d.tiles = {"emberwick_campfire_logs.png"};
    return d;
}

// Tests for items of any sort, not for fuel: something that cannot burn makes fuel_lookup return 0
// but still counts as content here.
bool fuel_empty(tv::Server& s, tv::Pos pos) { return s.get_meta(pos).inventory().is_empty("fuel"); }

void register_kindling(tv::Server& s, const std::string& name, const std::string& description, const std::string& mesh,
                       const std::string& inv_image, tv::Groups groups) {
    tv::NodeDef d = campfire_base(name, description, mesh, inv_image, "emberwick_kindling.png", std::move(groups));
    d.on_construct = [](tv::Server& s, tv::Pos pos) { s.get_meta(pos).inventory().set_size("fuel", 4); };
    // Kindling may always be dug; what an inventory move put in its list is not lost with it.
    d.after_dig_node = [](tv::Server& s, tv::Pos pos, const tv::Node&, const tv::MetaTable& oldmeta, tv::Player*) {
        drop_items(s, pos, oldmeta.inventory.get_list("fuel"));
    };
    s.registry().register_node(std::move(d));
}

void register_embers(tv::Server& s, const Kind& k, const std::string& description, const std::string& mesh,
                     const std::string& image, tv::Groups groups) {
    tv::NodeDef d = campfire_base(k.embers, description, mesh, image, image, std::move(groups));
    d.drop = tv::Drop::of(k.kindling);
    // The callbacks outlive this call, so they capture a pointer to the Kind. That works because k
    // refers to one of the constants above; a temporary would leave it dangling.
    const Kind* kind = &k;
    d.on_construct = [kind](tv::Server& s, tv::Pos pos) {
        auto meta = s.get_meta(pos);
        meta.set_string("formspec", embers_formspec());
        meta.set_string("infotext", "Campfire");
        meta.inventory().set_size("fuel", kind->slots);
        s.get_node_timer(pos).start(kind->burn_out);
    };
    d.after_place_node = [kind](tv::Server& s, tv::Pos pos, tv::Player*, tv::ItemStack&, const tv::PointedThing&) {
        // Starts the wait for fuel afresh, but just for embers whose list is empty.
        if (fuel_lookup(s, pos) <= 0 && fuel_empty(s, pos)) s.get_node_timer(pos).start(kind->burn_out);
        return false;
    };
    d.on_timer = [kind](tv::Server& s, tv::Pos pos, double) {
        s.get_node_timer(pos).stop();
        // Whatever still lies in the list is not lost with the old metadata.
        std::vector<tv::ItemStack> left = s.get_meta(pos).inventory().get_list("fuel");
        s.set_node(pos, tv::Node(kind->kindling, s.get_node(pos).param2));
        drop_items(s, pos, left);
        return false;
    };
    // Embers cannot be dug until their list is empty, so digging has no contents to lose. The
    // burning node follows the same rule.
    d.can_dig = [](tv::Server& s, tv::Pos pos, tv::Player*) { return fuel_empty(s, pos); };
    s.registry().register_node(std::move(d));
}

void register_burning(tv::Server& s, const Kind& k, const std::string& description, const std::string& mesh,
                      const std::string& image, tv::Groups groups, const std::string& drop) {
    tv::NodeDef d = campfire_base(k.burning, description, mesh, image, image, std::move(groups));
    d.tiles = {"fire_basic_flame_animated.png", "emberwick_campfire_logs.png"};
    d.light_source = default_::LIGHT_MAX;
    d.damage_per_second = 1;
    d.drop = tv::Drop::of(drop);
    d.can_dig = [](tv::Server& s, tv::Pos pos, tv::Player*) { return fuel_empty(s, pos); };
    s.registry().register_node(std::move(d));
}

}  // namespace

void load_abms(tv::Server& server) {
    // The loop runs over pointers to the two constants, so the k that each action captures stays
    // valid after the loop ends.
    for (const Kind* k : {&OPEN, &CONTAINED}) {
        tv::AbmDef abm;
        abm.label = k == &OPEN ? "campfire fuel" : "contained campfire fuel";
        // Embers are listed too, since it is this rule that turns them into a fire once fuel lies
        // in them.
        abm.nodenames = {k->embers, k->burning};
        abm.interval = 1;
        abm.chance = 1;
        abm.action = [k](tv::Server& s, tv::Pos pos, const tv::Node& node, int, int) { fuel_rule(s, *k, pos, node); };
        server.register_abm(std::move(abm));
    }
}

void register_campfires(tv::Server& s) {
    // The kindling names are spelled out here and must match those in OPEN and CONTAINED, which
    // embers use for their drop and when they burn out.
    register_kindling(s, "emberwick:kindling", "Kindling", "emberwick_kindling.obj", "emberwick_kindling.png",
                      {{"dig_immediate", 2}, {"flammable", 1}});
    register_embers(s, OPEN, "Campfire", "emberwick_kindling.obj", "emberwick_campfire.png",
                    {{"dig_immediate", 3}, {"flammable", 1}});
    // Of the six nodes, this is the one in the igniter group; the contained fire is left out of
    // it.
    register_burning(s, OPEN, "Burning Campfire", "emberwick_campfire.obj", "emberwick_campfire.png",
                     {{"cracky", 2}, {"hot", 2}, {"attached_node", 1}, {"igniter", 1}, {"not_in_creative_inventory", 1}},
                     "emberwick:campfire");
    register_kindling(s, "emberwick:kindling_contained", "Contained Kindling", "emberwick_kindling_contained.obj",
                      "emberwick_kindling_contained.png", {{"dig_immediate", 3}, {"flammable", 1}});
    register_embers(s, CONTAINED, "Contained Campfire", "emberwick_kindling_contained.obj",
                    "emberwick_campfire_contained.png",
                    {{"dig_immediate", 3}, {"flammable", 1}, {"not_in_creative_inventory", 1}});
    register_burning(s, CONTAINED, "Contained Campfire", "emberwick_contained_campfire.obj",
                     "emberwick_campfire_contained.png",
                     {{"cracky", 2}, {"hot", 2}, {"attached_node", 1}, {"dig_immediate", 3}, {"not_in_creative_inventory", 1}},
                     "emberwick:charcoal");
}

void load_tools(tv::Server& server) {
    tv::ItemDef d;
    d.name = "emberwick:lighter";
    d.type = tv::ItemType::tool;
    d.description = "Lighter";
    d.inventory_image = "emberwick_lighter.png";
    d.stack_max = 1;
    tv::ToolCapabilities caps;
    caps.full_punch_interval = 1.0;
    caps.max_drop_level = 0;
    caps.groupcaps["flammable"] = tv::GroupCap{{}, 200, 1};
    d.tool_capabilities = caps;
    // The spark sounds on each use, even when aimed at nothing. A changed stack is returned only
    // after kindling of either kind was pointed at; embers are not accepted.
    d.on_use = [](tv::Server& s, tv::ItemStack stack, tv::Player*, const tv::PointedThing& pt) -> std::optional<tv::ItemStack> {
        s.sound_play({"spark", 1.0}, {});
        if (!pt.is_node()) return std::nullopt;
        auto node = s.get_node_or_null(pt.under);
        if (!node || (node->name != "emberwick:kindling" && node->name != "emberwick:kindling_contained"))
            return std::nullopt;
        burn(s, pt);
        // Each lighting costs a two-hundredth of the full wear, and failed tries cost nothing.
        stack.add_wear(tv::WEAR_MAX / 200);
        return stack;
    };
    server.registry().register_tool(std::move(d));
}

}  // namespace emberwick
