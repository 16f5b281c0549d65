// Falling nodes, attached nodes and the engine's own item and falling-node entities.
#include <algorithm>
#include <bit>
#include <sstream>
#include "engine/players/entity_area.h"
#include "engine/server/internals.h"

namespace tv {

namespace {

// Finds nodes that lost their support and moves them through the world as entities or items.
// Changed positions are marked in falling_pending; run_pending_falling_checks hands them to
// Server::check_for_falling, which tests each one and its six neighbours. A falling node leaves
// the map in spawn_falling_node, travels as a FallingNodeEntity carrying its name and param2, and
// on landing is set back or dropped as items. An attached node drops as items directly.
const Pos SIX[6] = {{0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};

ObjectProperties item_properties() {
    ObjectProperties p;
    p.hp_max = 1;
    p.physical = true;
    p.collisionbox = {-0.3, -0.3, -0.3, 0.3, 0.3, 0.3};
    p.selectionbox = p.collisionbox;
    p.visual = "wielditem";
    p.visual_size = {0.4, 0.4};
    return p;
}

ObjectProperties falling_node_properties() {
    ObjectProperties p;
    p.physical = true;
    p.collide_with_objects = false;
    // A full cube, so a node resting on a floor at y 4 (top face 4.5) has its centre at 5, and
    // rounding its position gives the cell above the floor.
    p.collisionbox = {-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};
    p.visual = "wielditem";
    p.visual_size = {0.667, 0.667};
    return p;
}

// The drops of a node, each as an item lying near p.
void drop_node_items(Server& s, Pos p, const Node& node) {
    for (const ItemStack& drop : s.get_node_drops(node, "")) {
        // Spreads the drops by up to a quarter node sideways: a unit() of 0 gives -0.25, 0.5 gives
        // the centre.
        Vec3 at = to_vec(p) + Vec3{s.random().unit() * 0.5 - 0.25, 0, s.random().unit() * 0.5 - 0.25};
        s.add_item(at, drop);
    }
}

// Whether a falling node at p has lost what holds it up.
bool falling_unsupported(Server& s, Pos p, const MapNode& n) {
    MapNode below = s.map().get(p + Pos{0, -1, 0});
    // Space that is not loaded counts as support, so nothing falls out of the loaded map. The same
    // content below also holds: in a column only the lowest node starts to fall, and the check of
    // its neighbours then reaches the one above.
    if (below.content == CONTENT_IGNORE || below.content == n.content) return false;
    const NodeDef& bdef = s.registry().def_of(below.content);
    return !bdef.walkable || bdef.buildable_to;
}

// Whether an attached node at p has lost the node it hangs on (wallmounted) or stands on.
bool attached_unsupported(Server& s, Pos p, const MapNode& n, const NodeDef& def) {
    // The low three bits of param2 hold the wallmounted direction; any other attached node needs a
    // walkable node under it.
    Pos dir = def.paramtype2 == "wallmounted" ? wallmounted_to_dir(n.param2 & 7) : Pos{0, -1, 0};
    MapNode support = s.map().get(p + dir);
    if (support.content == CONTENT_IGNORE) return false;
    return !s.registry().def_of(support.content).walkable;
}

constexpr uint8_t FALLS = 1, ATTACHED = 2;

uint8_t fall_kind_of(const NodeDef& def) {
    // A node in both groups counts as falling, since this group is asked first.
    if (get_group(def.groups, "falling_node") != 0) return FALLS;
    return get_group(def.groups, "attached_node") != 0 ? ATTACHED : 0;
}

// Group lookups by name cost more than the check itself; cached once definitions are fixed.
uint8_t fall_kind(Server& s, content_t c) {
    const Registry& reg = s.registry();
    // Before the freeze definitions may still change, so the answer is worked out afresh and not
    // cached.
    if (!reg.frozen()) return fall_kind_of(reg.def_of(c));
    auto& kinds = entity_area(s).fall_kinds;
    if (c >= kinds.size()) {
        size_t from = kinds.size();
        // Fills the table for all known contents at once: with an empty table, c = 12 and 200
        // contents, entries 0 to 199 are computed here and later calls only read.
        kinds.resize(std::max<size_t>(size_t(c) + 1, reg.content_count()));
        for (size_t i = from; i < kinds.size(); ++i) kinds[i] = fall_kind_of(reg.def_of(content_t(i)));
    }
    return kinds[c];
}

void check_one(Server& s, Pos p) {
    MapNode n = s.map().get(p);
    if (n.content == CONTENT_IGNORE || n.content == CONTENT_AIR) return;
    uint8_t kind = fall_kind(s, n.content);
    if (!kind) return;
    const NodeDef& def = s.registry().def_of(n.content);
    if (kind == FALLS) {
        if (falling_unsupported(s, p, n)) s.spawn_falling_node(p);
    } else {
        if (attached_unsupported(s, p, n, def)) {
            // Read before the removal, because the drops depend on the name and param2 that
            // remove_node takes away.
            Node node = s.get_node(p);
            s.remove_node(p);
            drop_node_items(s, p, node);
        }
    }
}

}  // namespace

// Node changes made by a check queue further checks; they run in the outer call, in order.
void Server::check_for_falling(Pos p) {
    EntityArea& area = entity_area(*this);
    area.falling_queue.push_back(p);
    // A nested call only queues its position; the outer loop picks it up, so a tall column does
    // not deepen the call stack.
    if (area.falling_running) return;
    area.falling_running = true;
    // Clears the flag on every way out, an exception included; otherwise later calls would queue
    // positions and never run them.
    struct Reset { EntityArea& a; ~Reset() { a.falling_running = false; } } reset{area};
    while (!area.falling_queue.empty()) {
        Pos q = area.falling_queue.front();
        area.falling_queue.pop_front();
        check_one(*this, q);
        for (const Pos& d : SIX) check_one(*this, q + d);
    }
}

void EntityArea::PendingChecks::add(Pos p) {
    Pos bp = block_of(p);
    // Neighbouring changes mostly share a block, so the last one's bits are kept at hand. The
    // pointer stays good while the map grows, as unordered_map does not move its elements; only
    // clearing the map ends it.
    if (!last || bp != last_block) {
        last = &blocks.try_emplace(bp).first->second;
        last_block = bp;
    }
    Pos o = p - block_origin(bp);
    // Six low bits choose the bit, the rest the word: index 70 is bit 6 of word 1. Marking a
    // position twice changes nothing.
    int i = MapBlock::index(o.x, o.y, o.z);
    (*last)[size_t(i >> 6)] |= uint64_t(1) << (i & 63);
}

std::vector<Pos> EntityArea::PendingChecks::take() {
    std::vector<Pos> out;
    for (const auto& [bp, bits] : blocks) {
        Pos o = block_origin(bp);
        for (size_t w = 0; w < bits.size(); ++w)
            for (uint64_t word = bits[w]; word; word &= word - 1) {
                int i = int(w * 64) + std::countr_zero(word);
                // Undoes MapBlock::index, x running fastest, then y, then z; the two must agree.
                // With a BLOCK_SIZE of 16, index 70 is x 6, y 4, z 0.
                out.push_back(o + Pos{i % BLOCK_SIZE, (i / BLOCK_SIZE) % BLOCK_SIZE, i / (BLOCK_SIZE * BLOCK_SIZE)});
            }
    }
    blocks.clear();
    // It pointed into the map just cleared, so the next add must look its block up again.
    last = nullptr;
    // The hash map has no fixed order; sorting makes the checks run in the same order for the same
    // set of changes.
    std::sort(out.begin(), out.end());
    return out;
}

void falling_node_changed(Server& s, Pos p) { entity_area(s).falling_pending.add(p); }

void run_pending_falling_checks(Server& s) {
    // take() empties the set before the first check runs, so positions marked during these checks
    // wait for the next call.
    for (Pos p : entity_area(s).falling_pending.take()) s.check_for_falling(p);
}

bool Server::spawn_falling_node(Pos p) {
    std::optional<Node> n = get_node_or_null(p);
    if (!n || n->name == "air" || !registry().node(n->name)) return false;
    // Asked before the node is removed, so a missing entity type leaves the node in place.
    if (!registry().entity("__builtin:falling_node")) return false;
    Node node = *n;
    remove_node(p);
    return add_entity(to_vec(p), "__builtin:falling_node", node.name + " " + std::to_string(node.param2)) != nullptr;
}

void ItemEntity::on_activate(Server& s, Entity& e, const std::string& staticdata, double) {
    item = ItemStack::from_string(staticdata);
    if (item.empty()) { s.remove_object(e.id()); return; }
    e.properties().textures = {item.name};
    e.set_acceleration({0, -movement_gravity(s), 0});
}

void ItemEntity::on_step(Server& s, Entity& e, double) {
    // Lying on the ground it stays put rather than sliding on.
    if (e.on_ground) {
        Vec3 v = e.velocity();
        e.set_velocity({0, v.y, 0});
    }
}

bool ItemEntity::on_punch(Server& s, Entity& e, Object* puncher, double, const ToolCapabilities&, Vec3, int) {
    Player* p = puncher ? puncher->as_player() : nullptr;
    if (!p) return true;  // items take no damage
    // add_item hands back what found no room: of 10 items with room for 7, the entity keeps 3.
    item = p->inventory().add_item("main", item);
    if (item.empty()) s.remove_object(e.id());  // what did not fit lies on
    return true;
}

void FallingNodeEntity::on_activate(Server& s, Entity& e, const std::string& staticdata, double) {
    std::istringstream in(staticdata);
    int param2 = 0;
    in >> node.name >> param2;
    // A missing number leaves param2 at 0 and is accepted; 256 or -1 would not fit the byte and
    // removes the entity.
    if (node.name.empty() || !s.registry().node(node.name) || param2 < 0 || param2 > 255) {
        s.log(LogLevel::error, "falling node without a node (\"" + staticdata + "\") removed");
        s.remove_object(e.id());
        return;
    }
    node.param2 = uint8_t(param2);
    e.properties().textures = {node.name};
    e.set_acceleration({0, -movement_gravity(s), 0});
}

void FallingNodeEntity::on_step(Server& s, Entity& e, double) {
    if (!e.on_ground) return;
    Pos np = round_to_node(e.pos());
    std::optional<Node> here = s.get_node_or_null(np);
    if (!here) return;  // waits at the edge of the loaded map
    // Removed entities leave the object table only at the end of the step, so node can still be
    // read below.
    s.remove_object(e.id());
    const NodeDef* def = s.registry().node(here->name);
    if (def && def->buildable_to) {
        s.set_node(np, node);
        // Runs at once instead of waiting for the next step: a node that came to rest with nothing
        // under its new cell starts to fall again.
        s.check_for_falling(np);
    } else {
        drop_node_items(s, np, node);
    }
}

std::string FallingNodeEntity::get_staticdata(Server&, Entity&) {
    return node.name + " " + std::to_string(node.param2);
}

void register_builtin_entities(Server& s) {
    EntityDef item;
    item.name = "__builtin:item";
    item.initial_properties = item_properties();
    item.create = [] { return std::make_unique<ItemEntity>(); };
    s.registry().register_entity(std::move(item));

    EntityDef falling;
    falling.name = "__builtin:falling_node";
    falling.initial_properties = falling_node_properties();
    falling.create = [] { return std::make_unique<FallingNodeEntity>(); };
    s.registry().register_entity(std::move(falling));
}

}  // namespace tv
