// Extra blocks, quicksand, glowing cave mushrooms and their chunk hook, charcoal lumps, the
// staff of light and recipes that give more of some base items.
#include <algorithm>
#include "engine/map/mapblock.h"
#include "engine/mapgen/mapgen.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/wildrove/helpers.h"
#include "mods/wildrove/init.h"
#include "mods/wildrove/modules.h"

namespace wildrove {

namespace {

// Shared base of the vine and the stone ladder: a flat image on a wall that can be climbed and
// walked through. Groups and sounds are left for the caller, as the two differ in tool and
// material.
tv::NodeDef climbable_sheet(const std::string& name, const std::string& description, const std::string& image) {
    tv::NodeDef d;
    d.name = name;
    d.description = description;
    d.drawtype = "signlike";
    d.tiles = {image};
    d.inventory_image = image;
    d.wield_image = image;
    d.paramtype = "light";
    d.paramtype2 = "wallmounted";
    d.climbable = true;
    d.walkable = false;
    d.is_ground_content = false;
    d.legacy_wallmounted = true;
    d.selection_box = wallmounted_box();
    return d;
}

void register_blocks(tv::Server& server) {
    auto& reg = server.registry();
    tv::NodeDef vine = climbable_sheet("wildrove:vine", "Vine", "vine.png");
    vine.groups = {{"choppy", 3}, {"oddly_breakable_by_hand", 1}};
    vine.sounds = default_::node_sound_leaves_defaults();
    reg.register_node(std::move(vine));
    tv::NodeDef ladder = climbable_sheet("wildrove:stone_ladder", "Stone Ladder", "stone_ladder.png");
    ladder.groups = {{"cracky", 3}, {"oddly_breakable_by_hand", 1}};
    ladder.sounds = default_::node_sound_stone_defaults();
    reg.register_node(std::move(ladder));

    tv::NodeDef paper;
    paper.name = "wildrove:paper_wall";
    paper.description = "Paper Wall";
    paper.drawtype = "nodebox";
    paper.tiles = {"paper_wall.png"};
    paper.paramtype = "light";
    paper.paramtype2 = "facedir";
    // The panel is a thin slab against one side of the cell: z runs from 5/11, about 0.4545, to
    // 0.5, which is 1/22 of a node. With facedir the placed node can turn it to another side.
    paper.node_box = fixed_box({-0.5, -0.5, 5.0 / 11, 0.5, 0.5, 0.5});
    paper.selection_box = paper.node_box;
    paper.groups = {{"snappy", 3}};
    paper.sounds = default_::node_sound_wood_defaults();
    reg.register_node(std::move(paper));

    tv::NodeDef glo;
    glo.name = "wildrove:glostone";
    glo.description = "Glo Stone";
    glo.tiles = {"glostone.png"};
    glo.groups = {{"cracky", 3}};
    glo.light_source = default_::LIGHT_MAX - 1;
    glo.sounds = default_::node_sound_stone_defaults();
    reg.register_node(std::move(glo));

    for (const char* name : {"wildrove:quicksand", "wildrove:quicksand2"}) {
        tv::NodeDef q;
        q.name = name;
        q.description = "Quicksand";
        q.tiles = {"default_sand.png"};
        q.drop = tv::Drop::of("default:sand");
        q.liquidtype = "source";
        // Naming itself as both source and flowing form, with range 0 and no renewal, makes the
        // liquid stay in its cell: there is no separate flowing node to spread into.
        q.liquid_alternative_flowing = name;
        q.liquid_alternative_source = name;
        q.liquid_viscosity = 15;
        q.liquid_range = 0;
        q.liquid_renewable = false;
        q.drowning = 1;
        q.walkable = false;
        q.climbable = false;
        q.post_effect_color = "#E6D2A0F5";
        q.groups = {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}, {"liquid", 3}, {"disable_jump", 1}};
        q.sounds = default_::node_sound_sand_defaults();
        // The two quicksands differ in how they are drawn and in their light handling; everything
        // else is shared.
        if (std::string(name) == "wildrove:quicksand2") {
            q.drawtype = "glasslike";
            q.paramtype = "light";
        }
        reg.register_node(std::move(q));
    }

