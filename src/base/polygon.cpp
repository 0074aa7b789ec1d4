#include "base/polygon.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

bool GetPolygonRange(const LRV_Polygon& poly, int axis, float& min, float& max)
{
    if (poly.count <= 0 || axis < 0 || axis > 2) {
        min = max = 0.0f;
        return false;
    }
    min = max = poly[0][axis];
    for (int i = 1; i < poly.count; ++i) {
        float v = poly[i][axis];
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
    return true;
}

int SplitPolygonByPlane(const LRV_Polygon& poly, int axis, float position, float epsilon, LRV_Polygon& below,
                        LRV_Polygon& above)
{
    // The outputs may share storage with the input: work from a copy then.
    if (&poly == &below || &poly == &above) {
        LRV_Polygon copy(poly);
        return SplitPolygonByPlane(copy, axis, position, epsilon, below, above);
    }
    below.Resize(0);
    above.Resize(0);
    const int n = poly.count;
    if (n <= 0 || axis < 0 || axis > 2)
        return 0;

    enum { kBelow = -1, kOn = 0, kAbove = 1 };
    LRV_Array<float> dist;
    LRV_Array<int> side;
    dist.Resize(n);
    side.Resize(n);
    int belowCount = 0, aboveCount = 0;
    for (int i = 0; i < n; ++i) {
        float d = poly[i][axis] - position;
        dist[i] = d;
        if (d > epsilon) {
            side[i] = kAbove;
            ++aboveCount;
        } else if (d < -epsilon) {
            side[i] = kBelow;
            ++belowCount;
        } else {
            side[i] = kOn;
        }
    }

    if (belowCount > 0 && aboveCount == 0) {
        below.Assign(poly);
        return 2;
    }
    if (belowCount == 0 && aboveCount > 0) {
        above.Assign(poly);
        return 1;
    }
    if (belowCount == 0 && aboveCount == 0) {
        above.Assign(poly);
        return 0;
    }

    for (int i = 0; i < n; ++i) {
        int next = i + 1 == n ? 0 : i + 1;
        if (side[i] != kBelow)
            above.Push(poly[i]);
        if (side[i] != kAbove)
            below.Push(poly[i]);
        if (side[i] * side[next] < 0) {
            // Measured from the vertex nearer the plane: from the far one the
            // step cancels against its coordinates (a vertex at 1e21 leaves
            // nothing of a cut near the origin) and the point leaves the edge.
            const bool fromThis = std::fabs(dist[i]) <= std::fabs(dist[next]);
            const int n0 = fromThis ? i : next, n1 = fromThis ? next : i;
            const LRV_Vec3f& a = poly[n0];
            const LRV_Vec3f& b = poly[n1];
            LRV_Vec3f cut = a + (b - a) * (dist[n0] / (dist[n0] - dist[n1]));
            cut[axis] = position;  // exactly on the plane
            above.Push(cut);
            below.Push(cut);
        }
    }
    return 0;
}

namespace {

// Keeps the part of w within [-limit, limit + 1) on every axis; false when
// nothing is left.
bool ClipToLimits(LRV_Polygon& w)
{
    LRV_Polygon below, above;
    for (int axis = 0; axis < 3; ++axis) {
        float lo, hi;
        GetPolygonRange(w, axis, lo, hi);
        if (lo < -float(kVoxelizeLimit)) {
            SplitPolygonByPlane(w, axis, -float(kVoxelizeLimit), 0.0f, below, above);
            w.Assign(above);
            if (w.count == 0)
                return false;
        }
        if (hi > float(kVoxelizeLimit + 1)) {
            SplitPolygonByPlane(w, axis, float(kVoxelizeLimit + 1), 0.0f, below, above);
            w.Assign(below);
            if (w.count == 0)
                return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// Area and perimeter of a polygon as the fan from its first vertex sees it.
void MeasurePolygon(const LRV_Polygon& w, double& area, double& perimeter)
{
    area = perimeter = 0.0;
    auto diff = [](const LRV_Vec3f& a, const LRV_Vec3f& b, double out[3]) {
        for (int k = 0; k < 3; ++k)
            out[k] = double(a[k]) - double(b[k]);
    };
    for (int i = 0; i < w.count; ++i) {
        double e[3];
        diff(w[i + 1 == w.count ? 0 : i + 1], w[i], e);
        perimeter += std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    }
    for (int i = 1; i + 1 < w.count; ++i) {
        double a[3], b[3];
        diff(w[i], w[0], a);
        diff(w[i + 1], w[0], b);
        const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        area += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    }
}

// Every cell the slabs of a planar piece meet touches the piece, so each lies
// within sqrt(3) of it: no more cells than fit in that neighbourhood, about
// 3.5 * area + 9.5 * perimeter + 22, can come out. The bound is applied with
// room to spare, so that only a piece bent out of its plane by rounding ever
// meets it.
int64_t CellBound(const LRV_Polygon& w)
{
    double area, perimeter;
    MeasurePolygon(w, area, perimeter);
    return int64_t(4.0 * area + 10.0 * perimeter) + 32;
}

// Gives the cells of a planar piece lying within the limits, at most bound.
void FillPiece(LRV_Polygon& w, int64_t bound, LRV_CellRowSink& sink)
{
    LRV_Polygon slab, row, rest;
    float lo, hi;
    if (!GetPolygonRange(w, 2, lo, hi))
        return;
    const int zlo = int(std::floor(lo)), zhi = int(std::floor(hi));
    for (int z = zlo; z <= zhi; ++z) {
        SplitPolygonByPlane(w, 2, float(z + 1), 0.0f, slab, rest);
        w.Assign(rest);
        if (!GetPolygonRange(slab, 1, lo, hi))
            continue;
        const int ylo = int(std::floor(lo)), yhi = int(std::floor(hi));
        for (int y = ylo; y <= yhi; ++y) {
            SplitPolygonByPlane(slab, 1, float(y + 1), 0.0f, row, rest);
            slab.Assign(rest);
            if (!GetPolygonRange(row, 0, lo, hi))
                continue;
            const int xlo = int(std::floor(lo));
            const int xhi = int(std::min<int64_t>(int64_t(std::floor(hi)), xlo + bound - 1));
            if (xhi < xlo)
                return;
            sink.Row(xlo, xhi, y, z);
            bound -= xhi - xlo + 1;
        }
    }
}

}  // namespace

bool LRV_PolygonVoxelizer::Corners::operator==(const Corners& o) const
{
    return std::memcmp(bits, o.bits, sizeof bits) == 0;
}

size_t LRV_PolygonVoxelizer::CornersHash::operator()(const Corners& c) const
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t b : c.bits)
        h = (h ^ b) * 1099511628211ull;
    return size_t(h ^ (h >> 29));
}

void LRV_PolygonVoxelizer::Add(int count, const LRV_Vec3f* vertices, LRV_CellRowSink& sink)
{
    if (count <= 0 || !vertices)
        return;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(vertices[i][k]))
                return;
    auto same = [](const LRV_Vec3f& a, const LRV_Vec3f& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; };
    auto corners = [&](int t, const LRV_Vec3f* out[3]) {
        out[0] = &vertices[0];
        out[1] = &vertices[count < 3 ? std::min(1, count - 1) : t + 1];
        out[2] = &vertices[count < 3 ? count - 1 : t + 2];
    };
    auto degenerate = [&](const LRV_Vec3f* const c[3]) {
        return same(*c[0], *c[1]) || same(*c[1], *c[2]) || same(*c[0], *c[2]);
    };
    const int pieces = count < 3 ? 1 : count - 2;
    bool anyProper = false;
    for (int t = 0; t < pieces && !anyProper; ++t) {
        const LRV_Vec3f* c[3];
        corners(t, c);
        anyProper = !degenerate(c);
    }
    LRV_Polygon w;
    for (int t = 0; t < pieces; ++t) {
        const LRV_Vec3f* c[3];
        corners(t, c);
        if (anyProper && degenerate(c))
            continue;
        // The same three positions in any order cover the same cells.
        std::sort(c, c + 3, [](const LRV_Vec3f* a, const LRV_Vec3f* b) {
            return std::lexicographical_compare(a->v, a->v + 3, b->v, b->v + 3);
        });
        Corners key;
        for (int i = 0; i < 3; ++i)
            std::memcpy(&key.bits[3 * i], c[i]->v, sizeof key.bits[0] * 3);
        if (!m_done.insert(key).second)
            continue;
        // Triangles are planar whatever the polygon is; a point or a segment
        // is taken as it is.
        w.Resize(0);
        if (count < 3) {
            for (int i = 0; i < count; ++i)
                w.Push(vertices[i]);
        } else {
            w.Push(vertices[0]);
            w.Push(vertices[t + 1]);
            w.Push(vertices[t + 2]);
        }
        if (!ClipToLimits(w))
            continue;
        FillPiece(w, CellBound(w), sink);
    }
}

void VoxelizePolygon(int count, const LRV_Vec3f* vertices, LRV_Array<LRV_Vec3i>& cells)
{
    struct Append : LRV_CellRowSink {
        LRV_Array<LRV_Vec3i>& cells;
        explicit Append(LRV_Array<LRV_Vec3i>& c) : cells(c) {}
        void Row(int xlo, int xhi, int y, int z) override
        {
            ReserveMore(cells, xhi - xlo + 1);
            for (int x = xlo; x <= xhi; ++x)
                cells.Push(LRV_Vec3i(x, y, z));
        }
    } append(cells);
    LRV_PolygonVoxelizer().Add(count, vertices, append);
}
