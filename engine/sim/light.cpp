// Light: spreading it, taking it away where a node changed, and reading it.
#include <algorithm>
#include <array>
#include <cmath>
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
            if (bank == DAY && !lit.count(below))
                if (MapBlock* u = pass.block(below)) {
                    Pos uo = block_origin(below);
                    for (int z = 0; z < BLOCK_SIZE; ++z)
                        for (int x = 0; x < BLOCK_SIZE; ++x) {
                            MapNode& n = u->at(MapBlock::index(x, BLOCK_SIZE - 1, z));
                            if (get_light(n, bank) == LIGHT_SUN) {
                                set_light(n, bank, 0);
                                Pos p = uo + Pos{x, BLOCK_SIZE - 1, z};
                                queue.push_back({p, LIGHT_SUN});
                                pass.dark().push_back(p);
                            }
                        }
                }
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

}  // namespace tv
