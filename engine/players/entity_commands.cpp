// The console's commands for objects: `objects X Y Z R` and `addentity NAME X Y Z [STATICDATA]`.
#include "engine/core/serialize.h"
#include "engine/players/entity_area.h"
#include "engine/server/console.h"

namespace tv {

// Prints objects as text lines and lets the console list objects and create entities.
// add_entity_commands registers the two handlers; each checks its words in turn, and at the first
// bad one fills error and returns false before anything in the world changes. object_line builds
// the reply for both commands, so a new entity is reported in the same form as a listed one.
std::string object_line(const Object& obj) {
    std::string name = obj.is_player() ? obj.player_name() : static_cast<const Entity&>(obj).name();
    Vec3 p = obj.pos();
    return "object " + std::to_string(obj.id()) + " " + name + " " + format_number(p.x) + " " +
           format_number(p.y) + " " + format_number(p.z);
}

namespace {

// Reads three numbers from args[at] on. The caller must have checked that they exist; out is
// written only once all three have parsed.
bool parse_vec(const std::vector<std::string>& args, size_t at, Vec3* out, std::string* error) {
    double v[3];
    for (int i = 0; i < 3; ++i)
        if (!parse_number(args[at + i], &v[i])) {
            *error = "bad number \"" + args[at + i] + "\"";
            return false;
        }
    *out = {v[0], v[1], v[2]};
    return true;
}

bool objects_command(Console& c, const std::vector<std::string>& args, std::string* error) {
    if (args.size() != 4) { *error = "usage: objects X Y Z R"; return false; }
    Vec3 p;
    double r;
    if (!parse_vec(args, 0, &p, error)) return false;
    if (!parse_number(args[3], &r) || r < 0) { *error = "bad radius \"" + args[3] + "\""; return false; }
    for (Object* obj : c.server().objects_inside_radius(p, r)) c.reply(object_line(*obj));
    return true;
}

bool addentity_command(Console& c, const std::vector<std::string>& args, std::string* error) {
    // The args hold no command word: args[0] is NAME, X Y Z start at 1, and the save string
    // therefore starts at word 4.
    if (args.size() < 4) { *error = "usage: addentity NAME X Y Z [STATICDATA]"; return false; }
    Vec3 p;
    if (!parse_vec(args, 1, &p, error)) return false;
    if (!c.server().registry().entity(args[0])) { *error = "unknown entity type \"" + args[0] + "\""; return false; }
    if (!within_map_edge(p)) { *error = "position beyond the world's edge"; return false; }
    if (!c.server().is_loaded(round_to_node(p))) { *error = "position not loaded"; return false; }
    // The save string is the rest of the line.
    std::string staticdata = c.rest_of_line(4);
    // A null result is possible even for a known type, since on_activate may remove the entity at
    // once.
    Entity* e = c.server().add_entity(p, args[0], staticdata);
    if (!e) { *error = "the entity removed itself"; return false; }
    c.reply(object_line(*e));
    return true;
}

}  // namespace

void add_entity_commands(Console& c) {
    c.add_command("objects", "objects X Y Z R", objects_command);
    c.add_command("addentity", "addentity NAME X Y Z [STATICDATA]", addentity_command);
}

}  // namespace tv
