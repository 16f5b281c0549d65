// Decorations: node columns and schematics on the surface nodes of a chunk.
#include <algorithm>
#include <cmath>
#include "engine/mapgen/mapgen_internal.h"
#include "engine/server/server.h"

namespace tv {

namespace {

// Writes of the decoration phase: into the chunk's buffer, keeping each column's highest
// non-air node current; beyond it they are kept in the buffer for the server thread, and
// seen by later reads of this chunk where the map would have taken them at once.
struct ChunkSink : NodeSink {
    ChunkBuffer& buf;
    std::unordered_map<Pos, MapNode, PosHash> written;  // beyond the chunk, into loaded blocks
    std::vector<int> top;  // per column: highest non-air y, minp.y - 1 when all air

    // Scans each column from the chunk's top, so terrain and ores must already be in the buffer.
    explicit ChunkSink(ChunkBuffer& b) : buf(b), top(size_t(CHUNK_SIZE) * CHUNK_SIZE) {
        for (int z = buf.minp.z; z <= buf.maxp.z; ++z)
            for (int x = buf.minp.x; x <= buf.maxp.x; ++x) rescan(x, z, buf.maxp.y);
    }
    // Walks down from a height above which the column is known to be air. One step down in y is
    // CHUNK_SIZE entries, as x runs fastest in the buffer. The height is tested before the node,
    // because the index may have left the buffer once y is below minp.y.
    void rescan(int x, int z, int from) {
        int y = from;
        size_t i = buf.index({x, y, z});
        while (y >= buf.minp.y && buf.nodes[i].content == CONTENT_AIR) {
            --y;
            i -= CHUNK_SIZE;
        }
        top[buf.column(x, z)] = y;
    }
    // Looks in the buffer first, then in this chunk's own writes beyond it, and last in the copied
    // surroundings, which are never changed.
    MapNode get(Pos p) override {
        if (buf.writable(p)) return buf.nodes[buf.index(p)];
        auto it = written.find(p);
        return it != written.end() ? it->second : buf.around_get(p);
    }
    void put(Pos p, MapNode n, bool force) override {
        if (!buf.writable(p)) {
            if (buf.drop_outside) return;
            // Queued whether or not the copy would allow it; only the local view in written
            // depends on may_write. finish_chunk replays the queue in this order.
            buf.outside.push_back({p, n, force});
            // An unloaded block takes the write later, as a pending write: unseen until then.
            if (buf.around.count(Pos{p.x >> 4, p.y >> 4, p.z >> 4}) && may_write(get(p).content, force)) written[p] = n;
            return;
        }
        MapNode& cur = buf.nodes[buf.index(p)];
        if (!may_write(cur.content, force)) return;
        cur = n;
        // Keeps the column's top right without a full scan: a node above it raises it, air put
        // exactly on it searches downwards, and other writes leave it alone.
        int& t = top[buf.column(p.x, p.z)];
        if (n.content != CONTENT_AIR && p.y > t) t = p.y;
        else if (n.content == CONTENT_AIR && p.y == t) rescan(p.x, p.z, p.y);
    }
};

// An empty mask allows every column, even one with no biome (-1); a filled mask refuses -1 and
// indices past its end.
bool column_allows(const std::vector<uint8_t>& mask, int biome) {
    return mask.empty() || (biome >= 0 && size_t(biome) < mask.size() && mask[size_t(biome)]);
}

// Counts matching neighbours at the surface's height and one above, and stops once enough are
// found. Reading through the sink lets nodes placed by earlier decorations count.
bool spawn_by_ok(const CompiledDeco& d, ChunkSink& sink, Pos surface) {
    if (d.spawn_count <= 0) return true;
    int found = 0;
    for (int dy = 0; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                // The column being decorated is not its own neighbour.
                if (dx == 0 && dz == 0) continue;
                if (d.spawn_by.contains(sink.get({surface.x + dx, surface.y + dy, surface.z + dz}).content) &&
                    ++found >= d.spawn_count)
                    return true;
            }
    return false;
}

// Random numbers are drawn only where there is a choice, so giving a decoration a height range or
// a second node shifts its later draws in the chunk.
void place_simple(const CompiledDeco& d, ChunkSink& sink, Pos surface, PseudoRandom& rng) {
    int height = d.height_max > d.height ? int(rng.next(d.height, d.height_max)) : d.height;
    content_t id = d.decoration.size() > 1 ? d.decoration[size_t(rng.next(0, int64_t(d.decoration.size()) - 1))]
                                           : d.decoration.front();
    for (int i = 1; i <= height; ++i) {
        Pos p{surface.x, surface.y + i, surface.z};
        content_t here = sink.get(p).content;
        // Ignore does not stop the column: above the chunk it stands for a block that is not
        // loaded, and the sink queues the write for it.
        if (here != CONTENT_AIR && here != CONTENT_IGNORE) break;
        sink.put(p, MapNode{id, 0, 0}, false);
    }
}

void place_schematic_deco(const CompiledDeco& d, ChunkSink& sink, Pos surface, PseudoRandom& rng) {
    int q = d.rotation ? *d.rotation : int(rng.next(0, 3));
    // Centring uses the size after rotation, as a quarter turn swaps x and z. With size.x 5 and
    // the surface at x = 10, the corner is 8 and the schematic covers 8 to 12.
    Pos size = rotated_size(d.schem.schematic->size, q);
    Pos minp{surface.x - (d.center_x ? size.x / 2 : 0), surface.y + 1 - (d.center_y ? size.y / 2 : 0),
             surface.z - (d.center_z ? size.z / 2 : 0)};
    place_cells(sink, minp, d.schem, q, d.force, rng);
}

void run_decoration(const CompiledDeco& d, ChunkSink& sink, ChunkBuffer& buf, PseudoRandom& rng) {
    for (int z0 = buf.minp.z; z0 <= buf.maxp.z; z0 += d.sidelen)
        for (int x0 = buf.minp.x; x0 <= buf.maxp.x; x0 += d.sidelen) {
            int x1 = std::min(x0 + d.sidelen - 1, buf.maxp.x), z1 = std::min(z0 + d.sidelen - 1, buf.maxp.z);
            double ratio = d.noise ? d.noise->at((x0 + x1) / 2.0, (z0 + z1) / 2.0) : d.fill_ratio;
            // Written this way round so that NaN is skipped as well as zero and negative ratios.
            if (!(ratio > 0)) continue;
            double want = ratio * double(x1 - x0 + 1) * double(z1 - z0 + 1);
            int64_t count = int64_t(std::floor(want));
            // Turns the fraction into a chance. An 8x8 square at ratio 0.02 wants 1.28 attempts:
            // one for certain and a second about 28% of the time.
            if (double(rng.next(0, 9999)) < (want - double(count)) * 10000) ++count;
            for (int64_t n = 0; n < count; ++n) {
                int x = int(rng.next(x0, x1)), z = int(rng.next(z0, z1));
                size_t col = buf.column(x, z);
                // The current top, not the terrain height: what an earlier attempt placed here is
                // now the surface, and place_on decides whether it qualifies.
                int y = sink.top[col];
                if (y >= buf.maxp.y || y < buf.minp.y) continue;  // surface above or below the chunk
                if (y < d.y_min || y > d.y_max) continue;
                Pos surface{x, y, z};
                if (!buf.writable(surface) || !d.place_on.contains(buf.nodes[buf.index(surface)].content)) continue;
                if (!column_allows(d.biomes, buf.biome[col])) continue;
                if (!spawn_by_ok(d, sink, surface)) continue;
                if (d.schematic) place_schematic_deco(d, sink, surface, rng);
                else place_simple(d, sink, surface, rng);
            }
        }
}

}  // namespace

void generate_decorations(MapGenerator& gen, ChunkBuffer& buf, uint64_t chunk_seed) {
    const auto& decos = gen.state().decos;
    if (decos.empty()) return;
    ChunkSink sink(buf);
    // Each decoration has its own random stream, seeded from the chunk and its index, so the
    // number of draws one makes does not shift the next. The shared sink still shows later
    // decorations what earlier ones placed.
    for (size_t i = 0; i < decos.size(); ++i) {
        PseudoRandom rng(int64_t(mix_seed(chunk_seed, 0xDEC0 + i)));
        run_decoration(decos[i], sink, buf, rng);
    }
}

}  // namespace tv
