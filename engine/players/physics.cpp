// Simple physics: velocity, acceleration and collision with walkable nodes.
#include <algorithm>
#include <cmath>
#include "engine/players/entity_area.h"

namespace tv {

bool node_blocks_movement(Server& s, Pos p) {
    MapNode n = s.map().get(p);
    if (n.content == CONTENT_IGNORE) return true;
    return s.registry().def_of(n.content).walkable;
}

namespace {

constexpr double EPS = 1e-6;
// A box whose bottom lies this little below a top face stands on it: it is not stopped
// sideways by that layer, and a downward move rests on it.
constexpr double SINK = 0.05;

double coord(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
void set_coord(Vec3& v, int axis, double value) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value; }

// Node cells a span [lo, hi] overlaps (nodes are centred on integers).
int cell_lo(double lo) { return int(std::floor(lo + 0.5 + EPS)); }
int cell_hi(double hi) { return int(std::ceil(hi + 0.5 - EPS)) - 1; }

// Whether a layer of cells across the other two axes holds something that blocks.
bool layer_blocks(Server& s, int axis, int layer, const double lo[3], const double hi[3]) {
    int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    for (int i = cell_lo(lo[a1]); i <= cell_hi(hi[a1]); ++i)
        for (int j = cell_lo(lo[a2]); j <= cell_hi(hi[a2]); ++j) {
            int c[3];
            c[axis] = layer; c[a1] = i; c[a2] = j;
            if (node_blocks_movement(s, {c[0], c[1], c[2]})) return true;
        }
    return false;
}

// Moves the box along one axis by delta; returns false when it was stopped.
bool move_axis(Server& s, Vec3& pos, const Box& box, int axis, double delta) {
    if (delta == 0) return true;
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) { lo[a] = coord(pos, a) + box[a]; hi[a] = coord(pos, a) + box[a + 3]; }
    if (axis != 1) lo[1] = std::max(lo[1], std::floor(lo[1] + 0.5 + SINK) - 0.5);
    else if (delta < 0) {
        for (int layer = cell_lo(lo[1] + SINK) - 1; layer + 0.5 > lo[1] + delta + EPS; --layer)
            if (layer_blocks(s, axis, layer, lo, hi)) {
                set_coord(pos, axis, std::min(coord(pos, axis), std::max(layer + 0.5 - box[axis], coord(pos, axis) + delta)));
                return false;
            }
        set_coord(pos, axis, coord(pos, axis) + delta);
        return true;
    }
    if (delta > 0) {
        // Layers the leading face enters, nearest first.
        for (int layer = cell_hi(hi[axis]) + 1; layer - 0.5 < hi[axis] + delta - EPS; ++layer)
            if (layer_blocks(s, axis, layer, lo, hi)) {
                set_coord(pos, axis, std::max(coord(pos, axis), layer - 0.5 - box[axis + 3]));
                return false;
            }
    } else {
        for (int layer = cell_lo(lo[axis]) - 1; layer + 0.5 > lo[axis] + delta + EPS; --layer)
            if (layer_blocks(s, axis, layer, lo, hi)) {
                set_coord(pos, axis, std::min(coord(pos, axis), layer + 0.5 - box[axis]));
                return false;
            }
    }
    set_coord(pos, axis, coord(pos, axis) + delta);
    return true;
}

// A sideways move blocked at the feet climbs what is at most `step` high, when the object
// stands on something and has room above: the box rises onto the next top face and moves.
bool step_up(Server& s, Vec3& pos, const Box& box, int axis, double d, double step, bool on_ground) {
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) { lo[a] = coord(pos, a) + box[a]; hi[a] = coord(pos, a) + box[a + 3]; }
    Vec3 plain = pos;
    if (move_axis(s, plain, box, axis, d)) return false;  // not blocked: the plain move does it
    bool supported = on_ground || layer_blocks(s, 1, cell_lo(lo[1]), lo, hi);
    if (!supported) return false;
    double bottom = lo[1];
    for (double top = std::floor(bottom + 0.5 + EPS) + 0.5; top - bottom <= step + EPS; top += 1) {
        Vec3 up = pos;
        if (!move_axis(s, up, box, 1, top - bottom)) return false;  // no room above
        Vec3 across = up;
        if (move_axis(s, across, box, axis, d)) {
            pos = across;
            return true;
        }
    }
    return false;
}

}  // namespace

void move_object(Server& s, Object& obj, double dtime) {
    Vec3 v = obj.velocity() + obj.acceleration() * dtime;
    Vec3 pos = obj.pos();
    Vec3 next = pos + v * dtime;
    if (!valid_object_pos(pos) || !valid_object_pos(next)) {  // a broken velocity stops it
        obj.set_velocity({});
        return;
    }
    if (!obj.properties().physical) {
        obj.set_pos(pos + v * dtime);
        obj.set_velocity(v);
        return;
    }
    const Box& box = obj.properties().collisionbox;
    // Short sub-moves, so a fast object cannot pass through a node.
    Vec3 total = v * dtime;
    double longest = std::max({std::fabs(total.x), std::fabs(total.y), std::fabs(total.z)});
    int parts = std::max(1, int(std::ceil(longest / 0.45)));
    Vec3 part = total * (1.0 / parts);
    bool ground = false;
    const double step = obj.properties().stepheight;
    for (int i = 0; i < parts; ++i) {
        const int order[3] = {1, 0, 2};
        for (int axis : order) {
            double d = coord(part, axis);
            if (axis != 1 && step > 0 && d != 0 && v.y <= 0 && step_up(s, pos, box, axis, d, step, obj.on_ground))
                continue;
            if (!move_axis(s, pos, box, axis, d)) {
                if (axis == 1 && d < 0) ground = true;
                set_coord(v, axis, 0);
                set_coord(part, axis, 0);
            }
        }
    }
    // Resting on a floor with nothing to move: still on the ground.
    if (!ground && v.y == 0 && obj.acceleration().y <= 0) {
        Vec3 probe = pos;
        ground = !move_axis(s, probe, box, 1, -0.01);
    }
    obj.on_ground = ground;
    obj.set_pos(pos);
    obj.set_velocity(v);
}

}  // namespace tv
