/*
 * Registers two farm soils and four craft items, and offers planting and a shared marker to other
 * packages. The init hook first copies a non-empty farming_mod setting into the marker held in the
 * server's state, then fills the registry. place_seed works on a live world and finds farm soil by
 * its soil group, not by name, so other nodes with a high enough level take seeds too.
 */
#include "games/terravox_game/mods/farming/init.h"
#include "games/terravox_game/mods/default/init.h"

namespace farming {

Marker& marker(tv::Server& server) { return server.state<Marker>(); }

tv::ItemStack place_seed(tv::Server& server, tv::ItemStack stack, tv::Player* placer, const tv::PointedThing& pt,
                         const std::string& plantname) {
    // Only the top face counts: with the soil at (0,0,0), above must have y = 1, so a side face is
    // refused.
    if (!pt.is_node() || pt.above.y != pt.under.y + 1) return stack;
    auto under = server.get_node_or_null(pt.under);
    auto above = server.get_node_or_null(pt.above);
    if (!under || !above) return stack;
    const tv::NodeDef* under_def = server.registry().node(under->name);
    const tv::NodeDef* above_def = server.registry().node(above->name);
    if (!under_def || !above_def || !above_def->buildable_to) return stack;
    // Both farm soils pass with levels 2 and 3; a node outside the group counts as 0.
    if (tv::get_group(under_def->groups, "soil") < 2) return stack;
    // Without a placer, protection is checked for the empty name.
    std::string name = placer ? placer->name() : "";
    if (server.is_protected(pt.above, name)) {
        server.record_protection_violation(pt.above, name);
        return stack;
    }
    server.add_node(pt.above, tv::Node(plantname));
    // The stack came in by value, so the caller must store the returned one or the seed isn't used
    // up.
    if (!server.settings().get_bool("creative_mode")) stack.take_item(1);
    return stack;
}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "farming";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.init = [](tv::Server& server) {
        // A world that runs another farming variant names it here ("redo").
        if (auto mod = server.settings().get("farming_mod"); mod && !mod->empty()) marker(server).mod = *mod;
        auto soil = [](const char* name, const char* description, const char* top, tv::Groups groups) {
            tv::NodeDef d;
            d.name = name;
            d.description = description;
            d.tiles = {top, "default_dirt.png"};
            // Digging farm soil gives back plain dirt, so the soil itself can't be collected.
            d.drop = tv::Drop::of("default:dirt");
            d.groups = std::move(groups);
            d.sounds = default_::node_sound_dirt_defaults();
            return d;
        };
        server.registry().register_node(soil("farming:soil", "Soil", "farming_soil.png",
                                             {{"crumbly", 3}, {"not_in_creative_inventory", 1}, {"soil", 2}, {"field", 1}}));
        server.registry().register_node(soil("farming:soil_wet", "Wet Soil", "farming_soil_wet.png",
                                             {{"crumbly", 3}, {"not_in_creative_inventory", 1}, {"soil", 3}, {"wet", 1}, {"field", 1}}));
        const std::pair<const char*, const char*> items[] = {
            {"farming:wheat", "Wheat"}, {"farming:flour", "Flour"},
            {"farming:string", "String"}, {"farming:cotton", "Cotton"},
        };
        for (auto [name, description] : items) {
            tv::ItemDef d;
            d.name = name;
            d.description = description;
            // The first 8 characters are "farming:", so farming:wheat becomes farming_wheat.png.
            d.inventory_image = std::string(name).replace(0, 8, "farming_") + ".png";
            server.registry().register_craftitem(std::move(d));
        }
    };
    return def;
}

}  // namespace farming
