// Moving stones: switched on beside a powered wire, a stone becomes an entity that glides
// along the wire pushing the nodes ahead of it; the sticky one drags the run behind it.
#include "mods/duroruze/duroruze_movestones/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_movestones/movestones.h"
#include "mods/duroruze/duroruze_mvps/mvps.h"

namespace sparvel {

// The direction the powered side neighbour gives a stone at pos, if any.
std::optional<tv::Pos> get_movestone_direction(tv::Server& s, tv::Pos pos) {
    // The direction is at right angles to the side it belongs to, so the stone slides past the
    // wire and not into it. Power at x + 1 gives z - 1 and power at x - 1 gives z + 1, so stones
    // on opposite sides of one wire travel opposite ways. The order of the entries is the priority
    // when several sides are powered.
    static const std::pair<tv::Pos, tv::Pos> sides[4] = {
        {{1, 0, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {-1, 0, 0}}, {{0, 0, -1}, {1, 0, 0}}};
    for (auto [side, dir] : sides) {
        tv::Node n = s.get_node(pos + side);
        // A switched-on power source counts as well as a live wire. The places above and below are
        // not looked at.
        if (is_conductor_on(s, n) || is_receptor_on(s, n.name)) return dir;
    }
    return std::nullopt;
}

}  // namespace sparvel

namespace duroruze_movestones {

namespace {

const std::string STONE = "duroruze_movestones:movestone", STICKY = "duroruze_movestones:sticky_movestone";

// The node's tiles and the entity's cube textures both come from this list, so the stone keeps its
// look when it changes from one to the other.
std::vector<std::string> faces(bool sticky) {
    const std::string side = "kervo_movestone_side.png", end = sticky ? "kervo_sticky_movestone.png" : "kervo_movestone_arrows.png";
    return {side, side, side, side, end, end};
}

// Puts the stone's node back where it stopped; where a node still stands there, the stone
// comes back as an item instead of replacing it.
void come_to_rest(tv::Server& s, tv::Pos pos, const std::string& nodename) {
    // An unloaded position gives no node here and takes the item branch, just as an occupied one
    // does.
    std::optional<tv::Node> here = s.get_node_or_null(pos);
    if (here && sparvel::mvps_free_place(s, *here)) {
        s.set_node(pos, tv::Node(nodename));
        sparvel::update_autoconnect(s, pos);
    } else {
        s.add_item(tv::to_vec(pos), tv::ItemStack(nodename));
    }
}

// Drives a travelling stone. Nothing is planned ahead: each step reads the wire again from the
// nearest node position and then either pushes on or ends the journey. lastdir stays zero until a
// push has succeeded, which is how a stone that never moved is told apart.
class MovestoneLogic : public tv::EntityLogic {
public:
    explicit MovestoneLogic(bool sticky) : sticky_(sticky) {}
    tv::Pos lastdir{0, 0, 0};

    void on_step(tv::Server& s, tv::Entity& e, double) override {
        const std::string nodename = sticky_ ? STICKY : STONE;
        // Between two centres the nearer node counts: at z = -0.4 the stone still belongs to z =
        // 0, at z = -0.6 to z = -1.
        tv::Pos pos = tv::round_to_node(e.pos());
        std::optional<tv::Pos> dir = sparvel::get_movestone_direction(s, pos);
        if (!dir) {
            tv::Node here = s.get_node(pos);
            // A stone that never moved has no direction to push along.
            if (here.name != "ignore" && !sparvel::mvps_free_place(s, here) && lastdir != tv::Pos{0, 0, 0}) {
                // Tries to clear the node the stone overlaps, so that come_to_rest finds a free
                // place. The result is not needed: if the push is refused, the node is still there
                // and the stone ends as an item.
                sparvel::mvps_push(s, pos, lastdir, sparvel::MOVESTONE_MAXIMUM_PUSH);
                if (sticky_) sparvel::mvps_pull_all(s, pos, lastdir, sparvel::MOVESTONE_MAXIMUM_PUSH);
            }
            stop(s, e, pos, nodename);
            return;
        }
        tv::Pos front = pos + *dir;
        auto pushed = sparvel::mvps_push(s, front, *dir, sparvel::MOVESTONE_MAXIMUM_PUSH);
        // Only a refusal ends the journey. A free place in front gives an empty stack, which is
        // still a result, and the stone goes on.
        if (!pushed) {
            stop(s, e, pos, nodename);
            return;
        }
        sparvel::mvps_process_stack(s, pushed->stack);
        // The mover adds the old row's length to front to find the tip. With nothing to push, the
        // tip is front itself, so a player standing there is still moved along.
        sparvel::mvps_move_objects(s, front, *dir, pushed->oldstack);
        lastdir = *dir;
        e.set_velocity(tv::to_vec(*dir) * 2);
        // This comes after the push and does nothing until the place right behind pos is free, so
        // repeated steps at one position pull the run only once.
        if (sticky_) sparvel::mvps_pull_all(s, pos, *dir, sparvel::MOVESTONE_MAXIMUM_PUSH);
    }

