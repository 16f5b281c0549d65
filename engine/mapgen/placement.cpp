// Schematic placement into the map, and the pending writes kept for blocks not yet
// generated.
#include <fstream>
#include <sstream>
#include "engine/core/files.h"
#include "engine/mapgen/mapgen_internal.h"
#include "engine/server/internals.h"

namespace tv {

namespace {

const char* kPendingFile = "mapgen_pending.txt";

std::string pending_path(Server& server) {
    return server.world_path().empty() ? "" : server.world_path() + "/" + kPendingFile;
}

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

void place_cells(NodeSink& sink, Pos minp, const CompiledSchematic& cs, int q, bool force, PseudoRandom& rng) {
    const Schematic& s = *cs.schematic;
    for (int z = 0; z < s.size.z; ++z)
        for (int y = 0; y < s.size.y; ++y)
            for (int x = 0; x < s.size.x; ++x) {
                const Schematic::Cell& cell = s.cells[s.index(x, y, z)];
                if (cell.prob == 0) continue;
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
        if (!missing.count(bp)) {
            server.load_block(p);
            block = map.get_block(bp);
            if (!block) missing.insert(bp);
        }
        if (!block) {
            if (gen.generating()) pending_add(server, gen.state(), p, n, force);
            return;
        }
    }
    MapNode cur = block->at(node_index_in_block(p));
    if (!may_write(cur.content, force) || cur == n) return;
    const Registry& reg = server.registry();
    const NodeDef& olddef = reg.def_of(cur.content);
    map.set(p, n);
    if (cur.content != n.content) {
        map.meta_clear(p);
        map.timer_clear(p);
    }
    light_node_changed(server, p, olddef, reg.def_of(n.content));
    liquids_node_changed(server, p);
}

void pending_add(Server& server, MapgenState& st, Pos p, MapNode n, bool force) {
    st.pending[block_of(p)].push_back({uint16_t(node_index_in_block(p)), n, force});
    st.pending_unsaved += std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " " +
                          (force ? "1" : "0") + " " + std::to_string(n.param2) + " " +
                          server.registry().name_of(n.content) + "\n";
}

void pending_flush(Server& server, MapgenState& st) {
    if (st.pending_unsaved.empty()) return;
    std::string path = pending_path(server);
    if (!path.empty()) {
        std::ofstream out(path, std::ios::app | std::ios::binary);
        out << st.pending_unsaved;
        out.flush();
        if (!out) log_once(server, st, "mapgen: cannot write " + path);
    }
    st.pending_unsaved.clear();
}

// Reads the pending writes of earlier runs. Those whose block was generated and saved since
// are done; the file is written again without them.
void pending_load(Server& server, MapgenState& st) {
    if (st.pending_loaded) return;
    st.pending_loaded = true;
    std::string path = pending_path(server);
    if (path.empty()) return;
    auto text = read_file(path);
    if (!text) return;
    struct Line { Pos p; bool force; uint8_t param2; std::string name, text; };
    std::unordered_map<Pos, std::vector<Line>, PosHash> by_block;
    std::vector<Pos> order;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Line l;
        int force, param2;
        if (!(words >> l.p.x >> l.p.y >> l.p.z >> force >> param2 >> l.name) || param2 < 0 || param2 > 255) {
            log_once(server, st, "mapgen: skipped a damaged line of " + path);
            continue;
        }
        l.force = force != 0;
        l.param2 = uint8_t(param2);
        l.text = line;
        Pos bp = block_of(l.p);
        auto [it, added] = by_block.try_emplace(bp);
        if (added) order.push_back(bp);
        it->second.push_back(std::move(l));
    }
    std::string kept;
    for (Pos bp : order) {
        if (server.map().get_block(bp) || storage_load_block(server, bp)) continue;
        for (const Line& l : by_block[bp]) {
            MapNode n{server.registry().id_of(l.name), 0, l.param2};
            st.pending[bp].push_back({uint16_t(node_index_in_block(l.p)), n, l.force});
            kept += l.text + "\n";
        }
    }
    if (kept != *text && !write_file_atomic(path, kept)) server.log(LogLevel::error, "mapgen: cannot write " + path);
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
    std::shared_ptr<const Schematic> view(std::shared_ptr<const Schematic>{}, &s);
    CompiledSchematic cs = compile_schematic(server, *state_, view, opt.replacements);
    Pos size = rotated_size(s.size, q);
    if (has_word(opt.flags, "place_center_x")) minp.x -= size.x / 2;
    if (has_word(opt.flags, "place_center_y")) minp.y -= size.y / 2;
    if (has_word(opt.flags, "place_center_z")) minp.z -= size.z / 2;
    MapSink sink(server, *this);
    place_cells(sink, minp, cs, q, opt.force, rng);
    pending_flush(server, *state_);
    return true;
}

}  // namespace tv