    const std::pair<const char*, const char*> mushrooms[] = {
        {"wildrove:illumishroom", "Red Illumishroom"},
        {"wildrove:illumishroom2", "Green Illumishroom"},
        {"wildrove:illumishroom3", "Cyan Illumishroom"},
    };
    for (auto [name, description] : mushrooms) {
        // Drops the 9 characters of "wildrove:", so wildrove:illumishroom2 uses illumishroom2.png.
        // Another prefix length would break the image names.
        std::string image = std::string(name).substr(9) + ".png";
        tv::NodeDef d = plant_node(name, description, image);
        // Undoes the light-passing default that plant_node sets; the mushroom gives off its own
        // light instead.
        d.sunlight_propagates = false;
        d.light_source = 5;
        d.groups = {{"dig_immediate", 3}, {"attached_node", 1}, {"flammable", 3}};
        d.sounds = default_::node_sound_leaves_defaults();
        d.selection_box = floor_plate();
        reg.register_node(std::move(d));
    }

    tv::ItemDef lump;
    lump.name = "wildrove:charcoal_lump";
    lump.description = "Lump of Charcoal";
    lump.inventory_image = "charcoal_lump.png";
    reg.register_craftitem(std::move(lump));
    // A scorched trunk gives 2 lumps on the crafting grid, while cooking a trunk of the tree group
    // gives 4.
    reg.register_craft(shaped("wildrove:charcoal_lump 2", {{"wildrove:scorched_tree"}}));
    // The fire package loads first, so of the two trunk-to-charcoal recipes this one is used.
    reg.register_craft(tv::cooking_recipe("group:tree", "wildrove:charcoal_lump 4", 4));
    reg.register_craft(fuel("wildrove:charcoal_lump", 10));
}

void register_recipes(tv::Server& server) {
    auto& reg = server.registry();
    // Puts five of an item in an X: four corners and the centre. The recipes using it also give
    // five, so cobble to gravel to dirt to sand, and ice to snow, turn over one for one.
    auto x_of = [](const std::string& item) {
        return std::vector<std::vector<std::string>>{{item, "", item}, {"", item, ""}, {item, "", item}};
    };
    const std::string L = "group:leaves", C = "default:cobble", S = "group:stick", W = "group:wood";
    const std::string B = "wildrove:bamboo", F = "farming:string";
    reg.register_craft(shaped("wildrove:vine 2", {{L, L, ""}, {L, L, ""}, {L, L, ""}}));
    reg.register_craft(shaped("wildrove:stone_ladder 4", {{C, "", C}, {C, C, C}, {C, "", C}}));
    reg.register_craft(shaped("wildrove:paper_wall", {{"default:stick", "default:paper", "default:stick"},
                                                      {"default:stick", "default:paper", "default:stick"},
                                                      {"default:stick", "default:paper", "default:stick"}}));
    reg.register_craft(shaped("wildrove:bamboo_floor 2", {{B, B, B}, {B, B, B}, {B, B, B}}));
    reg.register_craft(shaped("wildrove:glostone", {{"default:torch", "default:stone", "dye:yellow"}, {"", "", ""}, {"", "", ""}}));
    reg.register_craft(shaped("default:torch 4", {{"wildrove:charcoal_lump"}, {"default:stick"}}));
    // Same shapes as the base game's recipes, registered later: they give more.
    reg.register_craft(shaped("default:ladder 2", {{S, "", S}, {S, S, S}, {S, "", S}}));
    reg.register_craft(shaped("default:sign_wall 4", {{W, W, W}, {W, W, W}, {"", S, ""}}));
    reg.register_craft(shaped("default:gravel 5", x_of("default:cobble")));
    reg.register_craft(shaped("default:dirt 5", x_of("default:gravel")));
    reg.register_craft(shaped("default:sand 5", x_of("default:dirt")));
    reg.register_craft(shaped("default:snow 5", x_of("default:ice")));
    // Six bamboo give six paper, one for one; six string in the same two by three shape give only
    // four.
    reg.register_craft(shaped("default:paper 6", {{B, B}, {B, B}, {B, B}}));
    reg.register_craft(shaped("default:paper 4", {{F, F, ""}, {F, F, ""}, {F, F, ""}}));
    reg.register_alias("wildrove:obsidian_brick", "default:obsidianbrick");
}

}  // namespace

