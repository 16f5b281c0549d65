// Schematic placement into the map, and the pending writes kept for blocks not yet
// generated.
#include <cstdio>
#include <sstream>
#include "engine/core/files.h"
#include "engine/mapgen/mapgen_internal.h"
#include "engine/server/internals.h"

namespace tv {

namespace {

// Older worlds kept their pending writes in this file; pending_load reads it and
// mapgen_pending_committed deletes it.
const char* kPendingFile = "mapgen_pending.txt";

// A world without a path gives an empty result, which pending_load takes as having no file to
// read.
std::string pending_path(Server& server) {
    return server.world_path().empty() ? "" : server.world_path() + "/" + kPendingFile;
}

// Commas become blanks and the words are compared whole, so "place_center_x, place_center_z" holds
// both flags, while a longer word that merely contains one does not count.
bool has_word(const std::string& flags, const std::string& word) {
    std::string f = flags;
    for (char& c : f)
        if (c == ',') c = ' ';
    std::istringstream in(f);
    std::string w;
    while (in >> w)
        if (w == word) return true;
    return false;
}

}  // namespace

// Walks the cells in z, y, x order and draws from rng on the way. The draw comes before the id
// check, so a node that did not resolve still uses up its draw and does not shift the choices made
// for later cells.
void place_cells(NodeSink& sink, Pos minp, const CompiledSchematic& cs, int q, bool force, PseudoRandom& rng) {
    const Schematic& s = *cs.schematic;
    for (int z = 0; z < s.size.z; ++z)
        for (int y = 0; y < s.size.y; ++y)
            for (int x = 0; x < s.size.x; ++x) {
                const Schematic::Cell& cell = s.cells[s.index(x, y, z)];
                if (cell.prob == 0) continue;
                // Probability 255 takes no draw. Otherwise draws below prob place the cell: with
                // prob 51 the values 0 to 50 out of 0 to 254 pass, one in five.
                if (cell.prob < 255 && rng.next(0, 254) >= cell.prob) continue;
                content_t id = cs.ids[cell.name];
                if (id == CONTENT_IGNORE) continue;
                int rx, rz;
                rotate_xz(s.size, q, x, z, &rx, &rz);
                uint8_t p2 = rotate_param2(cs.paramtype2[cell.name], cell.param2, q);
                sink.put({minp.x + rx, minp.y + y, minp.z + rz}, MapNode{id, 0, p2}, force);
            }
}

MapNode MapSink::get(Pos p) { return server.map().get(p); }

void MapSink::put(Pos p, MapNode n, bool force) {
    Map& map = server.map();
    MapBlock* block = map.get_block_of(p);
    if (!block) {
        // A stored block loads; while a chunk is generated no further chunk is, and the
        // write waits for its block instead.
        Pos bp = block_of(p);
        // Blocks that could not be had are remembered in the sink, so many cells falling into one
        // of them cost a single load attempt.
        if (!missing.count(bp)) {
            server.load_block(p);
            block = map.get_block(bp);
            if (!block) missing.insert(bp);
        }
        if (!block) {
            // When no chunk is being generated, a write whose block cannot be had is dropped.
            if (gen.generating()) pending_add(server, gen.state(), p, n, force);
            return;
        }
    }
    // This is a copy, so the old content is still known after map.set replaces the node.
    MapNode cur = block->at(node_index_in_block(p));
    if (!may_write(cur.content, force) || cur == n) return;
    const Registry& reg = server.registry();
    const NodeDef& olddef = reg.def_of(cur.content);
    map.set(p, n);
    // A change of param2 alone keeps the node's metadata and timer.
    if (cur.content != n.content) {
        map.meta_clear(p);
        map.timer_clear(p);
    }
    light_node_changed(server, p, olddef, reg.def_of(n.content));
    liquids_node_changed(server, p);
}

// Keeps each write twice: decoded in pending, and as a line of text for saving. The line holds the
// node's name, not its id, and its field order must match parse_pending: a forced write of "a:b"
// with param2 2 at (10, -3, 5) becomes "10 -3 5 1 2 a:b".
void pending_add(Server& server, MapgenState& st, Pos p, MapNode n, bool force) {
    Pos bp = block_of(p);
    st.pending[bp].push_back({uint16_t(node_index_in_block(p)), n, force});
    st.pending_text[bp] += std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " " +
                           (force ? "1" : "0") + " " + std::to_string(n.param2) + " " +
                           server.registry().name_of(n.content) + "\n";
    st.pending_changed.insert(bp);
}

// The block stays marked as changed although its text is gone, which makes the next save replace
// its stored record with an empty one.
void pending_done(MapgenState& st, Pos bp) {
    st.pending.erase(bp);
    st.pending_text.erase(bp);
    st.pending_changed.insert(bp);
}

namespace {

// Lines of one block's pending writes; false at the first damaged line.
bool parse_pending(Server& server, MapgenState& st, const std::string& text, bool from_file, const std::string& where) {
    std::istringstream in(text);
    std::string line;
    bool clean = true;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Pos p;
        int force, param2;
        std::string name, extra;
        // A trailing extra word damages a line just as a missing one does. A damaged line is
        // dropped alone and the lines after it are still read.
        if (!(words >> p.x >> p.y >> p.z >> force >> param2 >> name) || (words >> extra) || param2 < 0 ||
            param2 > 255 || (force != 0 && force != 1) || !block_within_map_edge(block_of(p))) {
            log_once(server, st, "mapgen: skipped a damaged pending write in " + where);
            clean = false;
            continue;
        }
        Pos bp = block_of(p);
        // Its block was generated and stored since: the write is done.
        if (server.map().get_block(bp) || storage_block_stored(server, bp)) {
            // Marking the block makes the next save write its record without this line.
            st.pending_changed.insert(bp);
            continue;
        }
        MapNode n{server.registry().id_of(name), 0, uint8_t(param2)};
        st.pending[bp].push_back({uint16_t(node_index_in_block(p)), n, force != 0});
        st.pending_text[bp] += line + "\n";
        // Lines from the file are not in the database yet, so their blocks must be saved; lines
        // read from the database are there already.
        if (from_file) st.pending_changed.insert(bp);
    }
    return clean;
}

}  // namespace

