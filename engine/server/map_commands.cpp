// Console commands on nodes and blocks.
#include "engine/server/console.h"
#include "engine/server/internals.h"
#include "engine/sim/scheduler.h"

namespace tv {

namespace {

// Three words split by spaces, the same shape the commands read, so a position from a reply can be
// typed back: x 1, y -2, z 3 gives "1 -2 3".
std::string pos_words(Pos p) { return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z); }

bool not_loaded(Pos p, std::string* err) {
    *err = pos_to_string(p) + " is not loaded";
    // The constant false lets a handler fill in the error and fail in a single return.
    return false;
}

// set and swap: X Y Z NAME [PARAM2]
bool parse_write(Console& c, const std::vector<std::string>& a, const char* usage, Pos* p, Node* n, std::string* err) {
    // Each failing check writes *err and yields false through the comma operator. *p may already
    // be filled when a later check fails, so the handlers use p and n only after a true result.
    if (a.size() < 4 || a.size() > 5) return *err = usage, false;
    if (!parse_pos(a, 0, p, err)) return false;
    const NodeDef* def = c.server().registry().node(a[3]);
    // "ignore" is the name get_node gives for a place that is not loaded, so it is refused as
    // something to write.
    if (!def || def->name == "ignore") return *err = "unknown node '" + a[3] + "'", false;
    int param2 = 0;
    // The range check protects the uint8_t cast below, where 256 would become 0. Without the fifth
    // word param2 is 0.
    if (a.size() == 5 && (!parse_int(a[4], &param2) || param2 < 0 || param2 > 255))
        return *err = "bad PARAM2 '" + a[4] + "' (0 to 255)", false;
    *n = Node(def->name, uint8_t(param2));
    // Tested here to get its own message, because set_node and swap_node return the same plain
    // false for this and for their other failures.
    if (!c.server().is_loaded(*p)) return not_loaded(*p, err);
    return true;
}

}  // namespace

void add_map_commands(Console& console) {
    console.add_command("set", "set X Y Z NAME [PARAM2]", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        Pos p;
        Node n;
        if (!parse_write(c, a, "usage: set X Y Z NAME [PARAM2]", &p, &n, err)) return false;
        // set_node drops the metadata and timer at p and runs the construct and destruct
        // callbacks.
        return c.server().set_node(p, n) ? true : (*err = "cannot set " + pos_to_string(p), false);
    });
    console.add_command("swap", "swap X Y Z NAME [PARAM2]", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        Pos p;
        Node n;
        if (!parse_write(c, a, "usage: swap X Y Z NAME [PARAM2]", &p, &n, err)) return false;
        // swap_node keeps the metadata and timer at p and runs none of those callbacks, so a chest
        // swapped this way keeps its contents.
        return c.server().swap_node(p, n) ? true : (*err = "cannot swap " + pos_to_string(p), false);
    });
    console.add_command("remove", "remove X Y Z", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        Pos p;
        if (a.size() != 3) return *err = "usage: remove X Y Z", false;
        if (!parse_pos(a, 0, &p, err)) return false;
        if (!c.server().is_loaded(p)) return not_loaded(p, err);
        return c.server().remove_node(p) ? true : (*err = "cannot remove " + pos_to_string(p), false);
    });
    console.add_command("get", "get X Y Z", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        Pos p;
        if (a.size() != 3) return *err = "usage: get X Y Z", false;
        if (!parse_pos(a, 0, &p, err)) return false;
        Node n = c.server().get_node(p);  // "ignore" where not loaded
        // param1 is printed before param2, the reverse of the argument order of Node's
        // constructor.
        c.reply("node " + pos_words(p) + " " + n.name + " " + std::to_string(n.param1) + " " + std::to_string(n.param2));
        return true;
    });
    console.add_command("meta", "meta X Y Z", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        Pos p;
        if (a.size() != 3) return *err = "usage: meta X Y Z", false;
        if (!parse_pos(a, 0, &p, err)) return false;
        if (!c.server().is_loaded(p)) return not_loaded(p, err);
        const MetaTable* m = c.server().map().meta(p);
        // No metadata counts as success without any reply line, while a block that is not loaded
        // is an error.
        if (!m) return true;
        for (const auto& [k, v] : m->fields) c.reply("meta " + pos_words(p) + " " + escape_line(k) + "=" + escape_line(v));
        // Only filled slots are listed, numbered from 1: an item in slots[2] is reported as slot
        // 3, and a list with nothing in it gives no line.
        for (const auto& [list, inv] : m->inventory.lists())
            for (size_t i = 0; i < inv.slots.size(); ++i)
                if (!inv.slots[i].empty())
                    c.reply("inv " + pos_words(p) + " " + escape_line(list) + " " + std::to_string(i + 1) + " " + escape_line(inv.slots[i].to_string()));
        return true;
    });
    console.add_command("load", "load X Y Z", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        Pos p;
        if (a.size() != 3) return *err = "usage: load X Y Z", false;
        if (!parse_pos(a, 0, &p, err)) return false;
        // load_block gives the same false for a block past the edge as for one with nothing
        // stored, so the edge is tested first for a message of its own.
        if (!within_map_edge(to_vec(p)))
            return *err = pos_to_string(p) + " is beyond the world's edge (" + std::to_string(MAP_EDGE) + " each way)", false;
        // Also true for a block already in memory. Loading one that came in for a player therefore
        // clears its for_players flag, and unload_unused_blocks then passes over it.
        if (c.server().load_block(p)) {
            // What the console loads stays until it unloads it.
            if (MapBlock* b = c.server().map().get_block_of(p)) b->for_players = false;
            return true;
        }
        return *err = "nothing is stored or generated for the block at " + pos_to_string(p), false;
    });
    console.add_command("unload", "unload X Y Z", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        Pos p;
        if (a.size() != 3) return *err = "usage: unload X Y Z", false;
        if (!parse_pos(a, 0, &p, err)) return false;
        if (!c.server().is_loaded(p)) return not_loaded(p, err);
        // Since the block was found loaded just above, false here means that the save failed.
        return c.server().unload_block(p) ? true : (*err = "cannot save the block at " + pos_to_string(p) + "; it stays loaded", false);
    });
    console.add_registered_kind("rules", [](Server& s) {
        std::vector<std::string> out;
        for (const auto& abm : s.in->sched->abms) {
            std::string name = abm.def.label;
            // A rule without a label is listed by its node names joined with commas: "a" and "b"
            // give "a,b".
            if (name.empty())
                for (const auto& n : abm.def.nodenames) name += (name.empty() ? "" : ",") + n;
            out.push_back(name);
        }
        return out;
    });
}

}  // namespace tv
