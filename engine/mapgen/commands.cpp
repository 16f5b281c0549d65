// The map generator's console commands.
#include <algorithm>
#include <chrono>
#include "engine/mapgen/mapgen.h"
#include "engine/server/console.h"

namespace tv {

namespace {
// Chunks are generated whole: more than this many in one emerge would hold gigabytes.
constexpr double kMaxEmergeChunks = 64;
constexpr int kWorldEdge = 31000;
}  // namespace

void add_mapgen_commands(Console& console) {
    console.add_command("emerge", "emerge X1 Y1 Z1 X2 Y2 Z2", [](Console& c, const std::vector<std::string>& a, std::string* err) {
        Pos p1, p2;
        if (a.size() != 6) return *err = "usage: emerge X1 Y1 Z1 X2 Y2 Z2", false;
        if (!parse_pos(a, 0, &p1, err, false) || !parse_pos(a, 3, &p2, err, false)) return false;
        // Nothing lies beyond the world's edge; clamping also keeps the arithmetic in range.
        for (Pos* p : {&p1, &p2}) *p = {std::clamp(p->x, -kWorldEdge, kWorldEdge), std::clamp(p->y, -kWorldEdge, kWorldEdge),
                                        std::clamp(p->z, -kWorldEdge, kWorldEdge)};
        Pos lo = block_of({std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)});
        Pos hi = block_of({std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)});
        double count = double(hi.x - lo.x + 1) * double(hi.y - lo.y + 1) * double(hi.z - lo.z + 1);
        Pos clo = MapGenerator::chunk_of_block(lo), chi = MapGenerator::chunk_of_block(hi);
        double chunks = double(chi.x - clo.x + 1) * double(chi.y - clo.y + 1) * double(chi.z - clo.z + 1);
        if (chunks > kMaxEmergeChunks)
            return *err = "the area touches " + std::to_string((long long)chunks) + " chunks; at most " +
                          std::to_string(int(kMaxEmergeChunks)) + " at once",
                   false;
        Server& s = c.server();
        // Saying how far it got every so often: a big emerge takes a while.
        double every = s.settings().get_number("emerge_progress_interval").value_or(1.0);
        if (!(every >= 0 && every <= 3600)) every = 1.0;
        auto last = std::chrono::steady_clock::now();
        long done = 0, total = long(chunks);
        Pos bmin{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
        Pos bmax{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
        // The chunks are made on worker threads; each is then finished and loaded in turn.
        s.mapgen().generate_area(s, lo, hi, [&](Pos chunk) {
            Pos cmin = MapGenerator::chunk_min(chunk), cmax = MapGenerator::chunk_max(chunk);
            s.load_area({std::max(cmin.x, bmin.x), std::max(cmin.y, bmin.y), std::max(cmin.z, bmin.z)},
                        {std::min(cmax.x, bmax.x), std::min(cmax.y, bmax.y), std::min(cmax.z, bmax.z)});
            ++done;
            auto now = std::chrono::steady_clock::now();
            if (done < total && std::chrono::duration<double>(now - last).count() >= every) {
                c.reply("emerging " + std::to_string(done) + " of " + std::to_string(total) + " chunks");
                last = now;
            }
        });
        long loaded = 0;
        for (int z = lo.z; z <= hi.z; ++z)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int x = lo.x; x <= hi.x; ++x)
                    if (MapBlock* b = s.map().get_block({x, y, z})) {
                        b->for_players = false;  // the console's: kept until it unloads them
                        ++loaded;
                    }
        c.reply("emerged " + std::to_string(loaded) + " of " + std::to_string(long(count)) + " blocks");
        return true;
    });
    for (const char* kind : {"biomes", "decorations", "ores"})
        console.add_registered_kind(kind, [kind](Server& s) { return s.mapgen().registered_names(kind); });
}

}  // namespace tv
