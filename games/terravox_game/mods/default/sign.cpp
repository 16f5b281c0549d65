// default:sign_wall: a text players see when they point at it.
#include "engine/server/console.h"
#include "games/terravox_game/mods/default/init.h"
#include "games/terravox_game/mods/default/modules.h"

namespace default_ {

// Registers the wall sign node with its two callbacks, which work on the metadata at the sign's
// position. Construction stores a form with one field, named text, and an infotext of two quote
// marks. A submitted form is checked against protection, logged, and written back as both the text
// and the quoted infotext.
void register_sign(tv::Server& server) {
    tv::NodeDef d;
    d.name = "default:sign_wall";
    d.description = "Sign";
    d.drawtype = "nodebox";
    d.tiles = {"default_sign.png"};
    d.inventory_image = d.wield_image = "default_sign_wall.png";
    d.node_box.type = "wallmounted";
    // The three boxes are slabs 0.0625 thick, each against its face: y from 0.4375 to 0.5 here, y
    // from -0.5 to -0.4375 for the bottom, and the same span in x for the side.
    d.node_box.wall_top = tv::Box{-0.4375, 0.4375, -0.3125, 0.4375, 0.5, 0.3125};
    d.node_box.wall_bottom = tv::Box{-0.4375, -0.5, -0.3125, 0.4375, -0.4375, 0.3125};
    d.node_box.wall_side = tv::Box{-0.5, -0.3125, -0.4375, -0.4375, 0.3125, 0.4375};
    d.groups = {{"choppy", 2}, {"dig_immediate", 2}, {"attached_node", 1}};
    d.sounds = node_sound_defaults();
    d.paramtype = "light";
    d.paramtype2 = "wallmounted";
    d.sunlight_propagates = true;
    d.walkable = false;
    d.is_ground_content = false;
    d.legacy_wallmounted = true;
    d.on_construct = [](tv::Server& s, tv::Pos pos) {
        auto meta = s.get_meta(pos);
        meta.set_string("formspec", "field[text;;${text}]");
        meta.set_string("infotext", "\"\"");
    };
    d.on_receive_fields = [](tv::Server& s, tv::Pos pos, const std::string&, const tv::Fields& fields, tv::Player* sender) {
        // A null sender gives an empty name, so nothing below reads through the pointer.
        std::string name = sender ? sender->name() : "";
        if (s.is_protected(pos, name)) {
            s.record_protection_violation(pos, name);
            return;
        }
        auto it = fields.find("text");
        // A form sent without the field leaves the stored text alone.
        if (it == fields.end()) return;
        const std::string& text = it->second;
        // The text is the player's: one log line stays one line whatever it holds. The form
        // shows it through "${text}", which the engine escapes.
        s.log(tv::LogLevel::action, name + " wrote \"" + tv::escape_line(text) + "\" to sign at " + tv::pos_to_string(pos));
        auto meta = s.get_meta(pos);
        meta.set_string("text", text);
        meta.set_string("infotext", "\"" + text + "\"");
    };
    server.registry().register_node(std::move(d));
}

}  // namespace default_
