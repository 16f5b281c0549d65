// Light: spreading it, taking it away where a node changed, and reading it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include "engine/server/internals.h"
#include "engine/sim/light_area.h"

namespace tv {

LightArea& light_area(Server& s) {
    if (!s.in->light) s.in->light = std::make_unique<LightArea>();
    return *s.in->light;
}
void destroy_area(LightArea* p) { delete p; }

double daylight_ratio(double t) {
    t -= std::floor(t);
    if (t < 0.1875 || t > 0.8125) return 0;
    if (t < 0.25) return (t - 0.1875) / 0.0625;
    if (t > 0.75) return (0.8125 - t) / 0.0625;
    return 1;
}

int blend_light(uint8_t param1, double timeofday) {
    int day = day_light(param1), night = night_light(param1);
    return int(std::lround(night + (day - night) * daylight_ratio(timeofday)));
}

std::optional<int> Server::get_node_light(Pos p, std::optional<double> timeofday) {
    MapNode n = map().get(p);
    if (n.content == CONTENT_IGNORE) return std::nullopt;
    return blend_light(n.param1, timeofday.value_or(get_timeofday()));
}

namespace {

const Pos DOWN{0, -1, 0}, UP{0, 1, 0};
const std::array<Pos, 6> SIX{Pos{0, -1, 0}, Pos{0, 1, 0}, Pos{-1, 0, 0}, Pos{1, 0, 0}, Pos{0, 0, -1}, Pos{0, 0, 1}};
enum Bank { DAY = 0, NIGHT = 1 };

int get_light(const MapNode& n, int bank) { return bank == DAY ? n.param1 & 0x0f : n.param1 >> 4; }
void set_light(MapNode& n, int bank, int v) {
    n.param1 = bank == DAY ? uint8_t((n.param1 & 0xf0) | v) : uint8_t((n.param1 & 0x0f) | (v << 4));
}

// Sixteen light or kind bytes at once, in the compiler's own vectors.
typedef uint8_t V16 __attribute__((vector_size(16)));
V16 load(const uint8_t* p) {
    V16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void store(uint8_t* p, V16 v) { std::memcpy(p, &v, sizeof v); }
V16 splat(int v) { return V16{} + uint8_t(v); }

// One update: raw access to the loaded blocks; light writes do not make a block dirty
// (light is lit afresh whenever a block loads).
class LightPass {
public:
    explicit LightPass(Server& s) : s_(s), area_(light_area(s)) {}

    using Kind = LightArea::Kind;
    // Cached by content id once the registry is frozen (definitions no longer change).
    Kind kind(content_t c) { return c < kinds_size_ ? kinds_[c] : kind_slow(c); }
    Kind kind_slow(content_t c) {
        const Registry& reg = s_.registry();
        if (!reg.frozen()) return of_def(reg.def_of(c));
        size_t from = area_.kinds.size();
        area_.kinds.resize(std::max<size_t>(c + 1, reg.content_count()));
        for (size_t i = from; i < area_.kinds.size(); ++i) area_.kinds[i] = of_def(reg.def_of(content_t(i)));
        kinds_ = area_.kinds.data();
        kinds_size_ = area_.kinds.size();
        return kinds_[c];
    }
    static Kind of_def(const NodeDef& d) {
        return {d.light_passes(), d.sunlight_propagates, uint8_t(std::clamp(d.light_source, 0, LIGHT_MAX))};
    }

    MapBlock* block(Pos bp) {
        if (!cached_ || bp != cache_pos_) {
            cache_ = s_.map().get_block(bp);
            cache_pos_ = bp;
            cache_origin_ = block_origin(bp);
            cached_ = true;
        }
        return cache_;
    }
    MapNode* node(Pos p) {
        // Most lookups fall in the block of the one before.
        unsigned x = unsigned(p.x - cache_origin_.x), y = unsigned(p.y - cache_origin_.y), z = unsigned(p.z - cache_origin_.z);
        if (cache_ && x < BLOCK_SIZE && y < BLOCK_SIZE && z < BLOCK_SIZE) return &cache_->at(MapBlock::index(int(x), int(y), int(z)));
        MapBlock* b = block(block_of(p));
        return b ? &b->at(node_index_in_block(p)) : nullptr;
    }
    bool loaded_block(Pos bp) { return block(bp) != nullptr; }

    // Sunlight enters from unloaded space above.
    bool open_sky_above(Pos p) { return !loaded_block(block_of(p + UP)); }

    // What a node gives itself: its light_source, and by day 15 under an open sky.
    int source(Pos p, const Kind& k, int bank) {
        if (bank == DAY && k.sun && open_sky_above(p)) return LIGHT_SUN;
        return k.source;
    }
    // What a neighbour at `from` with light l gives the node `to` (to = from + d).
    static int given(int l, Pos d, const Kind& to, int bank) {
        if (!to.passes) return 0;
        if (bank == DAY && l == LIGHT_SUN && d == DOWN && to.sun) return LIGHT_SUN;
        return l - 1;
    }
    // The light a node of kind k would hold at p from its neighbours as they are now.
    int settled(Pos p, const Kind& k, int bank) {
        int l = source(p, k, bank);
        if (!k.passes) return l;
        for (const Pos& d : SIX) {
            MapNode* n = node(p - d);
            if (n) l = std::max(l, given(get_light(*n, bank), d, k, bank));
        }
        return l;
    }

    // Takes away the light that hung on the queued nodes' old values; collects the lit
    // border (seeds) and the nodes left dark.
    void unlight(std::vector<std::pair<Pos, int>>& queue, int bank) {
        while (!queue.empty()) {
            auto [q, old] = queue.back();
            queue.pop_back();
            for (const Pos& d : SIX) {
                Pos np = q + d;
                MapNode* n = node(np);
                if (!n) continue;
                int l = get_light(*n, bank);
                if (l == 0) continue;
                bool from_q = l < old || (bank == DAY && old == LIGHT_SUN && l == LIGHT_SUN && d == DOWN && kind(n->content).sun);
                if (from_q) {
                    set_light(*n, bank, 0);
                    queue.push_back({np, l});
                    dark_.push_back(np);
                } else {
                    seed(np, l);
                }
            }
        }
    }

    void seed(Pos p, int l) { if (l > 1) buckets_[l].push_back(p); }

    // Lights the dark nodes from their own sources, then spreads from every seed,
    // brightest first, so each node settles at once.
    void relight(int bank) {
        for (Pos p : dark_) {
            MapNode* n = node(p);
            int l = source(p, kind(n->content), bank);
            if (l > get_light(*n, bank)) { set_light(*n, bank, l); seed(p, l); }
        }
        dark_.clear();
        for (int level = LIGHT_SUN; level > 1; --level) {
            while (!buckets_[level].empty()) {
                Pos q = buckets_[level].back();
                buckets_[level].pop_back();
                MapNode* qn = node(q);
                if (!qn || get_light(*qn, bank) != level) continue;  // raised since
                for (const Pos& d : SIX) {
                    MapNode* n = node(q + d);
                    if (!n) continue;
                    int l = given(level, d, kind(n->content), bank);
                    if (l > get_light(*n, bank)) {
                        set_light(*n, bank, l);
                        if (l > 1) buckets_[l].push_back(q + d);
                    }
                }
            }
        }
    }

    std::vector<Pos>& dark() { return dark_; }

    // The box's own light, in flat arrays with one cell of padding round the box: a cell's
    // kind packs the source (low nibble) with what passes; padding is marked OUT and
    // stands for the loaded map beyond, reached through node().
    static constexpr uint8_t K_PASSES = 0x10, K_SUN = 0x20, K_OUT = 0x40;
    static uint8_t pack(const Kind& k) { return uint8_t(k.source | (k.passes ? K_PASSES : 0) | (k.sun ? K_SUN : 0)); }
    struct Box {
        Pos minp;
        int nx, ny, nz, px, py, sy, sz;
        std::vector<uint8_t> kind, light;
        std::array<int, 6> step;
        bool inside(Pos p) const {
            return unsigned(p.x - minp.x) < unsigned(nx) && unsigned(p.y - minp.y) < unsigned(ny) &&
                   unsigned(p.z - minp.z) < unsigned(nz);
        }
        int cell(Pos p) const { return ((p.z - minp.z + 1) * py + (p.y - minp.y + 1)) * px + (p.x - minp.x + 1); }
        Pos pos(int i) const { return {minp.x + i % px - 1, minp.y + (i / px) % py - 1, minp.z + i / sz - 1}; }
    };

    // The light a box cell's neighbour at Pos np gets from level (the map beyond the box).
    void raise_outside(Pos np, const Pos& d, int level, int bank) {
        MapNode* n = node(np);
        if (!n) return;
        int l = given(level, d, kind(n->content), bank);
        if (l > get_light(*n, bank)) {
            set_light(*n, bank, l);
            if (l > 1) buckets_[l].push_back(np);
        }
    }

    // Sunlight of a box lit from open sky: straight down each column while the nodes let
    // the sun through, a layer at a time; then every node beside a sunlit one that holds
    // less takes 14, and sunlit nodes on the box's faces give to the loaded map beyond.
    // Done row by row rather than node by node: most of a fresh chunk is open air or
    // solid ground, where the spread would change nothing.
    void sun_box(Box& box, const std::vector<uint8_t>& sky) {
        uint8_t* L = box.light.data();
        const uint8_t* K = box.kind.data();
        const int nx = box.nx;  // whole blocks: a multiple of the vector width
        static_assert(BLOCK_SIZE % 16 == 0);
        std::vector<uint8_t> sun(static_cast<size_t>(nx));
        const V16 one = splat(1), sunlit = splat(LIGHT_SUN);
        for (int z = 0; z < box.nz; ++z) {
            std::copy_n(&sky[size_t(z) * nx], nx, sun.data());
            for (int y = box.ny - 1; y >= 0; --y) {
                int i0 = ((z + 1) * box.py + (y + 1)) * box.px + 1;
                for (int x = 0; x < nx; x += 16) {
                    V16 s = load(&sun[size_t(x)]) & (load(K + i0 + x) >> 5) & one;
                    store(&sun[size_t(x)], s);
                    // A source is at most 14: or-ing 15 in is the sun's light.
                    store(L + i0 + x, load(L + i0 + x) | ((V16{} - s) & sunlit));
                }
            }
        }
        auto& ib = cell_buckets_[LIGHT_SUN - 1];
        const int sy = box.sy, sz = box.sz;
        const V16 passes = splat(K_PASSES), lower = splat(LIGHT_SUN - 1);
        for (int z = 0; z < box.nz; ++z)
            for (int y = 0; y < box.ny; ++y) {
                int i0 = ((z + 1) * box.py + (y + 1)) * box.px + 1;
                for (int x = 0; x < nx; x += 16) {
                    const uint8_t* l = L + i0 + x;
                    V16 beside = (load(l - 1) == sunlit) | (load(l + 1) == sunlit) | (load(l - sy) == sunlit) |
                                 (load(l + sy) == sunlit) | (load(l - sz) == sunlit) | (load(l + sz) == sunlit);
                    V16 g = beside & ((load(K + i0 + x) & passes) != 0) & (load(l) < lower);
                    uint64_t w[2];
                    std::memcpy(w, &g, sizeof w);
                    if (!(w[0] | w[1])) continue;
                    for (int e = 0; e < 16; ++e)
                        if (g[e]) {
                            L[i0 + x + e] = uint8_t(LIGHT_SUN - 1);
                            ib.push_back(i0 + x + e);
                        }
                }
            }
        // Up is skipped: a sunlit top node has unloaded space above it.
        auto face = [&](int i, int d) {
            int j = i + box.step[size_t(d)];
            if (L[i] == LIGHT_SUN && (K[j] & K_OUT)) raise_outside(box.pos(j), SIX[size_t(d)], LIGHT_SUN, DAY);
        };
        for (int z = 0; z < box.nz; ++z)
            for (int y = 0; y < box.ny; ++y) {
                int i0 = ((z + 1) * box.py + (y + 1)) * box.px + 1;
                face(i0, 2);
                face(i0 + nx - 1, 3);
                if (y == 0)
                    for (int x = 0; x < nx; ++x) face(i0 + x, 0);
                if (z == 0 || z == box.nz - 1)
                    for (int x = 0; x < nx; ++x) face(i0 + x, z == 0 ? 4 : 5);
            }
    }

    // relight() for a box whose cells are all dark: the dark list and buckets hold the map
    // beyond it; `sky` marks the top-layer columns under unloaded space.
    void relight_box(Box& box, int bank, const std::vector<uint8_t>& sky, bool any_source) {
        for (Pos p : dark_) {
            MapNode* n = node(p);
            int l = source(p, kind(n->content), bank);
            if (l > get_light(*n, bank)) { set_light(*n, bank, l); seed(p, l); }
        }
        dark_.clear();
        uint8_t* L = box.light.data();
        const uint8_t* K = box.kind.data();
        std::fill(box.light.begin(), box.light.end(), 0);
        auto& ib = cell_buckets_;
        if (any_source)
            for (int z = 0; z < box.nz; ++z)
                for (int y = 0; y < box.ny; ++y) {
                    int i = ((z + 1) * box.py + (y + 1)) * box.px + 1;
                    for (int x = 0; x < box.nx; ++x, ++i)
                        if (int src = K[i] & 0x0f; src) {
                            L[i] = uint8_t(src);
                            if (src > 1) ib[src].push_back(i);
                        }
                }
        auto spread_cell = [&](int i, int level, unsigned skip = 0) {
            for (int d = 0; d < 6; ++d) {
                if (skip >> d & 1) continue;
                int j = i + box.step[d];
                uint8_t k = K[j];
                if (k & K_OUT) { raise_outside(box.pos(j), SIX[d], level, bank); continue; }
                if (!(k & K_PASSES)) continue;
                int l = (bank == DAY && level == LIGHT_SUN && d == 0 && (k & K_SUN)) ? LIGHT_SUN : level - 1;
                if (l > L[j]) {
                    L[j] = uint8_t(l);
                    if (l > 1) ib[l].push_back(j);
                }
            }
        };
        if (bank == DAY) sun_box(box, sky);
        for (int level = LIGHT_SUN; level > 1; --level) {
            auto& cells = ib[level];
            auto& poses = buckets_[level];
            while (!cells.empty() || !poses.empty()) {
                if (!cells.empty()) {
                    int i = cells.back();
                    cells.pop_back();
                    if (L[i] == level) spread_cell(i, level);
                    continue;
                }
                Pos q = poses.back();
                poses.pop_back();
                MapNode* qn = node(q);
                if (!qn || get_light(*qn, bank) != level) continue;
                for (int d = 0; d < 6; ++d) {
                    Pos np = q + SIX[d];
                    if (!box.inside(np)) { raise_outside(np, SIX[d], level, bank); continue; }
                    int j = box.cell(np);
                    uint8_t k = K[j];
                    if (!(k & K_PASSES)) continue;
                    int l = (bank == DAY && level == LIGHT_SUN && d == 0 && (k & K_SUN)) ? LIGHT_SUN : level - 1;
                    if (l > L[j]) {
                        L[j] = uint8_t(l);
                        if (l > 1) ib[l].push_back(j);
                    }
                }
            }
        }
    }
    std::array<std::vector<int>, LIGHT_SUN + 1> cell_buckets_;

private:
    Server& s_;
    LightArea& area_;
    const Kind* kinds_ = nullptr;
    size_t kinds_size_ = 0;
    MapBlock* cache_ = nullptr;
    Pos cache_pos_, cache_origin_;
    bool cached_ = false;
    std::vector<Pos> dark_;
    std::array<std::vector<Pos>, LIGHT_SUN + 1> buckets_;
};

// A block now stands on `below`: its top layer lost its open sky, so that sunlight goes
// (queued for unlight by day). Columns where `keeps_sun` says the sun still comes down
// through the new block keep their light: it arrives unchanged from above.
template <class KeepsSun>
void take_open_sky(LightPass& pass, Pos below, std::vector<std::pair<Pos, int>>& queue, KeepsSun keeps_sun) {
    MapBlock* u = pass.block(below);
    if (!u) return;
    Pos uo = block_origin(below);
    for (int z = 0; z < BLOCK_SIZE; ++z)
        for (int x = 0; x < BLOCK_SIZE; ++x) {
            if (keeps_sun(uo.x + x, uo.z + z)) continue;
            MapNode& n = u->at(MapBlock::index(x, BLOCK_SIZE - 1, z));
            if (get_light(n, DAY) == LIGHT_SUN) {
                set_light(n, DAY, 0);
                Pos p = uo + Pos{x, BLOCK_SIZE - 1, z};
                queue.push_back({p, LIGHT_SUN});
                pass.dark().push_back(p);
            }
        }
}

}  // namespace

void update_light_at(Server& s, Pos p, const NodeDef& olddef, const NodeDef& newdef) {
    LightPass pass(s);
    MapNode* n = pass.node(p);
    if (!n) return;
    LightArea::Kind oldk = LightPass::of_def(olddef), newk = pass.kind(n->content);
    for (int bank : {DAY, NIGHT}) {
        // The old light follows from the old node and its unchanged neighbours.
        int old = pass.settled(p, oldk, bank);
        if (oldk.passes == newk.passes && oldk.sun == newk.sun && oldk.source == newk.source) {
            set_light(*n, bank, old);  // the node's light byte may have been overwritten
            continue;
        }
        if (newk.passes >= oldk.passes && newk.sun >= oldk.sun && newk.source >= oldk.source) {
            // Light only grows: nothing that hung on the old node can go dark.
            set_light(*n, bank, std::max(old, pass.settled(p, newk, bank)));
            pass.seed(p, get_light(*n, bank));
            pass.relight(bank);
            continue;
        }
        set_light(*n, bank, 0);
        std::vector<std::pair<Pos, int>> queue;
        if (old > 0) queue.push_back({p, old});
        pass.unlight(queue, bank);
        pass.dark().push_back(p);
        for (const Pos& d : SIX)
            if (MapNode* m = pass.node(p + d)) pass.seed(p + d, get_light(*m, bank));
        pass.relight(bank);
    }
}

void relight_blocks(Server& s, const std::vector<Pos>& blockposes, bool fresh) {
    LightPass pass(s);
    std::unordered_set<Pos, PosHash> lit(blockposes.begin(), blockposes.end());
    std::vector<MapBlock*> blocks;
    for (Pos bp : blockposes)
        if (MapBlock* b = s.map().get_block(bp)) blocks.push_back(b);
    for (int bank : {DAY, NIGHT}) {
        std::vector<std::pair<Pos, int>> queue;
        for (MapBlock* b : blocks) {
            Pos o = block_origin(b->pos());
            for (int z = 0; z < BLOCK_SIZE; ++z)
                for (int y = 0; y < BLOCK_SIZE; ++y)
                    for (int x = 0; x < BLOCK_SIZE; ++x) {
                        MapNode& n = b->at(MapBlock::index(x, y, z));
                        Pos p = o + Pos{x, y, z};
                        // Light elsewhere can hang on a block's old light only if it was lit before.
                        if (int l = get_light(n, bank); l && !fresh) queue.push_back({p, l});
                        set_light(n, bank, 0);
                        pass.dark().push_back(p);
                    }
            // The block below had open sky where this block now stands.
            Pos below = b->pos() + DOWN;
            if (bank == DAY && !lit.count(below)) take_open_sky(pass, below, queue, [](int, int) { return false; });
        }
        pass.unlight(queue, bank);
        // Light of the neighbouring blocks spreads in across the faces.
        for (MapBlock* b : blocks) {
            Pos o = block_origin(b->pos());
            for (const Pos& d : SIX) {
                if (lit.count(b->pos() + d) || !pass.block(b->pos() + d)) continue;
                for (int i = 0; i < BLOCK_SIZE; ++i)
                    for (int j = 0; j < BLOCK_SIZE; ++j) {
                        Pos f;  // the face node inside the neighbour block
                        if (d.x) f = {d.x > 0 ? BLOCK_SIZE : -1, i, j};
                        else if (d.y) f = {i, d.y > 0 ? BLOCK_SIZE : -1, j};
                        else f = {i, j, d.z > 0 ? BLOCK_SIZE : -1};
                        Pos p = o + f;
                        if (MapNode* n = pass.node(p)) pass.seed(p, get_light(*n, bank));
                    }
            }
        }
        pass.relight(bank);
    }
}

bool light_fresh_box(Server& s, Pos a, Pos b) {
    std::vector<MapBlock*> blocks;
    for (int z = a.z; z <= b.z; ++z)
        for (int y = a.y; y <= b.y; ++y)
            for (int x = a.x; x <= b.x; ++x) {
                MapBlock* m = s.map().get_block({x, y, z});
                if (!m) return false;
                blocks.push_back(m);
            }
    LightPass pass(s);
    LightPass::Box box;
    box.minp = block_origin(a);
    box.nx = (b.x - a.x + 1) * BLOCK_SIZE;
    box.ny = (b.y - a.y + 1) * BLOCK_SIZE;
    box.nz = (b.z - a.z + 1) * BLOCK_SIZE;
    box.px = box.nx + 2;
    box.py = box.ny + 2;
    box.sy = box.px;
    box.sz = box.px * box.py;
    box.step = {-box.sy, box.sy, -1, 1, -box.sz, box.sz};
    size_t cells = size_t(box.sz) * (box.nz + 2);
    box.kind.assign(cells, LightPass::K_OUT);
    box.light.assign(cells, 0);
    // Kinds by content id, packed; ids past the table (not yet registered) go the slow way.
    std::vector<uint8_t> packed(s.registry().content_count());
    for (size_t c = 0; c < packed.size(); ++c) packed[c] = LightPass::pack(pass.kind(content_t(c)));
    const uint8_t* table = packed.data();
    const size_t known = packed.size();
    uint8_t all = 0, lit = 0;
    for (MapBlock* m : blocks) {
        Pos o = block_origin(m->pos()) - box.minp;
        const MapBlock& cm = *m;
        const auto& nodes = cm.nodes();
        for (int z = 0; z < BLOCK_SIZE; ++z)
            for (int y = 0; y < BLOCK_SIZE; ++y) {
                int i = ((o.z + z + 1) * box.py + (o.y + y + 1)) * box.px + o.x + 1;
                const MapNode* row = &nodes[size_t(MapBlock::index(0, y, z))];
                uint8_t* out = &box.kind[size_t(i)];
                for (int x = 0; x < BLOCK_SIZE; ++x) {
                    content_t c = row[x].content;
                    uint8_t k = c < known ? table[c] : LightPass::pack(pass.kind(c));
                    out[x] = k;
                    all |= k;
                    lit |= row[x].param1;
                }
            }
    }
    if (lit) return false;  // only blocks that hold no light yet; nothing is changed so far
    const bool any_source = (all & 0x0f) != 0;
    // Padding in blocks that are not loaded holds nothing to light: it is marked as a
    // node that stops light, so the spread never looks there.
    for (int z = -1; z <= box.nz; ++z)
        for (int y = -1; y <= box.ny; ++y) {
            bool whole_row = z < 0 || z == box.nz || y < 0 || y == box.ny;
            for (int x = -1; x <= box.nx; x += whole_row ? 1 : box.nx + 1) {
                Pos p = box.minp + Pos{x, y, z};
                if (!pass.loaded_block(block_of(p))) box.kind[size_t(box.cell(p))] = 0;
            }
        }
    // Open sky over the top layer where the block above is not loaded.
    std::vector<uint8_t> sky(size_t(box.nx) * box.nz, 0);
    for (int bz = a.z; bz <= b.z; ++bz)
        for (int bx = a.x; bx <= b.x; ++bx)
            if (!pass.loaded_block({bx, b.y + 1, bz}))
                for (int z = 0; z < BLOCK_SIZE; ++z)
                    for (int x = 0; x < BLOCK_SIZE; ++x)
                        sky[size_t((bz - a.z) * BLOCK_SIZE + z) * box.nx + (bx - a.x) * BLOCK_SIZE + x] = 1;
    // Columns the sun passes through from top to bottom: beneath them the light stays as it
    // was, so a box arriving on top of loaded blocks changes only what it shades.
    std::vector<uint8_t> through(sky.size(), 0);
    for (int z = 0; z < box.nz; ++z)
        for (int x = 0; x < box.nx; ++x) {
            if (!sky[size_t(z) * box.nx + x]) continue;
            int i = ((z + 1) * box.py + box.ny) * box.px + x + 1;
            int y = box.ny - 1;
            while (y >= 0 && (box.kind[size_t(i)] & LightPass::K_SUN)) --y, i -= box.sy;
            through[size_t(z) * box.nx + x] = y < 0;
        }
    auto keeps_sun = [&](int wx, int wz) { return through[size_t(wz - box.minp.z) * box.nx + (wx - box.minp.x)] != 0; };
    std::vector<uint8_t> day;
    for (int bank : {DAY, NIGHT}) {
        std::vector<std::pair<Pos, int>> queue;
        // The block below had open sky where the box now stands.
        if (bank == DAY)
            for (MapBlock* m : blocks) {
                Pos below = m->pos() + DOWN;
                if (below.y < a.y) take_open_sky(pass, below, queue, keeps_sun);
            }
        pass.unlight(queue, bank);
        // Light of the neighbouring blocks spreads in across the faces.
        for (MapBlock* m : blocks) {
            Pos bp = m->pos(), o = block_origin(bp);
            for (const Pos& d : SIX) {
                Pos nb = bp + d;
                bool in_box = nb.x >= a.x && nb.x <= b.x && nb.y >= a.y && nb.y <= b.y && nb.z >= a.z && nb.z <= b.z;
                if (in_box || !pass.loaded_block(nb)) continue;
                for (int i = 0; i < BLOCK_SIZE; ++i)
                    for (int j = 0; j < BLOCK_SIZE; ++j) {
                        Pos f;
                        if (d.x) f = {d.x > 0 ? BLOCK_SIZE : -1, i, j};
                        else if (d.y) f = {i, d.y > 0 ? BLOCK_SIZE : -1, j};
                        else f = {i, j, d.z > 0 ? BLOCK_SIZE : -1};
                        Pos p = o + f;
                        if (MapNode* n = pass.node(p)) pass.seed(p, get_light(*n, bank));
                    }
            }
        }
        pass.relight_box(box, bank, sky, any_source);
        if (bank == DAY) day.swap(box.light), box.light.assign(cells, 0);
    }
    for (MapBlock* m : blocks) {
        Pos o = block_origin(m->pos()) - box.minp;
        auto& nodes = m->nodes();
        for (int z = 0; z < BLOCK_SIZE; ++z)
            for (int y = 0; y < BLOCK_SIZE; ++y) {
                size_t i = size_t(((o.z + z + 1) * box.py + (o.y + y + 1)) * box.px + o.x + 1);
                MapNode* row = &nodes[size_t(MapBlock::index(0, y, z))];
                for (int x = 0; x < BLOCK_SIZE; ++x) row[x].param1 = uint8_t(day[i + x] | (box.light[i + x] << 4));
            }
    }
    return true;
}

}  // namespace tv