    bool on_punch(tv::Server& s, tv::Entity& e, tv::Object* puncher, double, const tv::ToolCapabilities&, tv::Vec3,
                  int) override {
        s.remove_object(e.id());
        // Without a player behind the punch p is null, and the stone goes without giving an item.
        if (tv::Player* p = puncher ? puncher->as_player() : nullptr)
            p->inventory().add_item("main", tv::ItemStack(sticky_ ? STICKY : STONE));
        return true;
    }

private:
    bool sticky_;
    // pos and nodename come from the caller's own variables, so they stay valid once the entity
    // has been removed.
    void stop(tv::Server& s, tv::Entity& e, tv::Pos pos, const std::string& nodename) {
        s.remove_object(e.id());
        come_to_rest(s, pos, nodename);
    }
};

// The effector, the entity registration and the unmov list must agree on this name, so they all
// build it here.
std::string entity_of(const std::string& node) { return node + "_entity"; }

tv::NodeDef stone_def(bool sticky) {
    tv::NodeDef def;
    def.name = sticky ? STICKY : STONE;
    def.description = sticky ? "Sticky Movestone" : "Movestone";
    def.tiles = faces(sticky);
    def.paramtype2 = "facedir";
    def.legacy_facedir_simple = true;
    def.groups = {{"cracky", 3}};
    def.sounds = default_::node_sound_stone_defaults();
    if (sticky) def.inventory_image = "[inventorycube{kervo_sticky_movestone.png{kervo_movestone_side.png{kervo_movestone_side.png";
    sparvel::Effector eff;
    const std::string node = def.name;
    eff.action_on = [node](tv::Server& s, tv::Pos pos, const tv::Node&, const sparvel::RuleName&) {
        // A stone powered only from above or below has no direction and stays a node.
        if (!sparvel::get_movestone_direction(s, pos)) return;
        // The place must be empty before the wires around it are reshaped and before the entity
        // starts there; otherwise the stone would meet its own node when it stops.
        s.remove_node(pos);
        sparvel::update_autoconnect(s, pos);
        s.add_entity(tv::to_vec(pos), entity_of(node));
    };
    // Only the effector is filled in: the stone reacts to power but neither gives nor carries it.
    sparvel::set_device(def, {.receptor = {}, .effector = eff, .conductor = {}});
    return def;
}

tv::EntityDef stone_entity(bool sticky) {
    tv::EntityDef def;
    def.name = entity_of(sticky ? STICKY : STONE);
    def.initial_properties.physical = false;
    def.initial_properties.visual = "cube";
    def.initial_properties.textures = faces(sticky);
    def.initial_properties.collisionbox = {-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};
    // A new logic object for each entity keeps lastdir separate between stones.
    def.create = [sticky] { return std::make_unique<MovestoneLogic>(sticky); };
    return def;
}

void init(tv::Server& s) {
    for (bool sticky : {false, true}) {
        s.registry().register_node(stone_def(sticky));
        s.registry().register_entity(stone_entity(sticky));
        // A stone lies close to the tip it pushes at, so without this mvps_move_objects could
        // shift it, or another stone, a whole node on top of its own velocity.
        sparvel::register_mvps_unmov(s, entity_of(sticky ? STICKY : STONE));
    }
    const std::string st = "default:stone", g = "group:sparvel_conductor_craftable", glue = "duroruze_materials:glue";
    sparvel::register_shaped(s, STONE + " 2", {{st, st, st}, {g, g, g}, {st, st, st}});
    sparvel::register_shaped(s, STICKY + " 2", {{glue, STONE, glue}});
}

}  // namespace

tv::PackageDef package() {
    tv::PackageDef def = sparvel::device_package("duroruze_movestones", TV_PACKAGE_DIR, init);
    def.depends.push_back("duroruze_mvps");
    // The materials package is optional because only the sticky recipe names something from it.
    def.optional_depends = {"duroruze_materials"};
    return def;
}

}  // namespace duroruze_movestones
