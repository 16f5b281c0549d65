// Crystal: spikes, ingots and blocks, three digging tools, the soft-touch shovel and two staffs.
#include "games/terravox_game/mods/default/init.h"
#include "mods/wildrove/helpers.h"
#include "mods/wildrove/init.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

namespace {

// Gives the player the node itself instead of its drops. It works on nodes with a crumbly value of
// 1 to 3; an unregistered node counts as 0. Each refusal returns before the node is touched or
// wear is added.
std::optional<tv::ItemStack> use_soft_touch_shovel(tv::Server& s, tv::ItemStack stack, tv::Player* user,
                                                   const tv::PointedThing& pt) {
    if (!user || !pt.is_node()) return std::nullopt;
    tv::Pos p = pt.under;
    if (s.is_protected(p, user->name())) return std::nullopt;  // silently: no report
    auto node = s.get_node_or_null(p);
    if (!node) return std::nullopt;
    const tv::NodeDef* def = s.registry().node(node->name);
    int crumbly = def ? tv::get_group(def->groups, "crumbly") : 0;
    if (crumbly < 1 || crumbly > 3) return std::nullopt;
    // Lift only what the player can carry: a full inventory keeps the node where it is.
    tv::ItemStack lifted(node->name);
    if (!user->inventory().room_for_item("main", lifted)) return std::nullopt;
    // The node must be gone before the falling check, which is there for whatever it was
    // supporting.
    s.remove_node(p);
    s.check_for_falling(p);
    // Room was checked above, so normally nothing is left over; should something remain, it is
    // dropped at the player instead of being lost.
    tv::ItemStack left = user->inventory().add_item("main", lifted);
    if (!left.empty()) s.add_item(user->pos(), left);
    stack.add_wear(tv::WEAR_MAX / 100);
    tv::SoundParams sp;
    sp.pos = p;
    s.sound_play({"default_dirt_footstep", 0.35, 1.0}, sp);
    return stack;
}

// Fills breath up to 10 and never lowers a higher value. Returning no stack means no wear is added
// here.
std::optional<tv::ItemStack> use_gilly_staff(tv::Server&, tv::ItemStack, tv::Player* user, const tv::PointedThing&) {
    if (user && user->breath() < 10) user->set_breath(10);
    return std::nullopt;
}

// Switches the pointed node between stone and glostone, so a second use undoes the first. On a
// protected position the attempt is recorded and neither node nor staff changes.
std::optional<tv::ItemStack> use_light_staff(tv::Server& s, tv::ItemStack stack, tv::Player* user,
                                             const tv::PointedThing& pt) {
    if (!user || !pt.is_node()) return std::nullopt;
    tv::Pos p = pt.under;
    if (s.is_protected(p, user->name())) {
        s.record_protection_violation(p, user->name());
        return std::nullopt;
    }
    // The name is read once, before any change, so stone just turned into glostone is not turned
    // back in the same use.
    std::string name = s.get_node(p).name;
    if (name == "default:stone")
        s.set_node(p, tv::Node("wildrove:glostone"));
    else if (name == "wildrove:glostone")
        s.set_node(p, tv::Node("default:stone"));
    if (!s.settings().get_bool("creative_mode")) stack.add_wear(tv::WEAR_MAX / 99);
    return stack;
}

// Fills only the fields common to the tools here; callers add tool_capabilities or on_use before
// registering.
tv::ItemDef tool(const std::string& name, const std::string& description, const std::string& image) {
    tv::ItemDef d;
    d.name = name;
    d.description = description;
    d.inventory_image = image;
    return d;
}

// Describes a tool that digs a single group. `times` maps a node's value in that group to digging
// time: the sword takes 1.70 for snappy 1 and 0.25 for snappy 3. The last three ints are easily
// mixed up; for the sword, 50, 3 and 10 are uses, highest level and fleshy damage.
tv::ToolCapabilities caps(double interval, int drop_level, const std::string& group, std::map<int, double> times,
                          int uses, int maxlevel, int fleshy) {
    tv::ToolCapabilities c;
    c.full_punch_interval = interval;
    c.max_drop_level = drop_level;
    c.groupcaps[group] = tv::GroupCap{std::move(times), uses, maxlevel};
    c.damage_groups = {{"fleshy", fleshy}};
    return c;
}

}  // namespace