// Reads the pending writes of earlier runs from the map database (and, once, from the
// file an older world kept them in).
void pending_load(Server& server, MapgenState& st) {
    if (st.pending_loaded) return;
    st.pending_loaded = true;
    for (const auto& [bp, text] : storage_all_pending(server))
        if (!parse_pending(server, st, text, false, "the map database")) st.pending_changed.insert(bp);
    std::string path = pending_path(server);
    if (path.empty()) return;
    if (auto text = read_file(path)) {
        parse_pending(server, st, *text, true, path);
        st.pending_legacy_file = true;
    }
}

// Leaves pending_changed as it is. The marks go in mapgen_pending_committed, so a save that is not
// committed is repeated by the next one.
void mapgen_save_pending(Server& server) {
    if (!server.in->mapgen) return;
    MapgenState& st = server.in->mapgen->state();
    for (Pos bp : st.pending_changed) {
        auto it = st.pending_text.find(bp);
        storage_save_pending(server, bp, it == st.pending_text.end() ? std::string() : it->second);
    }
}

// Call this once the text from mapgen_save_pending is committed, with no pending write added in
// between, since all marks are cleared. The old file is deleted here and not at load, so its
// writes stay on disk until the database holds them.
void mapgen_pending_committed(Server& server) {
    if (!server.in->mapgen) return;
    MapgenState& st = server.in->mapgen->state();
    st.pending_changed.clear();
    if (st.pending_legacy_file) {
        st.pending_legacy_file = false;
        std::remove(pending_path(server).c_str());
    }
}

bool MapGenerator::place_schematic(Server& server, Pos minp, const std::string& path, const PlaceOptions& opt) {
    auto s = schematic(path);
    if (!s) {
        server.log(LogLevel::error, "mapgen: " + s.error());
        return false;
    }
    return place_schematic(server, minp, **s, opt);
}

bool MapGenerator::place_schematic(Server& server, Pos minp, const Schematic& s, const PlaceOptions& opt) {
    // The seed comes from the world seed and the position before centring, so the same call
    // repeats the same rotation and cells. The uint32_t casts keep a negative z from spreading its
    // sign bits over the y half.
    PseudoRandom rng(int64_t(mix_seed(mix_seed(server.seed(), uint64_t(uint32_t(minp.x))),
                                      uint64_t(uint32_t(minp.y)) << 32 | uint32_t(minp.z))));
    int q;
    if (opt.rotation == "random") {
        q = int(rng.next(0, 3));
    } else if (auto r = parse_rotation(opt.rotation)) {
        q = *r;
    } else {
        server.log(LogLevel::error, "mapgen: bad schematic rotation \"" + opt.rotation + "\"");
        return false;
    }
    // This pointer owns nothing, so the compiled schematic must not outlive s; here both end with
    // the call.
    std::shared_ptr<const Schematic> view(std::shared_ptr<const Schematic>{}, &s);
    CompiledSchematic cs = compile_schematic(server, *state_, view, opt.replacements);
    // Centring uses the size after the turn: a 5 by 3 base turned by 90 degrees is 3 by 5 and
    // moves by 1 in x and 2 in z.
    Pos size = rotated_size(s.size, q);
    if (has_word(opt.flags, "place_center_x")) minp.x -= size.x / 2;
    if (has_word(opt.flags, "place_center_y")) minp.y -= size.y / 2;
    if (has_word(opt.flags, "place_center_z")) minp.z -= size.z / 2;
    MapSink sink(server, *this);
    place_cells(sink, minp, cs, q, opt.force, rng);
    return true;
}

}  // namespace tv
