// Terrain of each generator: a height per column from 2D noise, biome layers, water up to
// sea level and caves from 3D noise.
#include <algorithm>
#include <cmath>
#include "engine/mapgen/mapgen_internal.h"
#include "engine/server/server.h"

namespace tv {

namespace {

NoiseParams np(double offset, double scale, double spread, int64_t seed, int octaves, double persist,
               std::string flags = "") {
    NoiseParams p;
    p.offset = offset;
    p.scale = scale;
    p.spread = {spread, spread, spread};
    p.seed = seed;
    p.octaves = octaves;
    p.persist = persist;
    p.flags = std::move(flags);
    return p;
}

// The lattice spacing must divide CHUNK_SIZE evenly, since lattice points are placed from the
// chunk's corner and the last one has to land exactly one node past its far side.
constexpr int kCaveStep = 4;                         // cave noise lattice spacing
// The extra point closes the last cell. An 80-node chunk has 20 cells and 21 points, so the node
// at offset 79 blends points 19 and 20.
constexpr int kCaveLattice = CHUNK_SIZE / kCaveStep + 1;
constexpr double kCaveWidth = 0.055;                 // |noise| below this on both surfaces
constexpr int kCaveRoof = 3;                         // top nodes of the ground never carved
constexpr int kLavaDepth = -512;

// The noises and height formula of one generator kind. All seven noises are constructed whatever
// the kind; the height formula and needs_height_noise decide which of the first three are sampled.
struct Shape {
    std::string kind;
    Noise base, hills, mount, heat, humidity, cave1, cave2;

    Shape(const std::string& k, uint64_t seed)
        : kind(k),
          base(np(0, 1, k == "v5" ? 250 : 600, 82341, 5, 0.6), seed),
          hills(np(0, 1, 250, 5934, 3, 0.5), seed),
          mount(np(-0.25, 1, 500, 5333, 4, 0.5), seed),
          heat(np(50, 50, 1000, 5349, 3, 0.5), seed),
          humidity(np(50, 50, 1000, 842, 3, 0.5), seed),
          cave1(NoiseParams{0, 1, {48, 24, 48}, 34329, 2, 0.5, 2.0, ""}, seed),
          cave2(NoiseParams{0, 1, {48, 24, 48}, 9931, 2, 0.5, 2.0, ""}, seed) {}

    bool has_ground() const { return kind != "singlenode"; }
    bool has_caves() const { return kind != "singlenode"; }

