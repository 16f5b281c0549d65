/*
 * Builds the package definition whose init function reads the torch setting first and then runs
 * the loaders, so a missing settings file throws before this package registers anything. The
 * setting lives in the server's own Settings state: read_config writes it and finite_torches reads
 * it back on each call. The two campfire forms are built once, on first use, and handed out by
 * reference. The spark works apart from all this, swapping a kindling node for its matching
 * embers.
 */
#include "mods/emberwick/init.h"
#include <filesystem>
#include <stdexcept>
#include "engine/script/sandbox.h"
#include "games/terravox_game/mods/default/init.h"
#include "mods/emberwick/modules.h"

namespace emberwick {

const std::string& embers_formspec() {
    // The hotbar background takes the same origin as the eight-wide main row, 0,2.75, so the two
    // have to move together.
    static const std::string form = "size[8,6.75]" + default_::gui_bg + default_::gui_bg_img + default_::gui_slots +
                                    "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]"
                                    "background[5,5;1,1;emberwick_campfire_inactive.png;true]"
                                    "list[current_name;fuel;1,1.5;1,1;]"
                                    "list[current_player;main;0,2.75;8,1;]"
                                    "list[current_player;main;0,4;8,3;8]" +
                                    default_::get_hotbar_bg(0, 2.75);
    return form;
}

const std::string& burning_formspec() {
    static const std::string form = "size[8,6.75]" + default_::gui_bg + default_::gui_slots +
                                    "background[5,5;1,1;emberwick_campfire_active.png;true]"
                                    "list[current_name;fuel;1,1.5;1,1;]"
                                    "list[current_player;main;0,2.75;8,1;]"
                                    "list[current_player;main;0,4;8,3;8]";
    return form;
}

bool finite_torches(tv::Server& s) { return s.state<Settings>().finite_torches; }

void burn(tv::Server& s, const tv::PointedThing& pt) {
    if (!pt.is_node()) return;
    // The roll comes before the node lookup, so pointing at any node uses up a random number,
    // kindling or not.
    if (s.random().range(1, 5) != 1) return;
    auto node = s.get_node_or_null(pt.under);
    if (!node) return;
    if (node->name == "emberwick:kindling_contained")
        s.set_node(pt.under, tv::Node("emberwick:embers_contained"));
    else if (node->name == "emberwick:kindling")
        s.set_node(pt.under, tv::Node("emberwick:embers"));
}

// The file runs in an empty sandbox that can only hand back the one setting; a file that
// fails part way changes nothing.
void read_config(tv::Server& server) {
    std::string path = server.package_path("emberwick") + "/config.txt";
    std::error_code ec;
    // With an error_code a failed query returns false instead of throwing, so it ends in the same
    // message as an absent file.
    if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error("missing settings file " + path);
    tv::script::SettingsRead r = tv::script::run_settings_file(path, {{"finite_torches", tv::script::ValueType::boolean}});
    if (!r.found) throw std::runtime_error("missing settings file " + path);
    Settings& settings = server.state<Settings>();
    // Reset before the error check: a script that sets the value to true and then fails leaves it
    // off.
    settings.finite_torches = false;
    if (!r.error.empty()) {
        server.log(tv::LogLevel::error, r.error);
        return;
    }
    // A file that does not set the name is no error; an empty one keeps false.
    auto it = r.values.find("finite_torches");
    if (it != r.values.end()) settings.finite_torches = std::get<bool>(it->second);
}

tv::PackageDef package() {
    tv::PackageDef def;
    def.name = "emberwick";
    def.folder = TV_PACKAGE_DIR;
    def.depends = {"default"};
    def.init = [](tv::Server& server) {
        read_config(server);
        load_abms(server);
        load_nodes(server);
        load_craftitems(server);
        load_crafts(server);
        load_tools(server);
    };
    return def;
}

}  // namespace emberwick
