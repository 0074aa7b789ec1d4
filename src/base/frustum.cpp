/*
 * Tests a box, given by centre c and half sizes h, against a parallel or a perspective view
 * volume. Each test returns false at the first axis or plane that separates the two, and true
 * early once the box is found wholly inside.
 */
#include "base/frustum.h"

#include <cmath>
#include <cstddef>

namespace {

// Half the extent of a box with half sizes h projected on n.
float ProjectedRadius(const LRV_Vec3f& h, const LRV_Vec3f& n)
{
    return std::fabs(h[0] * n[0]) + std::fabs(h[1] * n[1]) + std::fabs(h[2] * n[2]);
}

}  // namespace

LRV_Frustum::LRV_Frustum() : axisPairs{}, planes{}, crossPairs{} {}

bool LRV_Frustum::OverlapsBoxOrtho(const LRV_Vec3f& c, const LRV_Vec3f& h) const
{
    int containing = 0;
    for (int i = 0; i < 2; ++i) {
        const LRV_Vec3f& a = basis[i];
        float r = ProjectedRadius(h, a);
        // With half 5 and r 1, a dist of 7 rejects the box, 4 counts as contained and 5.5
        // straddles the edge.
        float dist = std::fabs(a.Dot(c) - axisPairs[i][0]);
        float half = axisPairs[i][1];
        if (dist - r > half)
            return false;
        if (dist + r <= half)
            ++containing;
    }
    if (containing == 2)
        return true;
    for (int i = 0; i < 3; ++i) {
        const LRV_Vec3f& n = crossAxes[i];
        if (std::fabs(n.Dot(c) - crossPairs[i][0]) - ProjectedRadius(h, n) > crossPairs[i][1])
            return false;
    }
    return true;
}

bool LRV_Frustum::OverlapsBoxPerspective(const LRV_Vec3f& c, const LRV_Vec3f& h) const
{
    int inside = 0;
    for (const auto& p : planes) {
        LRV_Vec3f n(p[0], p[1], p[2]);
        float s = n.Dot(c) + p[3];
        float r = ProjectedRadius(h, n);
        // The normals point outward: a box whose nearest point has a positive distance is outside.
        if (s - r > 0.0f)
            return false;
        if (s + r <= 0.0f)
            ++inside;
    }
    if (inside == 4)
        return true;
    for (int i = 0; i < 3; ++i) {
        float offset = c[i] - axisPairs[i][0];
        float cls = axisPairs[i][1];
        // A cls of 2 skips the axis. Otherwise a box clear of the reference coordinate must lie on
        // the side of cls's sign: offset -3 with h 1 and cls 1 is rejected. A cls of 0 admits
        // neither side.
        if (std::fabs(offset) > h[i] && cls != 2.0f && offset * cls <= 0.0f)
            return false;
    }
    return true;
}

static_assert(offsetof(LRV_Frustum, orthographic) == 97 * sizeof(float),
              "the frustum is 97 floats followed by the orthographic flag");
