// Clear lines between creatures and their targets, and counting creatures around a place.
#include <cmath>
#include <limits>
#include "mods/creatures/creatures.h"

namespace creatures {

namespace {

// Unloaded cells and unregistered nodes block both kinds of line. A node that is not walkable
// blocks neither; a walkable one that lets light through, such as glass, stops a hit but not
// sight.
bool blocks(tv::Server& s, tv::Pos cell, LineKind kind) {
    auto n = s.get_node_or_null(cell);
    if (!n) return true;
    const tv::NodeDef* d = s.registry().node(n->name);
    if (!d) return true;
    if (!d->walkable) return false;
    return kind == LineKind::hit || !d->light_passes();
}

// Points of an object's body a line may start or end at: low, middle and high.
std::array<tv::Vec3, 3> body_points(const tv::Object& o) {
    const tv::Box& box = o.properties().collisionbox;
    tv::Vec3 p = o.pos();
    double cx = p.x + (box[0] + box[3]) / 2, cz = p.z + (box[2] + box[5]) / 2;
    double lo = p.y + box[1], hi = p.y + box[4], h = hi - lo;
    // The insets shrink with the body so the points keep their order: a box 2 high uses 0.3 and
    // 0.2, one 0.4 high uses 0.1 at both ends.
    return {tv::Vec3{cx, lo + std::min(0.3, h / 4), cz}, tv::Vec3{cx, lo + h / 2, cz},
            tv::Vec3{cx, hi - std::min(0.2, h / 4), cz}};
}

}  // namespace

bool clear_line(tv::Server& s, tv::Vec3 a, tv::Vec3 b, LineKind kind) {
    // One NaN or infinity makes the whole sum non-finite. This has to come before the casts to int
    // below, which are undefined for such values.
    if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) return false;
    // Cells are centred on whole numbers: shift by half a node and walk the grid.
    double A[3] = {a.x + 0.5, a.y + 0.5, a.z + 0.5}, B[3] = {b.x + 0.5, b.y + 0.5, b.z + 0.5};
    int cell[3], end[3], step[3];
    double t_max[3], t_delta[3];
    const double inf = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
        cell[i] = int(std::floor(A[i]));
        end[i] = int(std::floor(B[i]));
        double d = B[i] - A[i];
        step[i] = d > 0 ? 1 : d < 0 ? -1 : 0;
        // Both arrays measure fractions of the line from a to b: t_max is where the next cell
        // border on that axis is crossed, t_delta the share one cell takes. From x 0 to 4, t_max
        // starts at 0.5 / 4 = 0.125 and grows by 0.25.
        t_delta[i] = d != 0 ? 1 / std::fabs(d) : inf;
        t_max[i] = d > 0 ? (cell[i] + 1 - A[i]) / d : d < 0 ? (A[i] - cell[i]) / -d : inf;
    }
    tv::Pos start{cell[0], cell[1], cell[2]}, goal{end[0], end[1], end[2]};
    int limit = 3 + std::abs(end[0] - cell[0]) + std::abs(end[1] - cell[1]) + std::abs(end[2] - cell[2]);
    for (int n = 0; n <= limit; ++n) {
        tv::Pos here{cell[0], cell[1], cell[2]};
        if (here == goal) return true;
        // The start cell is exempt here and the goal returns before this test, so a body partly
        // inside a solid node does not block its own line.
        if (here != start && blocks(s, here, kind)) return false;
        int axis = t_max[0] <= t_max[1] ? (t_max[0] <= t_max[2] ? 0 : 2) : (t_max[1] <= t_max[2] ? 1 : 2);
        // The next border lies beyond b, so the line has ended without meeting a blocking cell,
        // even if rounding kept it from the goal cell.
        if (t_max[axis] > 1) return true;
        cell[axis] += step[axis];
        t_max[axis] += t_delta[axis];
    }
    return true;
}

bool clear_between(tv::Server& s, const tv::Object& from, const tv::Object& to, LineKind kind) {
    auto a = body_points(from), b = body_points(to);
    // Lines leave from the middle and high points, not the low one, but may end at all three. One
    // clear line of the six is enough, and swapping the two objects can change the answer.
    for (int i : {1, 2})
        for (const tv::Vec3& q : b)
            if (clear_line(s, a[i], q, kind)) return true;
    return false;
}

int creatures_around(tv::Server& s, tv::Pos p, int blocks, const std::string& type) {
    tv::Pos origin = tv::block_origin(tv::block_of(p));
    // Cells reach half a node past their centres. With blocks of 16, an origin of 0 and blocks =
    // 1, the range runs from -16.5 to just under 31.5, where the next block's first cell begins.
    double below = blocks * tv::BLOCK_SIZE + 0.5, above = (blocks + 1) * tv::BLOCK_SIZE - 0.5 - 1e-9;
    tv::Vec3 lo{origin.x - below, origin.y - below, origin.z - below};
    tv::Vec3 hi{origin.x + above, origin.y + above, origin.z + above};
    int count = 0;
    for (tv::Object* o : s.objects_in_area(lo, hi))
        if (Mob* m = mob_of(o); m && (type.empty() || m->def().type == type)) ++count;
    return count;
}

}  // namespace creatures
