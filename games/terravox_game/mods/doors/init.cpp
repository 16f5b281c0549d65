/*
 * Registers two-node doors and one-node trapdoors, with their crafting recipes, when the package
 * is initialised. A door is one craft item plus four nodes, a bottom and a top half in two states
 * each; placing the item writes a matching pair, and the handlers of either half find the other by
 * position and exact name, so both turn and go together. Hinge side and owner live in the metadata
 * of both halves, written at placing and kept through every toggle. A trapdoor carries its state
 * in its node name and needs no metadata.
 */
#include "games/terravox_game/mods/doors/init.h"
#include "games/terravox_game/mods/default/init.h"

namespace doors {

namespace {

// A leaf 1.5 sixteenths of a node thick against the low z face, from -0.5 to -0.40625. The node's
// facedir turns it to the other sides.
const tv::Box LEAF_BOX = {-0.5, -0.5, -0.5, 0.5, 0.5, -0.5 + 1.5 / 16};

tv::NodeBox fixed(const std::vector<tv::Box>& boxes) {
    tv::NodeBox b;
    b.type = "fixed";
    b.fixed = boxes;
    return b;
}

// Answers false for a position that is not loaded or whose node is not registered, so a door is
// not placed where its surroundings are unknown.
bool buildable_to(tv::Server& s, tv::Pos p) {
    auto n = s.get_node_or_null(p);
    if (!n || n->name == "ignore") return false;
    const tv::NodeDef* d = s.registry().node(n->name);
    return d && d->buildable_to;
}

// An unowned door (set into the world, never placed) and a missing player match nobody.
bool check_player_priv(tv::Server& s, bool owner_lock, tv::Pos pos, const tv::Player* player) {
    // An unlocked door passes everyone, a null player included; the tests below apply to locked
    // doors.
    if (!owner_lock) return true;
    if (!player) return false;
    std::string owner = s.get_meta(pos).get_string("doors_owner");
    return !owner.empty() && owner == player->name();
}

struct Family {
    std::string name;
    std::string sound_open, sound_close;
    bool owner_lock = false;
};

// One half: which one it is and its partner.
struct Half {
    bool bottom;
    // The state alone does not tell open from closed: a left door is closed in state 1, a door
    // placed with the "right" mark in state 2.
    int state;  // 1 or 2
};

// Builds names such as doors:door_wood_b_1 and doors:door_wood_t_2. Registration, placing and the
// partner checks all depend on this one pattern.
std::string half_name(const std::string& family, Half h) {
    return family + (h.bottom ? "_b_" : "_t_") + std::to_string(h.state);
}

tv::Pos partner_pos(tv::Pos pos, Half h) { return {pos.x, pos.y + (h.bottom ? 1 : -1), pos.z}; }

void toggle(tv::Server& s, const Family& f, Half h, tv::Pos pos, tv::Player* clicker) {
    if (!check_player_priv(s, f.owner_lock, pos, clicker)) return;
    tv::Pos other = partner_pos(pos, h);
    auto partner = s.get_node_or_null(other);
    // Without a partner of the same family and state nothing changes, so a stray half is not
    // turned and an unrelated node above or below is not overwritten.
    if (!partner || partner->name != half_name(f.name, {!h.bottom, h.state})) return;
    auto self = s.get_node_or_null(pos);
    if (!self) return;
    int p = partner->param2;
    int turned = 0;
    // The two states turn in opposite directions, so two toggles restore the facing: from 3, state
    // 1 gives (3 + 1) % 4 = 0, and state 2 gives (0 + 3) % 4 = 3. The partner's facing is used for
    // both halves, which keeps them aligned.
    if (p >= 0 && p <= 3) turned = h.state == 1 ? (p + 1) % 4 : (p + 3) % 4;
    int new_state = h.state == 1 ? 2 : 1;
    // Swapping keeps the metadata, which is needed at once to read "right" below and later for the
    // owner check. Each half also keeps its own param1.
    s.swap_node(other, tv::Node(half_name(f.name, {!h.bottom, new_state}), uint8_t(turned), partner->param1));
    s.swap_node(pos, tv::Node(half_name(f.name, {h.bottom, new_state}), uint8_t(turned), self->param1));
    bool right = s.get_meta(pos).get_int("right") != 0;
    // Uses the state from before the swap: state 1 without "right" was closed and is now opening,
    // and so was state 2 with it.
    bool opening = h.state == 1 ? !right : right;
    tv::SoundParams params;
    params.pos = pos;
    params.gain = 0.3;
    params.max_hear_distance = 10;
    s.sound_play({opening ? f.sound_open : f.sound_close}, params);
}

std::optional<tv::ItemStack> place_door(tv::Server& s, const Family& f, tv::ItemStack stack, tv::Player* placer,
                                        const tv::PointedThing& pt) {
    if (!pt.is_node()) return std::nullopt;
    // A clicked node with its own right-click handler takes precedence, so clicking such a node
    // with a door in hand uses the node and places nothing. If the handler returns no stack, the
    // held one comes back unchanged.
    if (auto under = s.get_node_or_null(pt.under)) {
        const tv::NodeDef* d = s.registry().node(under->name);
        if (d && d->on_rightclick) {
            auto kept = d->on_rightclick(s, pt.under, *under, placer, stack, pt);
            return kept ? *kept : stack;
        }
    }
    tv::Pos lower = pt.above;
    tv::Pos upper{lower.x, lower.y + 1, lower.z};
    // Both halves need room before either is written, so no half door is left behind. The placer
    // is tested here because its name and look direction are used from now on.
    if (!buildable_to(s, lower) || !buildable_to(s, upper) || !placer) return std::nullopt;
    const std::string& who = placer->name();
    // Protection on either position refuses the whole door, and the violation is recorded once, at
    // the lower one.
    if (s.is_protected(lower, who) || s.is_protected(upper, who)) {
        s.record_protection_violation(lower, who);
        return std::nullopt;
    }
    // The mask keeps the facing within 0 to 3, the range that toggle can turn.
    int facing = tv::dir_to_facedir(placer->look_dir()) & 3;
    static const tv::Pos SIDE[4] = {{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}};
    // Looks at one neighbour beside the lower half, x - 1 for facing 0 or z + 1 for facing 1. If
    // it is in group door, the new door becomes a right one, starting in state 2 so that the two
    // form a pair.
    tv::Pos side = lower + SIDE[facing];
    bool right = false;
    if (auto n = s.get_node_or_null(side)) {
        const tv::NodeDef* d = s.registry().node(n->name);
        right = d && tv::get_group(d->groups, "door") > 0;
    }
    int state = right ? 2 : 1;
    s.set_node(lower, tv::Node(half_name(f.name, {true, state}), uint8_t(facing)));
    s.set_node(upper, tv::Node(half_name(f.name, {false, state}), uint8_t(facing)));
    // Both halves get the data because either one can be clicked or dug, and the handlers read the
    // metadata of the half they were called for.
    for (tv::Pos p : {lower, upper}) {
        auto meta = s.get_meta(p);
        if (right) meta.set_int("right", 1);
        if (f.owner_lock) {
            meta.set_string("doors_owner", who);
            meta.set_string("infotext", "Owned by " + who);
        }
    }
    if (!s.settings().get_bool("creative_mode")) stack.take_item(1);
    return stack;
}

}  // namespace

// Fills empty boxes and sounds in def itself and adds a group to it, so the caller's definition is
// changed. Both tile lists need at least two entries, the front first and the side second, since
// they are read without a size check.
void register_door(tv::Server& server, const std::string& name, DoorDef& def) {
    if (def.node_box_bottom.empty()) def.node_box_bottom = {LEAF_BOX};
    if (def.node_box_top.empty()) def.node_box_top = {LEAF_BOX};
    if (def.selection_box_bottom.empty()) def.selection_box_bottom = {LEAF_BOX};
    if (def.selection_box_top.empty()) def.selection_box_top = {LEAF_BOX};
    if (def.sound_open_door.empty()) def.sound_open_door = "doors_door_open";
    if (def.sound_close_door.empty()) def.sound_close_door = "doors_door_close";
    def.groups["not_in_creative_inventory"] = 1;

    // Shared by the handlers of the item and all four nodes, which outlive this call.
    auto family = std::make_shared<Family>(Family{name, def.sound_open_door, def.sound_close_door, def.only_placer_can_open});

    tv::ItemDef item;
    item.name = name;
    item.type = tv::ItemType::craft;
    item.description = def.description;
    item.inventory_image = def.inventory_image;
    item.on_place = [family](tv::Server& s, tv::ItemStack stack, tv::Player* placer, const tv::PointedThing& pt) {
        return place_door(s, *family, std::move(stack), placer, pt);
    };
    server.registry().register_craftitem(std::move(item));

    for (int state : {1, 2}) {
        for (bool bottom : {true, false}) {
            Half h{bottom, state};
            const auto& tiles = bottom ? def.tiles_bottom : def.tiles_top;
            const std::string& front = tiles[0];
            const std::string& sidetex = tiles[1];
            std::string mirrored = front + "^[transformfx";
            tv::NodeDef d;
            d.name = half_name(name, h);
            d.drawtype = "nodebox";
            d.paramtype = "light";
            d.paramtype2 = "facedir";
            d.node_box = fixed(bottom ? def.node_box_bottom : def.node_box_top);
            d.selection_box = fixed(bottom ? def.selection_box_bottom : def.selection_box_top);
            d.tiles = {sidetex, sidetex, sidetex, sidetex};
            // The two large faces trade the plain and the mirrored picture in state 2, matching
            // the opposite swing.
            if (state == 1) {
                d.tiles.push_back(front);
                d.tiles.push_back(mirrored);
            } else {
                d.tiles.push_back(mirrored);
                d.tiles.push_back(front);
            }
            d.groups = def.groups;
            // Only the bottom half names the door item as its drop, so a door dug whole gives one
            // item, not two.
            d.drop = tv::Drop::of(bottom ? name : "");
            d.sounds = def.sounds;
            d.sunlight_propagates = def.sunlight;
            d.on_rightclick = [family, h](tv::Server& s, tv::Pos pos, const tv::Node&, tv::Player* clicker, tv::ItemStack,
                                          const tv::PointedThing&) -> std::optional<tv::ItemStack> {
                toggle(s, *family, h, pos, clicker);
                return std::nullopt;
            };
            d.can_dig = [family](tv::Server& s, tv::Pos pos, tv::Player* digger) {
                return check_player_priv(s, family->owner_lock, pos, digger);
            };
            // Digs the other half as well, under the same digger. The chain ends there: when the
            // partner's own handler runs, the first half is gone and the name test fails.
            // Comparing the state too leaves a half of some other door alone.
            d.after_dig_node = [family, h](tv::Server& s, tv::Pos pos, const tv::Node&, const tv::MetaTable&, tv::Player* digger) {
                tv::Pos other = partner_pos(pos, h);
                auto partner = s.get_node_or_null(other);
                if (partner && partner->name == half_name(family->name, {!h.bottom, h.state}))
                    s.node_dig(other, *partner, digger);
            };
            server.registry().register_node(std::move(d));
        }
    }
}

void register_trapdoor(tv::Server& server, const std::string& name, const TrapdoorDef& def) {
    // The closed node has the plain name, so that is the form a player holds and places.
    std::string closed = name, open = name + "_open";
    auto make = [&](bool is_open) {
        tv::NodeDef d;
        d.name = is_open ? open : closed;
        d.description = def.description;
        d.inventory_image = def.inventory_image;
        d.wield_image = def.wield_image;
        d.drawtype = "nodebox";
        d.paramtype = "light";
        d.paramtype2 = "facedir";
        d.groups = def.groups;
        d.sounds = def.sounds;
        const std::string& f = def.tile_front;
        const std::string& sd = def.tile_side;
        // Closed, the leaf is a slab 0.1 thick at the bottom of the node; open, it stands upright
        // at the high z side. The front picture below moves with the large faces, first two tiles
        // when closed and last two when open.
        tv::Box box = is_open ? tv::Box{-0.5, -0.5, 0.4, 0.5, 0.5, 0.5} : tv::Box{-0.5, -0.5, -0.5, 0.5, -0.4, 0.5};
        d.node_box = fixed({box});
        d.selection_box = fixed({box});
        d.tiles = is_open ? std::vector<std::string>{sd, sd, sd, sd, f, f} : std::vector<std::string>{f, f, sd, sd, sd, sd};
        if (is_open) {
            d.drop = tv::Drop::of(closed);
            d.groups["not_in_creative_inventory"] = 1;
        }
        // Copied so that the handler can hold them by value, as def may be gone by the time a
        // player clicks.
        std::string sound_open = def.sound_open, sound_close = def.sound_close;
        d.on_rightclick = [closed, open, sound_open, sound_close](tv::Server& s, tv::Pos pos, const tv::Node& node, tv::Player*,
                                                                  tv::ItemStack, const tv::PointedThing&) -> std::optional<tv::ItemStack> {
            bool opening = node.name == closed;
            tv::SoundParams params;
            params.pos = pos;
            params.gain = 0.3;
            params.max_hear_distance = 10;
            s.sound_play({opening ? sound_open : sound_close}, params);
            // Passing on param2 keeps the trapdoor's orientation when the node is replaced.
            s.set_node(pos, tv::Node(opening ? open : closed, node.param2, node.param1));
            return std::nullopt;
        };
        server.registry().register_node(std::move(d));
    };
    make(true);
    make(false);
}

namespace {

void load(tv::Server& server) {
    struct Door {
        const char* name; const char* description; const char* image; tv::Groups groups;
        const char* bottom; const char* top; const char* side; bool glass; bool lock; const char* material;
    };
    const Door list[] = {
        {"doors:door_wood", "Wooden Door", "doors_wood.png",
         {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}, {"door", 1}},
         "doors_wood_b.png", "doors_wood_a.png", "doors_brown.png", false, false, "group:wood"},
        {"doors:door_steel", "Steel Door", "doors_steel.png",
         {{"snappy", 1}, {"bendy", 2}, {"cracky", 1}, {"melty", 2}, {"level", 2}, {"door", 1}},
         "doors_steel_b.png", "doors_steel_a.png", "doors_grey.png", false, true, "default:steel_ingot"},
        {"doors:door_glass", "Glass Door", "doors_glass.png",
         {{"snappy", 1}, {"cracky", 1}, {"oddly_breakable_by_hand", 3}, {"door", 1}},
         "doors_glass_b.png", "doors_glass_a.png", "doors_glass_side.png", true, false, "default:glass"},
        {"doors:door_obsidian_glass", "Obsidian Glass Door", "doors_obsidian_glass.png",
         {{"snappy", 1}, {"cracky", 1}, {"oddly_breakable_by_hand", 3}, {"door", 1}},
         "doors_obsidian_glass_b.png", "doors_obsidian_glass_a.png", "doors_obsidian_glass_side.png", true, false,
         "default:obsidian_glass"},
    };
    for (const Door& door : list) {
        // A fresh definition for each door, because register_door writes defaults into the one it
        // is given.
        DoorDef def;
        def.description = door.description;
        def.inventory_image = door.image;
        def.groups = door.groups;
        def.tiles_bottom = {door.bottom, door.side};
        def.tiles_top = {door.top, door.side};
        def.only_placer_can_open = door.lock;
        // Glass decides both the sounds and whether sunlight passes, so the steel door gets the
        // wood sounds.
        def.sounds = door.glass ? default_::node_sound_glass_defaults() : default_::node_sound_wood_defaults();
        def.sunlight = door.glass;
        register_door(server, door.name, def);

        tv::CraftRecipe r;
        r.output = door.name;
        r.recipe = {{door.material, door.material}, {door.material, door.material}, {door.material, door.material}};
        server.registry().register_craft(std::move(r));
    }

    TrapdoorDef trap;
    trap.description = "Trapdoor";
    trap.inventory_image = "doors_trapdoor.png";
    trap.wield_image = "doors_trapdoor.png";
    trap.tile_front = "doors_trapdoor.png";
    trap.tile_side = "doors_trapdoor_side.png";
    trap.groups = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}, {"door", 1}};
    trap.sounds = default_::node_sound_wood_defaults();
    register_trapdoor(server, "doors:trapdoor", trap);

    tv::CraftRecipe r;
    r.output = "doors:trapdoor 2";
    // Two rows of three, while the wooden door takes the same six pieces as three rows of two; the
    // shape tells the recipes apart. Six wood give two trapdoors.
    r.recipe = {{"group:wood", "group:wood", "group:wood"}, {"group:wood", "group:wood", "group:wood"}};
    server.registry().register_craft(std::move(r));
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "doors";
    def.folder = TV_PACKAGE_DIR;
    // The recipes name items of default and load calls its sound functions, so that package has to
    // be present.
    def.depends = {"default"};
    def.init = load;
    return def;
}

}  // namespace doors
