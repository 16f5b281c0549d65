// Nyan cats buried deep underground by a chunk hook.
#include <algorithm>
#include "engine/core/random.h"
#include "games/terravox_game/mods/default/init.h"

namespace default_ {

namespace {

constexpr int cat_y_min = -31000, cat_y_max = -32;
constexpr uint64_t cat_seed_offset = 9324342;

}  // namespace

void make_nyancat(tv::Server& server, tv::Pos pos, int facedir, int length) {
    if (facedir < 0 || facedir > 3) facedir = 0;
    // The tail leaves the head on the side of its back face.
    const tv::Pos tail_step[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    const uint8_t param2 = uint8_t(facedir);
    server.set_node(pos, tv::Node("default:nyancat", param2));
    tv::Pos p = pos;
    for (int i = 0; i < length; ++i) {
        p = p + tail_step[facedir];
        server.set_node(p, tv::Node("default:nyancat_rainbow", param2));
    }
}

void generate_nyancats(tv::Server& server, tv::Pos minp, tv::Pos maxp, uint64_t seed) {
    if (maxp.y < cat_y_min || minp.y > cat_y_max) return;
    const int y_min = std::max(minp.y, cat_y_min);
    const int y_max = std::min(maxp.y, cat_y_max);
    if (maxp.x < minp.x || maxp.z < minp.z) return;
    const int64_t volume = (int64_t(maxp.x) - minp.x + 1) * (int64_t(y_max) - y_min + 1) * (int64_t(maxp.z) - minp.z + 1);
    // Unsigned: a chunk seed near the top of the range wraps instead of overflowing.
    tv::PseudoRandom pr(int64_t(seed + cat_seed_offset));
    const int64_t tries = volume / (16 * 16 * 16);
    for (int64_t i = 0; i < tries; ++i) {
        if (pr.next(0, 1000) != 0) continue;
        tv::Pos p;
        p.x = int(pr.next(minp.x, maxp.x));
        p.y = int(pr.next(y_min, y_max));
        p.z = int(pr.next(minp.z, maxp.z));
        const int facedir = int(pr.next(0, 3));
        const int length = int(pr.next(3, 15));
        make_nyancat(server, p, facedir, length);
    }
}

}  // namespace default_
