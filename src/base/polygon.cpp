#include "base/polygon.h"

#include <climits>
#include <cmath>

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
            const LRV_Vec3f& a = poly[i];
            const LRV_Vec3f& b = poly[next];
            LRV_Vec3f cut = b + (a - b) * (dist[next] / (dist[next] - dist[i]));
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

void VoxelizePolygon(int count, const LRV_Vec3f* vertices, LRV_Array<LRV_Vec3i>& cells)
{
    if (count <= 0 || !vertices)
        return;
    LRV_Polygon w;
    w.Resize(count);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(vertices[i][k]))
                return;
        w[i] = vertices[i];
    }
    if (!ClipToLimits(w))
        return;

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
            const int xlo = int(std::floor(lo)), xhi = int(std::floor(hi));
            ReserveMore(cells, xhi - xlo + 1);
            for (int x = xlo; x <= xhi; ++x)
                cells.Push(LRV_Vec3i(x, y, z));
        }
    }
}