// Puts a mushroom on coal ore that has air above it, coloured by depth. The box is first cut to
// the coal's depth range, then the coal is gathered, and only after that are nodes written. There
// is no random draw, so coal under air in a depth band always gets one.
void grow_illumishrooms(tv::Server& server, tv::Pos minp, tv::Pos maxp) {
    // Only coal from y -3000 to -32 can have a mushroom above it.
    tv::Pos lo = minp, hi = maxp;
    lo.y = std::max(lo.y, -3000);
    hi.y = std::min(hi.y, -32);
    // A box wholly outside the depth range ends up with lo above hi. A chunk starting at y 48, for
    // example, gives lo.y 48 and hi.y -32, and the work stops before any block is read.
    if (lo.y > hi.y || lo.x > hi.x || lo.z > hi.z) return;
    // Nodes store numeric ids, so the name is looked up once here and the scan compares integers.
    // Without a registered coal node there is nothing to find.
    auto coal_id = server.registry().find_id("default:stone_with_coal");
    if (!coal_id) return;
    // Block by block: a chunk is half a million nodes, and most blocks hold no coal at all.
    std::vector<tv::Pos> coal;
    const tv::Map& map = server.map();
    // Block coordinates of the two corners. Blocks at the edge may stick out of the box, which is
    // why each coal position is tested against it again below.
    tv::Pos b0 = tv::block_of(lo), b1 = tv::block_of(hi);
    for (int bz = b0.z; bz <= b1.z; ++bz)
        for (int by = b0.y; by <= b1.y; ++by)
            for (int bx = b0.x; bx <= b1.x; ++bx) {
                const tv::MapBlock* block = map.get_block({bx, by, bz});
                // Blocks the map does not hold are skipped, not created.
                if (!block) continue;
                const auto& contents = block->contents();
                if (std::find(contents.begin(), contents.end(), *coal_id) == contents.end()) continue;
                const auto& nodes = block->nodes();
                for (int i = 0; i < tv::NODES_PER_BLOCK; ++i) {
                    if (nodes[size_t(i)].content != *coal_id) continue;
                    // Turns the flat index back into a position: x runs fastest, then y, then z.
                    // Index BLOCK_SIZE + 3 is x 3, y 1, z 0 within the block. The offsets are
                    // never negative, so adding them to the block's lowest corner also works for
                    // blocks at negative coordinates.
                    tv::Pos p{bx * tv::BLOCK_SIZE + i % tv::BLOCK_SIZE, by * tv::BLOCK_SIZE + i / tv::BLOCK_SIZE % tv::BLOCK_SIZE,
                              bz * tv::BLOCK_SIZE + i / (tv::BLOCK_SIZE * tv::BLOCK_SIZE)};
                    if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z)
                        coal.push_back(p);
                }
            }
    for (tv::Pos c : coal) {
        // The mushroom's cell. For coal in the top layer of the chunk it lies one node above maxp,
        // outside the chunk.
        tv::Pos b = c + tv::Pos{0, 1, 0};
        if (server.get_node(b).name != "air") continue;
        const char* mushroom = nullptr;
        // The depth of the mushroom, not of the coal, picks the colour: coal at y -1500 gives b.y
        // -1499 and so the green one. The bounds are exclusive, so b.y of exactly -1000 or -2000
        // matches no band and leaves mushroom null.
        if (b.y > -3000 && b.y < -2000)
            mushroom = "wildrove:illumishroom3";
        else if (b.y > -2000 && b.y < -1000)
            mushroom = "wildrove:illumishroom2";
        else if (b.y > -1000 && b.y < -30)
            mushroom = "wildrove:illumishroom";
        if (!mushroom) continue;
        // Inside the fresh chunk the node is written as it stands: the chunk is lit as a
        // whole once its hooks have run, and a lit node here would cost it a slower relight.
        bool inside = b.x >= minp.x && b.x <= maxp.x && b.y >= minp.y && b.y <= maxp.y && b.z >= minp.z && b.z <= maxp.z;
        // Both conditions are needed. A cell above the chunk, or a call made when nothing is being
        // generated, goes through set_node, since the chunk's closing light pass cannot be counted
        // on there.
        if (inside && server.mapgen().generating())
            server.map().set(b, tv::MapNode{server.registry().id_of(mushroom), 0, 0});
        else
            server.set_node(b, tv::Node(mushroom));
    }
}

// Registers the blocks before the staff that works on them and before the remaining recipes. The
// mushroom hook then runs for each generated chunk, by which time its nodes exist.
void load_extra(tv::Server& server) {
    register_blocks(server);
    register_light_staff(server);
    server.register_on_generated(
        [](tv::Server& s, tv::Pos minp, tv::Pos maxp, uint64_t) { grow_illumishrooms(s, minp, maxp); });
    register_recipes(server);
}

}  // namespace wildrove