// Registers the crystal nodes, ingot and tools with their recipes. Definitions are moved into the
// registry, so each must be complete before its register call and not read afterwards.
void load_crystal(tv::Server& server) {
    auto& reg = server.registry();
    const std::string ingot = "wildrove:crystal_ingot", steel = "default:steel_ingot", mese = "default:mese_crystal";

    // Starts from the shared plant definition and then overrides what a glowing, harmful spike
    // needs to be different.
    tv::NodeDef spike = plant_node("wildrove:crystal_spike", "Crystal Spike", "crystal_spike.png");
    spike.sunlight_propagates = false;
    spike.light_source = default_::LIGHT_MAX - 7;
    // Assigning the whole map replaces any groups plant_node had set, so whatever the spike needs
    // must be listed here.
    spike.groups = {{"cracky", 1}, {"falling_node", 1}, {"puts_out_fire", 1}};
    spike.damage_per_second = 1;
    spike.sounds = default_::node_sound_glass_defaults();
    spike.selection_box = floor_plate();
    reg.register_node(std::move(spike));

    tv::ItemDef ingot_def;
    ingot_def.name = ingot;
    ingot_def.description = "Crystal Ingot";
    ingot_def.inventory_image = "crystal_ingot.png";
    reg.register_craftitem(std::move(ingot_def));

    tv::NodeDef block;
    block.name = "wildrove:crystal_block";
    block.description = "Crystal Block";
    block.tiles = {"crystal_block.png"};
    // Two light levels brighter than the spike, which uses LIGHT_MAX - 7.
    block.light_source = default_::LIGHT_MAX - 5;
    block.groups = {{"cracky", 1}, {"level", 2}, {"puts_out_fire", 1}};
    block.sounds = default_::node_sound_glass_defaults();
    reg.register_node(std::move(block));

    // Two mese crystals and two spikes, laid crosswise, make one ingot.
    reg.register_craft(shaped(ingot, {{mese, "wildrove:crystal_spike", ""}, {"wildrove:crystal_spike", mese, ""}, {"", "", ""}}));
    reg.register_craft(shaped("wildrove:crystal_block", {{ingot, ingot, ingot}, {ingot, ingot, ingot}, {ingot, ingot, ingot}}));
    // The 9 in the item string is the count, so a block gives back exactly the nine ingots it
    // took.
    reg.register_craft(shaped(ingot + " 9", {{"wildrove:crystal_block"}}));

    tv::ItemDef sword = tool("wildrove:sword_crystal", "Crystal Sword", "crystal_sword.png");
    // Digging times fall as the group value rises, here and for the axe and pickaxe.
    sword.tool_capabilities = caps(0.6, 1, "snappy", {{1, 1.70}, {2, 0.70}, {3, 0.25}}, 50, 3, 10);
    reg.register_tool(std::move(sword));
    tv::ItemDef axe = tool("wildrove:axe_crystal", "Crystal Axe", "crystal_axe.png");
    axe.tool_capabilities = caps(0.8, 1, "choppy", {{1, 2.00}, {2, 0.80}, {3, 0.40}}, 30, 2, 7);
    reg.register_tool(std::move(axe));
    tv::ItemDef pick = tool("wildrove:pick_crystal", "Crystal Pickaxe", "crystal_pick.png");
    pick.tool_capabilities = caps(0.7, 3, "cracky", {{1, 1.8}, {2, 0.8}, {3, 0.40}}, 40, 3, 7);
    reg.register_tool(std::move(pick));

    tv::ItemDef shovel = tool("wildrove:shovel_crystal", "Crystal (soft touch) Shovel", "crystal_shovel.png");
    // The suffix is a texture modifier that turns the image by 90 degrees when held; the inventory
    // image stays upright.
    shovel.wield_image = "crystal_shovel.png^[transformR90";
    // The shovel gets no tool_capabilities: its special digging happens entirely in this callback.
    shovel.on_use = use_soft_touch_shovel;
    reg.register_tool(std::move(shovel));
    tv::ItemDef gilly = tool("wildrove:crystal_gilly_staff", "Crystal Gilly Staff", "crystal_gilly_staff.png");
    gilly.wield_image = "crystal_gilly_staff.png";
    gilly.on_use = use_gilly_staff;
    reg.register_tool(std::move(gilly));

    reg.register_craft(shaped("wildrove:sword_crystal", {{"", ingot, ""}, {"", ingot, ""}, {"", steel, ""}}));
    reg.register_craft(shaped("wildrove:axe_crystal", {{ingot, ingot}, {ingot, steel}, {"", steel}}));
    reg.register_craft(shaped("wildrove:pick_crystal", {{ingot, ingot, ingot}, {"", steel, ""}, {"", steel, ""}}));
    reg.register_craft(shaped("wildrove:shovel_crystal", {{"", ingot, ""}, {"", steel, ""}, {"", steel, ""}}));
    // Takes five different mosses and two crystal ingots.
    reg.register_craft(shaped("wildrove:crystal_gilly_staff",
                              {{"wildrove:green_moss", "wildrove:gray_moss", "wildrove:fiery_moss"},
                               {"wildrove:crystal_moss", ingot, "wildrove:mushroom_moss"},
                               {"", ingot, ""}}));
}

// Kept apart from load_crystal, so the caller decides when the staff is registered. The staff
// shares the tool helper but needs no crystal: its recipe takes two each of three illumishrooms,
// one mese crystal and two steel ingots.
void register_light_staff(tv::Server& server) {
    auto& reg = server.registry();
    tv::ItemDef staff = tool("wildrove:light_staff", "Staff of Light", "light_staff.png");
    // One staff per stack, as wear is added to the stack as a whole.
    staff.stack_max = 1;
    staff.on_use = use_light_staff;
    reg.register_tool(std::move(staff));
    const std::string steel = "default:steel_ingot";
    reg.register_craft(shaped("wildrove:light_staff",
                              {{"wildrove:illumishroom", "default:mese_crystal", "wildrove:illumishroom"},
                               {"wildrove:illumishroom2", steel, "wildrove:illumishroom2"},
                               {"wildrove:illumishroom3", steel, "wildrove:illumishroom3"}}));
}

}  // namespace wildrove
