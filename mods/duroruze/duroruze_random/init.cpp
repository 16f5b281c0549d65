// The removestone, gone at its first signal, and the ghoststone, which turns invisible
// and passable while it carries power.
#include "mods/duroruze/duroruze_random/init.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/duroruze/duroruze/sparvel.h"

namespace duroruze_random {

namespace {

const std::string REMOVESTONE = "duroruze_random:removestone";
const std::string GHOST = "duroruze_random:ghoststone", GHOST_ACTIVE = "duroruze_random:ghoststone_active";

// Repeats one image for the three visible faces of the cube: a.png becomes
// "[inventorycube{a.png{a.png{a.png".
std::string inventorycube(const std::string& image) { return "[inventorycube{" + image + "{" + image + "{" + image; }

// The six face neighbours, up and down included, so ghoststones pass power through a wall or a
// column. Both states use the same set; otherwise a link could exist in one state and not in the
// other.
const sparvel::RuleSet& ghost_rules() {
    static const sparvel::RuleSet rules = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    return rules;
}

tv::NodeDef removestone_def() {
    tv::NodeDef def;
    def.name = REMOVESTONE;
    def.description = "Removestone";
    def.tiles = {"kervo_removestone.png"};
    def.inventory_image = inventorycube("kervo_removestone_inv.png");
    def.groups = {{"cracky", 3}};
    def.sounds = default_::node_sound_stone_defaults();
    sparvel::Effector e;
    // The node goes first, so update_autoconnect works on a spot that is already empty.
    e.action_on = [](tv::Server& s, tv::Pos pos, const tv::Node&, const sparvel::RuleName&) {
        s.remove_node(pos);
        sparvel::update_autoconnect(s, pos);
    };
    sparvel::set_device(def, {.receptor = {}, .effector = e, .conductor = {}});
    return def;
}

// Builds either half of a conductor pair: each half names the other as the node to become when
// power comes or goes. Changing one name alone would break the way back.
tv::NodeDef ghost_def(bool active) {
    tv::NodeDef def;
    sparvel::Conductor c;
    c.rules = ghost_rules();
    if (active) {
        def.name = GHOST_ACTIVE;
        def.drawtype = "airlike";
        def.paramtype = "light";
        // While active it cannot be pointed at or dug, so a player has to cut the power to get the
        // block back.
        def.pointable = def.walkable = def.diggable = false;
        def.sunlight_propagates = true;
        c.state = sparvel::state::on;
        c.offstate = GHOST;
        def.on_construct = [](tv::Server& s, tv::Pos pos) {
            tv::Pos above = pos + tv::Pos{0, 1, 0};
            // Only air is dug, so a real node above stays in place. The null stands for digging
            // without a player.
            if (s.get_node(above).name == "air") s.dig_node(above, nullptr);
        };
    } else {
        def.name = GHOST;
        def.description = "ghoststone";
        def.tiles = {"kervo_ghoststone.png"};
        def.inventory_image = inventorycube("kervo_ghoststone_inv.png");
        def.is_ground_content = true;
        def.groups = {{"cracky", 3}};
        def.sounds = default_::node_sound_stone_defaults();
        // The ordinary, solid half is the unpowered one, and it is what the recipe yields.
        c.state = sparvel::state::off;
        c.onstate = GHOST_ACTIVE;
    }
    sparvel::set_device(def, {.receptor = {}, .effector = {}, .conductor = c});
    return def;
}

// Both ghoststone halves have to be registered, as a change of power swaps one for the other by
// name.
void init(tv::Server& s) {
    s.registry().register_node(removestone_def());
    s.registry().register_node(ghost_def(false));
    s.registry().register_node(ghost_def(true));
    const std::string c = "default:cobble", g = "group:sparvel_conductor_craftable", st = "default:steel_ingot";
    // Both recipes put cobble on the four sides of a conductor and make four. Here the corners
    // stay empty; the ghoststone fills them with steel ingots, which keeps the two patterns apart.
    sparvel::register_shaped(s, REMOVESTONE + " 4", {{"", c, ""}, {c, g, c}, {"", c, ""}});
    sparvel::register_shaped(s, GHOST + " 4", {{st, c, st}, {c, g, c}, {st, c, st}});
}

}  // namespace

tv::PackageDef package() { return sparvel::device_package("duroruze_random", TV_PACKAGE_DIR, init); }

}  // namespace duroruze_random