    // The surface height of a column from its noise values.
    int height_of(double b, double hills_v, double mount_v) const {
        if (kind == "flat") return 8;
        if (kind == "singlenode") return -31000 - 1;
        double h;
        if (kind == "v5") {
            // Hills scale the base noise instead of adding to it, so where b is 0 the height stays
            // 6 whatever hills_v is. With b = 0.5 and hills_v = 0.5 this gives 6 + 7 * 1.3 = 15.1,
            // stored as 15.
            h = 6 + 14 * b * (1 + 0.6 * hills_v);
        } else if (kind == "v6") {
            // Negative values are cut off before squaring, otherwise deep hollows in the noise
            // would rise as hills.
            double hl = std::max(0.0, hills_v);
            h = 2 + 12 * b + 20 * hl * hl;
        } else {  // v7
            // Squaring keeps low mountain noise nearly flat and lets high values dominate: m = 0.1
            // adds 0.9 nodes, m = 0.5 adds 22.5.
            double m = std::max(0.0, mount_v);
            h = 6 + 25 * b + 10 * hills_v + 90 * m * m;
        }
        // Floor rounds down on both sides of zero. A plain cast would send -0.5 and 0.5 both to 0
        // and make that level twice as wide as the others.
        return int(std::floor(h));
    }
    // Must agree with height_of: a kind excluded here gets all-zero height grids, so its formula
    // must not depend on them.
    bool needs_height_noise() const { return kind != "flat" && kind != "singlenode"; }
};

// The surface of a column without a registered biome.
struct Layers {
    content_t top, filler, stone, water, dust, dust_water;
    int depth_top, depth_filler;
};

// The branch order matters. Hot, dry v6 land is tested before the beach, so its shores stay desert
// sand, and the cold branch handles its own beach by using gravel. The climate limits apply to v6
// alone.
Layers default_layers(const MapgenState& st, const std::string& kind, int h, double heat, double humidity) {
    const BaseNodes& b = st.base;
    Layers l{b.grass, b.dirt, b.stone, b.water, CONTENT_IGNORE, CONTENT_IGNORE, 1, 3};
    // This also covers the sea floor, since any surface below sea level passes the test.
    bool beach = h <= SEA_LEVEL + 1;
    if (kind == "v6" && heat > 70 && humidity < 40) {
        l = {b.desert_sand, b.desert_sand, b.desert_stone, b.water, CONTENT_IGNORE, CONTENT_IGNORE, 1, 2};
    } else if (kind == "v6" && heat < 20) {
        l = {beach ? b.gravel : b.dirt_with_snow, b.dirt, b.stone, b.water, CONTENT_IGNORE, b.ice, 1, 2};
    } else if (beach) {
        l = {b.sand, b.sand, b.stone, b.water, CONTENT_IGNORE, CONTENT_IGNORE, 1, 2};
    }
    return l;
}

Layers biome_layers(const MapgenState& st, const CompiledBiome& bm) {
    const BaseNodes& b = st.base;
    // Missing stone and water are replaced here, while a missing top, filler or dust stays
    // CONTENT_IGNORE for generate_terrain to handle. Negative depths become 0, which drops that
    // layer: with depth_top 0 the filler starts at the surface.
    return {bm.top, bm.filler, bm.stone != CONTENT_IGNORE ? bm.stone : b.stone,
            bm.water != CONTENT_IGNORE ? bm.water : b.water, bm.dust, bm.dust_water,
            std::max(0, bm.depth_top), std::max(0, bm.depth_filler)};
}

// Cave noise on a coarse lattice, read back with trilinear interpolation.
struct CaveField {
    std::vector<float> a, b;
    static size_t idx(int x, int y, int z) { return (size_t(z) * kCaveLattice + y) * kCaveLattice + x; }
    // top: per lattice column (x fastest), the highest lattice y read back; -1 for none.
    // Only those points are evaluated.
    void fill(const Shape& s, Pos minp, const std::vector<int>* top = nullptr) {
        // Zero lies within kCaveWidth, so a point left unevaluated would look like a cave if it
        // were read. The caller's top heights must therefore cover every point that is blended
        // later.
        a.assign(size_t(kCaveLattice) * kCaveLattice * kCaveLattice, 0.0f);
        b.assign(a.size(), 0.0f);
        for (int z = 0; z < kCaveLattice; ++z)
            for (int x = 0; x < kCaveLattice; ++x) {
                int ytop = top ? (*top)[size_t(z) * kCaveLattice + x] : kCaveLattice - 1;
                for (int y = 0; y <= ytop; ++y) {
                    size_t i = idx(x, y, z);
                    // Points are taken at world positions, so a chunk's last lattice plane
                    // coincides with the first plane of the next chunk and caves continue across
                    // the border.
                    double px = minp.x + x * kCaveStep, py = minp.y + y * kCaveStep, pz = minp.z + z * kCaveStep;
                    a[i] = float(s.cave1.at(px, py, pz));
                    b[i] = float(s.cave2.at(px, py, pz));
                }
            }
    }
};

// One column of the cave field: the x and z blends of each lattice height done once, so
// each node only blends in y.
struct CaveColumn {
    float fz;
    // Indexed by lattice height, then by the near or far z side. Entries above lattice_top stay
    // uninitialised, so hollow may only be asked about nodes whose upper lattice point is at or
    // below it.
    float ax[kCaveLattice][2], bx[kCaveLattice][2];
    static float lerp(float p, float q, float t) { return p + (q - p) * t; }
    CaveColumn(const CaveField& f, int lx, int lz, int lattice_top) {
        // The cell and the position inside it: lx = 10 gives x0 = 2 and fx = 0.5, halfway between
        // points 2 and 3.
        int x0 = lx / kCaveStep, z0 = lz / kCaveStep;
        float fx = float(lx % kCaveStep) / kCaveStep;
        fz = float(lz % kCaveStep) / kCaveStep;
        for (int y = 0; y <= lattice_top; ++y)
            for (int dz = 0; dz < 2; ++dz) {
                ax[y][dz] = lerp(f.a[CaveField::idx(x0, y, z0 + dz)], f.a[CaveField::idx(x0 + 1, y, z0 + dz)], fx);
                bx[y][dz] = lerp(f.b[CaveField::idx(x0, y, z0 + dz)], f.b[CaveField::idx(x0 + 1, y, z0 + dz)], fx);
            }
    }
    float at(const float (&v)[kCaveLattice][2], int y0, float fy) const {
        return lerp(lerp(v[y0][0], v[y0 + 1][0], fy), lerp(v[y0][1], v[y0 + 1][1], fy), fz);
    }
    // ly counts from the chunk's bottom and must not be negative. A node is hollow only where both
    // noises are close to zero, so caves follow the lines where the two zero surfaces cross
    // instead of opening along a whole surface.
    bool hollow(int ly) const {
        int y0 = ly / kCaveStep;
        float fy = float(ly % kCaveStep) / kCaveStep;
        return std::fabs(at(ax, y0, fy)) < kCaveWidth && std::fabs(at(bx, y0, fy)) < kCaveWidth;
    }
};

// The chunk's 2D noise as whole grids (columns x fastest, as ChunkBuffer::column).
void column_climate(const Shape& shape, MapGenerator& gen, ChunkBuffer& buf, uint64_t world_seed) {
    const size_t n = size_t(CHUNK_SIZE) * CHUNK_SIZE;
    std::vector<double> base(n, 0.0), hills(n, 0.0), mount(n, 0.0), heat(n), hum(n);
    const double x0 = buf.minp.x, z0 = buf.minp.z;
    // Flat and singlenode skip these grids and keep the zeros, which height_of does not read for
    // them.
    if (shape.needs_height_noise()) {
        shape.base.grid(x0, z0, 1, CHUNK_SIZE, CHUNK_SIZE, base.data());
        shape.hills.grid(x0, z0, 1, CHUNK_SIZE, CHUNK_SIZE, hills.data());
        if (shape.kind != "v5" && shape.kind != "v6") shape.mount.grid(x0, z0, 1, CHUNK_SIZE, CHUNK_SIZE, mount.data());
    }
    shape.heat.grid(x0, z0, 1, CHUNK_SIZE, CHUNK_SIZE, heat.data());
    shape.humidity.grid(x0, z0, 1, CHUNK_SIZE, CHUNK_SIZE, hum.data());
    for (int z = buf.minp.z; z <= buf.maxp.z; ++z)
        for (int x = buf.minp.x; x <= buf.maxp.x; ++x) {
            size_t c = buf.column(x, z);
            int h = shape.height_of(base[c], hills[c], mount[c]);
            buf.height[c] = h;
            buf.heat[c] = float(heat[c]);
            buf.humidity[c] = float(hum[c]);
            // The biome is chosen once per column at its surface height, so all nodes of the
            // column share its layers even far below the biome's own height range. -1 means no
            // biome and leads to default_layers.
            buf.biome[c] = shape.has_ground() ? gen.choose_biome(x, z, h, heat[c], hum[c], world_seed) : -1;
        }
}

}  // namespace

// Works in three passes: heights, climate and biomes per column, then solid layers and water, then
// caves cut out of the result. Carving has to come last because it tests the nodes already placed.
void generate_terrain(Server& server, MapGenerator& gen, ChunkBuffer& buf, uint64_t world_seed) {
    MapgenState& st = gen.state();
    Shape shape(st.generator, world_seed);
    column_climate(shape, gen, buf, world_seed);
    if (!shape.has_ground()) return;  // the buffer starts as air

    // The highest y at which any column may be carved, used to skip the cave pass for chunks that
    // lie wholly above it.
    int highest_roof = INT32_MIN;
    for (int z = buf.minp.z; z <= buf.maxp.z; ++z)
        for (int x = buf.minp.x; x <= buf.maxp.x; ++x) {
            size_t c = buf.column(x, z);
            int h = buf.height[c];
            highest_roof = std::max(highest_roof, h - kCaveRoof);
            Layers l = buf.biome[c] >= 0 ? biome_layers(st, st.biomes[size_t(buf.biome[c])])
                                         : default_layers(st, st.generator, h, buf.heat[c], buf.humidity[c]);
            // Unknown layer nodes leave the ground solid rather than hollow.
            content_t top = l.top != CONTENT_IGNORE ? l.top : l.stone;
            content_t filler = l.filler != CONTENT_IGNORE ? l.filler : l.stone;
            int ylo = buf.minp.y, yhi = buf.maxp.y;
            // Nodes are stored with x fastest, then y, so adding CHUNK_SIZE moves one node up in
            // the same column.
            size_t i = buf.index({x, ylo, z});
            for (int y = ylo; y <= yhi; ++y, i += CHUNK_SIZE) {
                content_t n;
                // Water is tested before dust, so a submerged surface gets no dust. dust_water
                // replaces only the topmost water node, and dust lies one node above dry ground.
                if (y > h) {
                    if (y <= SEA_LEVEL)
                        n = (y == SEA_LEVEL && l.dust_water != CONTENT_IGNORE) ? l.dust_water : l.water;
                    else if (y == h + 1 && l.dust != CONTENT_IGNORE)
                        n = l.dust;
                    else
                        n = CONTENT_AIR;
                } else {
                    // Depth 0 is the surface node. With depth_top 1 and depth_filler 3, depth 0 is
                    // top, 1 to 3 are filler and 4 onwards is stone.
                    int depth = h - y;
                    n = depth < l.depth_top ? top : depth < l.depth_top + l.depth_filler ? filler : l.stone;
                }
                // An id that is still unknown, such as a missing water or stone node, is written
                // as air.
                buf.nodes[i].content = n == CONTENT_IGNORE ? CONTENT_AIR : n;
            }
        }

    if (!shape.has_caves() || highest_roof < buf.minp.y) return;
    // Only lattice points some carvable node reads are evaluated.
    auto roof_of = [&](int x, int z) { return std::min(buf.height[buf.column(x, z)] - kCaveRoof, buf.maxp.y); };
    // Columns that no carvable node touches keep -1, so fill evaluates nothing there.
    std::vector<int> top(size_t(kCaveLattice) * kCaveLattice, -1);
    for (int z = buf.minp.z; z <= buf.maxp.z; ++z)
        for (int x = buf.minp.x; x <= buf.maxp.x; ++x) {
            int roof = roof_of(x, z);
            if (roof < buf.minp.y) continue;
            // The upper lattice point read by the highest carvable node: a roof at offset 10
            // blends points 2 and 3, so need is 3. A roof at offset 79 needs 20, the last point.
            int need = (roof - buf.minp.y) / kCaveStep + 1;
            int cx = (x - buf.minp.x) / kCaveStep, cz = (z - buf.minp.z) / kCaveStep;
            // A node blends the four lattice columns around it, and neighbouring nodes share them,
            // so each keeps the greatest height asked for.
            for (int dz = 0; dz < 2; ++dz)
                for (int dx = 0; dx < 2; ++dx) {
                    int& t = top[size_t(cz + dz) * kCaveLattice + cx + dx];
                    t = std::max(t, need);
                }
        }
    CaveField field;
    field.fill(shape, buf.minp, &top);
    const size_t ground_ids = st.ground.size();
    for (int z = buf.minp.z; z <= buf.maxp.z; ++z)
        for (int x = buf.minp.x; x <= buf.maxp.x; ++x) {
            int roof = roof_of(x, z);
            if (roof < buf.minp.y) continue;
            // The last argument must use the same formula as need above, or the column would blend
            // points that were never evaluated.
            CaveColumn col(field, x - buf.minp.x, z - buf.minp.z, (roof - buf.minp.y) / kCaveStep + 1);
            bool below_carved = false;
            size_t i = buf.index({x, buf.minp.y, z});
            for (int y = buf.minp.y; y <= roof; ++y, i += CHUNK_SIZE) {
                MapNode& node = buf.nodes[i];
                // Only nodes marked as ground are carved; an id beyond the table's end counts as
                // not ground.
                bool ground = node.content < ground_ids && st.ground[node.content];
                if (ground && col.hollow(y - buf.minp.y)) {
                    // True for the lowest node of a carved run, so lava fills only that one: a run
                    // from y = -600 to -597 gets lava at -600 and air above. In the chunk's bottom
                    // layer the node beneath is not known here, so it never counts as a floor.
                    bool floor = !below_carved && y > buf.minp.y;
                    node.content = (y <= kLavaDepth && floor && st.base.lava != CONTENT_IGNORE) ? st.base.lava : CONTENT_AIR;
                    below_carved = true;
                } else {
                    below_carved = false;
                }
            }
        }
}

// Runs the noise and biome choice of a chunk without placing nodes. The cave field is filled
// completely, with no top heights, so the cave work does not depend on the terrain's height. The
// sum mixes all column heights with one point of each cave noise.
double evaluate_terrain_noise(Server& server, MapGenerator& gen, Pos chunk, uint64_t world_seed) {
    MapgenState& st = gen.state();
    Shape shape(st.generator, world_seed);
    ChunkBuffer buf(chunk);
    column_climate(shape, gen, buf, world_seed);
    double sum = 0;
    for (int h : buf.height) sum += h;
    if (shape.has_caves()) {
        CaveField field;
        field.fill(shape, buf.minp);
        sum += field.a[0] + field.b[0];
    }
    return sum;
}

}  // namespace tv
