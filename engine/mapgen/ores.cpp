// Ores: clusters of one node inside others, scattered or shaped by noise. Each cluster lies
// wholly inside its chunk, so no ore is ever cut at a chunk border.
#include <algorithm>
#include <cmath>
#include "engine/mapgen/mapgen_internal.h"

namespace tv {

namespace {

bool column_allows(const std::vector<uint8_t>& mask, int biome) {
    return mask.empty() || (biome >= 0 && size_t(biome) < mask.size() && mask[size_t(biome)]);
}

void place_ore(const CompiledOre& ore, ChunkBuffer& buf, PseudoRandom& rng) {
    int y_min = std::max(ore.y_min, buf.minp.y), y_max = std::min(ore.y_max, buf.maxp.y);
    if (y_min > y_max) return;
    int size = ore.size;
    int64_t volume = int64_t(CHUNK_SIZE) * (y_max - y_min + 1) * CHUNK_SIZE;
    int64_t clusters = volume / ore.scarcity;
    // The remainder gets its share as a chance of one more cluster.
    if (rng.next(0, ore.scarcity - 1) < volume % ore.scarcity) ++clusters;
    int64_t cube = int64_t(size) * size * size;
    // The noise never exceeds this; nodes far enough from the centre fail whatever it says,
    // so it is not evaluated there (a margin keeps rounding from deciding).
    double noise_top = ore.noise ? ore.noise->params().offset + std::fabs(ore.noise->params().scale) * ore.noise->amplitude() + 1e-6
                                 : 0.5;
    for (int64_t n = 0; n < clusters; ++n) {
        Pos c{int(rng.next(buf.minp.x, buf.maxp.x - size + 1)), int(rng.next(y_min, std::max(y_min, y_max - size + 1))),
              int(rng.next(buf.minp.z, buf.maxp.z - size + 1))};
        // The cluster's rows lie far apart in the chunk: fetching them all at once overlaps
        // their cache misses, which otherwise dominate small clusters.
        for (int dz = 0; dz < size; ++dz)
            for (int dy = 0; dy < size && c.y + dy <= buf.maxp.y; ++dy) {
                const MapNode* row = &buf.nodes[buf.index({c.x, c.y + dy, c.z + dz})];
                __builtin_prefetch(row);
                __builtin_prefetch(row + size - 1);
            }
        double centre = (size - 1) / 2.0, radius = size / 2.0;
        for (int dz = 0; dz < size; ++dz)
            for (int dy = 0; dy < size; ++dy)
                for (int dx = 0; dx < size; ++dx) {
                    Pos p{c.x + dx, c.y + dy, c.z + dz};
                    if (!ore.blob && rng.next(1, cube) > ore.ore_count) continue;
                    if (p.y > y_max || !buf.writable(p)) continue;
                    MapNode& node = buf.nodes[buf.index(p)];
                    if (!ore.wherein.contains(node.content)) continue;
                    if (!column_allows(ore.biomes, buf.biome[buf.column(p.x, p.z)])) continue;
                    if (ore.blob) {
                        double ex = (dx - centre) / radius, ey = (dy - centre) / radius, ez = (dz - centre) / radius;
                        double q = ex * ex + ey * ey + ez * ez;
                        if (ore.noise && noise_top - q <= ore.threshold) continue;
                        double v = (ore.noise ? ore.noise->at(p.x, p.y, p.z) : 0.5) - q;
                        if (v <= ore.threshold) continue;
                    }
                    node.content = ore.ore;
                    node.param2 = 0;
                }
    }
}

}  // namespace

void generate_ores(Server&, MapGenerator& gen, ChunkBuffer& buf, uint64_t chunk_seed) {
    const auto& ores = gen.state().ores;
    for (size_t i = 0; i < ores.size(); ++i) {
        PseudoRandom rng(int64_t(mix_seed(chunk_seed, 0x04E5 + i)));
        place_ore(ores[i], buf, rng);
    }
}

}  // namespace tv
