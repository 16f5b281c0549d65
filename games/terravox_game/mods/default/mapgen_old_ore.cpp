// The old ore placer, kept for packages that still place ores from their chunk hooks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "engine/core/random.h"
#include "games/terravox_game/mods/default/init.h"

namespace default_ {

void generate_ore(tv::Server& server, const std::string& name, const std::string& wherein, tv::Pos minp, tv::Pos maxp,
                  uint64_t seed, double chunks_per_volume, int chunk_size, int ore_per_chunk, int height_min,
                  int height_max) {
    server.log(tv::LogLevel::action, "WARNING: default.generate_ore is deprecated");
    if (maxp.y < height_min || minp.y > height_max) return;
    const int y_min = std::max(minp.y, height_min);
    const int y_max = std::min(maxp.y, height_max);
    // The height window must be taller than a cluster: a size of 10 in a window of 10 layers
    // places nothing.
    if (int64_t(chunk_size) >= int64_t(y_max) - y_min + 1) return;
    // A cluster wider than the chunk, or no ore per cluster, has nothing to draw from.
    if (chunk_size < 1 || ore_per_chunk < 1) return;
    if (int64_t(maxp.x) - minp.x + 1 < chunk_size || int64_t(maxp.z) - minp.z + 1 < chunk_size) return;
    const int64_t volume = (int64_t(maxp.x) - minp.x + 1) * (int64_t(y_max) - y_min + 1) * (int64_t(maxp.z) - minp.z + 1);
    const int64_t cube = int64_t(chunk_size) * chunk_size * chunk_size;
    // Size 3 with 8 ores gives 27 / 8 = 3, so each node of the cube has a one in three chance.
    // More ores than nodes gives 0 and is refused below.
    const int64_t inverse_chance = cube / ore_per_chunk;
    if (inverse_chance < 1) return;
    // The density is in clusters per node: 0.0001 over 80 * 80 * 80 nodes is 51.2, so 51 clusters.
    const double wanted = std::floor(chunks_per_volume * double(volume));
    if (!(wanted >= 1)) return;  // also refuses NaN
    const int64_t cluster_count = int64_t(std::min(wanted, 0x1p62));  // keeps the conversion defined

    tv::PseudoRandom pr{int64_t(seed)};
    for (int64_t c = 0; c < cluster_count; ++c) {
        // The upper bound keeps the whole cube inside the window: with y_max 10 and size 3 the
        // highest start is 8, covering 8 to 10.
        const int y0 = int(pr.next(y_min, int64_t(y_max) - chunk_size + 1));
        const int x0 = int(pr.next(minp.x, int64_t(maxp.x) - chunk_size + 1));
        const int z0 = int(pr.next(minp.z, int64_t(maxp.z) - chunk_size + 1));
        for (int x = 0; x < chunk_size; ++x)
            for (int y = 0; y < chunk_size; ++y)
                for (int z = 0; z < chunk_size; ++z) {
                    // The number is drawn before the node is looked at, so the sequence depends on
                    // the seed and arguments and not on the terrain.
                    if (pr.next(1, inverse_chance) != 1) continue;
                    const tv::Pos p{x0 + x, y0 + y, z0 + z};
                    if (server.get_node(p).name == wherein) server.set_node(p, tv::Node(name));
                }
    }
}

}  // namespace default_
